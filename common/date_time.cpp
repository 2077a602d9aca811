/*
 * Turns a civil date and time into the two halves of a stored date-time value: the day count moved
 * from the 1970 epoch to 30 December 1899, and the time as a fraction of a day.
 */
#include "common/date_time.h"

#include "common/civil_date.h"

namespace tuvora {
namespace {

constexpr double kMillisecondsPerDay = 86'400'000.0;

}  // namespace

double DateValue(const CivilDateTime& when) {
  return static_cast<double>(
      DaysFromCivil(when.year, static_cast<unsigned>(when.month), static_cast<unsigned>(when.day)) +
      kDaysFrom1899To1970);
}

double TimeOfDayValue(const CivilDateTime& when) {
  // For example, 12:00:00.000 is 43,200,000 ms, which gives 0.5.
  const double ms = ((when.hour * 60.0 + when.minute) * 60.0 + when.second) * 1000.0 + when.millisecond;
  return ms / kMillisecondsPerDay;
}

}  // namespace tuvora
