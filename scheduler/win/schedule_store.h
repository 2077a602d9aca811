// The scheduler's reads and writes of the schedule values under the current
// user's settings key, and the clock.
#pragma once

#include <windows.h>

#include <string>

#include "common/language_files.h"
#include "scheduler/logic/stored_values.h"

namespace tuvora::schedule {

// The present local date and time as a date-time value.
DateTime LocalNow();

// s_Enable, s_Mode, s_Day (upper-cased as RegReadStr reads), s_Exec, s_Date
// and s_Time, each with how it was found.
StoredSchedule ReadStoredSchedule(HKEY root = HKEY_CURRENT_USER, const std::wstring& key = kSettingsKey);

// A date-time value: REG_BINARY of 8 bytes holding a date-time (DateTimeOf).
// A missing value or one of another type is what DecideDue takes as the
// present moment; 8 bytes that are no date-time are Malformed.
Reading<DateTime> RegReadDateTime(HKEY root, const std::wstring& key, const wchar_t* name);

// The run counts as made from here on: s_Date := today (no time), s_Exec := true.
void MarkRunStarted(DateTime now);

}  // namespace tuvora::schedule
