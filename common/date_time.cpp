#include "common/date_time.h"

namespace tuvora {
namespace {

// Days from 1 January 1970 of a proleptic Gregorian date (H. Hinnant's
// days_from_civil), exact for every year an int holds.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr double kMillisecondsPerDay = 86'400'000.0;

}  // namespace

double DateValue(const CivilDateTime& when) {
  static const std::int64_t epoch = DaysFromCivil(1899, 12, 30);
  return static_cast<double>(DaysFromCivil(when.year, static_cast<unsigned>(when.month),
                                           static_cast<unsigned>(when.day)) -
                             epoch);
}

double TimeOfDayValue(const CivilDateTime& when) {
  const double ms = ((when.hour * 60.0 + when.minute) * 60.0 + when.second) * 1000.0 + when.millisecond;
  return ms / kMillisecondsPerDay;
}

}  // namespace tuvora
