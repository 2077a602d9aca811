// The schedule dialog TForm7: when the scheduler runs the checks and the
// cleaning unattended (at logon, once, daily or weekly, at a time of day).
// Apply writes the schedule settings, tells a running scheduler to close and
// waits for it, keeps the scheduler's Run value, and starts the scheduler for
// the timed modes, asking first when the chosen moment has already passed.
#pragma once

#include <functional>
#include <string>

#include "pages/kit/page_window.h"
#include "pages/schedule/logic/schedule_rules.h"
#include "ui/controls/common_controls.h"

namespace tuvora::pages {

class ScheduleDialog final : public kit::PageWindow {
 public:
  // What the dialog asks of the system (tests give a clock and a launcher of their own).
  struct Services {
    std::function<schedule::DateTime()> now;                   // the local date and time
    std::function<void(const std::wstring& exe)> launch;       // opens the scheduler through the shell
    std::wstring programFolder;                                // where TuvoraSchedule.exe is (with a final backslash)
    std::function<bool(unsigned long waitMs)> waitForOldScheduler;  // posts the close code, waits; false: still runs
  };
  ScheduleDialog(const kit::PageContext& context, schedule::ScheduleValues& values, Services services = {});

  ui::CheckBox& scheduleCheck() { return *scheduleCheck_; }
  ui::ComboBox& scheduleBox() { return *scheduleBox_; }
  ui::DateTimePicker& timeBox() { return *timeBox_; }
  ui::DateTimePicker& dateBox() { return *dateBox_; }
  ui::CheckBox& dayCheck(int day) { return *dayChecks_.at(static_cast<size_t>(day - 1)); }
  // Runs the mode rules as a new choice in the list does.
  void ChooseMode(int mode);

 private:
  void CreateForm();
  void ActivateForm();
  void ScheduleCheckClick();
  void ScheduleBoxChange();
  void Button1Click();  // Apply
  void Button2Click() { Close(); }

  bool AskPastTime();
  void StartScheduler();
  std::wstring Text(const wchar_t* section, const wchar_t* key, const wchar_t* english) const {
    return context_.Text(section, key, english);
  }

  schedule::ScheduleValues& values_;
  Services services_;
  ui::CheckBox* scheduleCheck_ = nullptr;
  ui::ComboBox* scheduleBox_ = nullptr;
  ui::DateTimePicker* timeBox_ = nullptr;
  ui::DateTimePicker* dateBox_ = nullptr;
  std::array<ui::CheckBox*, schedule::kDayCount> dayChecks_{};
};

// Posts the close code to the window titled "TuvoraSchedule" and waits, handling
// window messages, until its process has ended or waitMs have passed (at least
// 1000 ms in any case); true when no scheduler runs any more.
bool CloseRunningScheduler(unsigned long waitMs);

}  // namespace tuvora::pages
