// Whether the scheduler is due today, from the schedule values as it read
// them, platform-free (the clock is handed in). Each value comes with how it
// was found, so a missing value and one of another registry type can be told
// apart from a present one.
#pragma once

#include <cstdint>
#include <string>

#include "pages/schedule/logic/schedule_rules.h"

namespace tuvora::schedule {

enum class ReadState {
  Missing,    // the key or the value is not there
  OtherType,  // the value has another registry type
  Malformed,  // the right type but unusable data (a date-time that is not 8 bytes or not finite)
  Present,
};

template <typename T>
struct Reading {
  ReadState state = ReadState::Missing;
  T value{};
  bool present() const { return state == ReadState::Present; }
};

template <typename T>
Reading<T> Found(T value) {
  return {ReadState::Present, std::move(value)};
}

// s_Enable, s_Mode, s_Day, s_Exec, s_Date, s_Time.
struct StoredSchedule {
  Reading<bool> enable;
  Reading<int32_t> mode;
  Reading<std::wstring> days;
  Reading<bool> exec;
  Reading<DateTime> date;
  Reading<DateTime> time;
};

struct DueDecision {
  bool due = false;
  int32_t mode = 0;
  // s_Time as the wait uses it (the present moment when it was missing).
  DateTime time = 0;
};

// The rules by mode: 0 runs at once; 1 only on s_Date's day and never once
// s_Exec is set; 2 not again on a day whose run is done; 3 only on a day
// s_Day chooses; 4 no rule. s_Enable false, a mode outside 0..4 or an s_Day
// that is not seven characters ends in every mode. A missing s_Mode counts as
// 0, a missing s_Day as empty, a missing s_Date or s_Time as now; values of
// another type count as missing, except s_Enable and s_Exec (and a malformed
// date-time), which no dialog writes so and which end without a run.
DueDecision DecideDue(const StoredSchedule& stored, DateTime now);

}  // namespace tuvora::schedule
