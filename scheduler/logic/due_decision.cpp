/*
 * Decides whether the scheduler runs through a chain of early returns, each of which leaves the
 * default, not-due DueDecision. Only readings that pass every gate fill in mode and time. The
 * enable, mode-range and seven-character s_Day checks come before any mode rule, so they end every
 * mode, mode 0 and mode 4 included.
 */
#include "scheduler/logic/due_decision.h"

namespace tuvora::schedule {
namespace {

template <typename T>
T OrDefault(const Reading<T>& reading, T fallback) {
  return reading.present() ? reading.value : fallback;
}

// A flag of another type, or a date-time that cannot be used, is no answer
// the dialog ever writes: the safe reading is "no run".
template <typename T>
bool Unusable(const Reading<T>& reading) {
  return reading.state == ReadState::OtherType || reading.state == ReadState::Malformed;
}

}  // namespace

DueDecision DecideDue(const StoredSchedule& stored, DateTime now) {
  DueDecision decision;
  if (Unusable(stored.enable) || !OrDefault(stored.enable, false)) return decision;
  const int32_t mode = OrDefault(stored.mode, 0);
  if (mode < kModeStartup || mode > kModeTimeOnly) return decision;
  const std::wstring days = OrDefault(stored.days, std::wstring());
  if (days.size() != kDayCount) return decision;
  if (mode == kModeWeekly && !IsDayChosen(days, Weekday(now))) return decision;
  if (Unusable(stored.exec)) return decision;
  const bool done = OrDefault(stored.exec, false);
  if (mode == kModeOnce && done) return decision;
  // Only malformed date-times end here; a date or time of another type falls through to OrDefault
  // and counts as now.
  if (stored.date.state == ReadState::Malformed || stored.time.state == ReadState::Malformed) return decision;
  const DateTime date = OrDefault(stored.date, now);
  const bool today = DayOf(date) == DayOf(now);
  if (mode == kModeOnce && !today) return decision;
  // Mode 2 with s_Date yesterday and s_Exec set is still due, because the done flag only blocks
  // the day it was recorded on.
  if (mode == kModeDaily && today && done) return decision;
  decision.due = true;
  decision.mode = mode;
  decision.time = OrDefault(stored.time, now);
  return decision;
}

}  // namespace tuvora::schedule
