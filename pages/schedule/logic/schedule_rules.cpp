/*
 * Implements the shared time rules on plain doubles. Every comparison first reduces a value to a
 * whole day with DayOf or to milliseconds since midnight with TimeOfDayMs, so values out of range
 * or not finite still give a defined answer. MomentPassed and TimeReached build on these for the
 * dialog's past-time question and the scheduler's wait.
 */
#include "pages/schedule/logic/schedule_rules.h"

#include <cmath>

namespace tuvora::schedule {
namespace {

constexpr int64_t kMsPerDay = 86'400'000;

}  // namespace

bool IsDateTime(DateTime value) { return value >= kFirstDateTime && value < kEndOfDateTimes; }

int64_t DayOf(DateTime value) {
  if (!std::isfinite(value)) return 0;
  // Only a day inside the range converts to an integer without overflow.
  if (value < kFirstDateTime) return static_cast<int64_t>(kFirstDateTime);
  if (value >= kEndOfDateTimes) return static_cast<int64_t>(kEndOfDateTimes) - 1;
  return static_cast<int64_t>(std::trunc(value));
}

int64_t TimeOfDayMs(DateTime value) {
  if (!std::isfinite(value)) return 0;
  // trunc cuts toward zero, so -1.25 leaves -0.25, and fabs turns that into 0.25, which is 6 a.m.
  const double fraction = std::fabs(value - std::trunc(value));
  const int64_t ms = std::llround(fraction * static_cast<double>(kMsPerDay));
  // Rounding can reach a whole day (a fraction just below 1 gives 86,400,000), so the result is
  // held at 86,399,999 to keep it inside the day.
  return ms >= kMsPerDay ? kMsPerDay - 1 : ms;
}

int CompareTimeOfDay(DateTime a, DateTime b) {
  const int64_t difference = TimeOfDayMs(a) - TimeOfDayMs(b);
  return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

int Weekday(DateTime value) {
  // Day 0, 30 December 1899, was a Saturday.
  const int64_t day = DayOf(value);
  // The added 7 keeps a negative remainder positive, and the 6 puts day 0 on Saturday. Day 0 gives
  // 7, day 1 gives 1 (Sunday), and day -1 gives (-1+13)%7+1 = 6 (Friday).
  return static_cast<int>(((day % 7 + 7 + 6) % 7) + 1);
}

DateTime DateOnly(DateTime value) { return static_cast<DateTime>(DayOf(value)); }

int32_t DialogMode(int32_t value) { return value >= 0 && value < kDialogModeCount ? value : kModeStartup; }

bool IsDayChosen(std::wstring_view days, int weekday) {
  return days.size() == kDayCount && weekday >= 1 && weekday <= static_cast<int>(kDayCount) &&
         days[static_cast<std::size_t>(weekday - 1)] == L'1';
}

std::wstring DaysText(const std::array<bool, kDayCount>& ticked) {
  std::wstring text(kDayCount, L'0');
  for (std::size_t i = 0; i < kDayCount; ++i) {
    if (ticked[i]) text[i] = L'1';
  }
  return text;
}

bool MomentPassed(int32_t mode, DateTime date, DateTime time, std::wstring_view days, DateTime now) {
  const bool timePassed = CompareTimeOfDay(time, now) < 0;
  switch (mode) {
    case kModeOnce:
      return DayOf(date) < DayOf(now) || (DayOf(date) == DayOf(now) && timePassed);
    case kModeDaily:
      return timePassed;
    case kModeWeekly:
      // Only today's weekday counts here, so a time that has passed on a day that is not chosen is
      // never "passed".
      return IsDayChosen(days, Weekday(now)) && timePassed;
    default:
      return false;
  }
}

bool TimeReached(int32_t mode, DateTime time, DateTime now) {
  return mode == kModeStartup || TimeOfDayMs(time) - TimeOfDayMs(now) < 1;
}

}  // namespace tuvora::schedule
