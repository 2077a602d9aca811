// The time rules the schedule dialog and the scheduler share, platform-free:
// date-time values as the settings store them (whole days since 30 December
// 1899, the time of day as the fraction), compared by whole days and by the
// time of day to the millisecond, and the seven-character day text
// ("0"/"1", Sunday first).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tuvora::schedule {

using DateTime = double;

inline constexpr std::size_t kDayCount = 7;
inline constexpr int32_t kModeStartup = 0;
inline constexpr int32_t kModeOnce = 1;
inline constexpr int32_t kModeDaily = 2;
inline constexpr int32_t kModeWeekly = 3;
// Accepted by the scheduler (waits for the time, no day or done rule); no dialog writes it.
inline constexpr int32_t kModeTimeOnly = 4;

// The schedule's values in the settings key, as the main program's settings
// walk, the schedule dialog and the scheduler name them.
namespace value {
inline constexpr wchar_t kEnabled[] = L"s_Enable";
inline constexpr wchar_t kDone[] = L"s_Exec";
inline constexpr wchar_t kMode[] = L"s_Mode";
inline constexpr wchar_t kDays[] = L"s_Day";
inline constexpr wchar_t kDate[] = L"s_Date";
inline constexpr wchar_t kTime[] = L"s_Time";
}  // namespace value

// The date-times there are: 1 January 100 (day -657434) up to the end of
// 31 December 9999 (day 2958465), the range the system's date-time
// conversions cover. A stored value outside it, or not finite, is no date-time.
inline constexpr DateTime kFirstDateTime = -657434.0;
inline constexpr DateTime kEndOfDateTimes = 2958466.0;  // the midnight after the last day
bool IsDateTime(DateTime value);

// The day: the whole part, as the class library's date-time takes it; a value
// past either end of the range counts as that end's day, one not finite as 0.
int64_t DayOf(DateTime value);
// Milliseconds since midnight of the time part (0 .. 86,399,999); the time of
// a date before 1899 is its fraction's absolute value.
int64_t TimeOfDayMs(DateTime value);
// Negative, zero or positive as a's time of day is before, equal to (less
// than 1 ms apart) or after b's.
int CompareTimeOfDay(DateTime a, DateTime b);
// 1 Sunday, 2 Monday, ... 7 Saturday.
int Weekday(DateTime value);
// The date alone, without its time.
DateTime DateOnly(DateTime value);

// The main program's copies of the schedule settings (ScheduleEnabled,
// ScheduleDone, ScheduleMode, ScheduleDate, ScheduleTime, ScheduleDays),
// loaded at start and written by the schedule dialog.
struct ScheduleValues {
  bool enabled = false;
  bool done = false;
  int32_t mode = kModeStartup;
  DateTime date = 0;
  DateTime time = 0;
  std::wstring days = L"0000000";
};

// The modes the dialog's list offers (its item indexes).
inline constexpr int32_t kDialogModeCount = 4;
// The dialog's mode for a value: the value when the list holds it, else
// "System startup" (a value the list lacks, stored by hand or damaged, or no
// item chosen), so the dialog never shows an empty choice nor writes a mode
// the scheduler ends at.
int32_t DialogMode(int32_t value);

// Whether days (exactly seven characters) has "1" for weekday (1..7).
bool IsDayChosen(std::wstring_view days, int weekday);
// "0000000" with "1" for every ticked day, Sunday first.
std::wstring DaysText(const std::array<bool, kDayCount>& ticked);

// The dialog's Apply: whether the chosen moment has already passed, so the
// past-time question is asked. "Once": the day is before today, or today at a
// time before now; "Daily", and "Weekly" on a chosen day: the time is before
// now; any other case: no.
bool MomentPassed(int32_t mode, DateTime date, DateTime time, std::wstring_view days, DateTime now);

// The scheduler's wait: whether the run starts now (mode 0 at once, any other
// mode once the time of day of time is no longer 1 ms or more ahead of now).
bool TimeReached(int32_t mode, DateTime time, DateTime now);

}  // namespace tuvora::schedule
