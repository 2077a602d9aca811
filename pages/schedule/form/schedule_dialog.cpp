/*
 * Runs the schedule dialog: it holds an enable box, a mode list (system startup, once, daily,
 * weekly), a time picker, seven day boxes and a date picker laid over them. On each activation the
 * controls are reloaded from the shared ScheduleValues. The two change handlers then enable or
 * show whatever the chosen mode needs. Apply checks the choices and asks for confirmation, then
 * writes the values and the registry settings. Next it waits for any running scheduler to end,
 * sets the autostart value and may launch the scheduler program. The Services struct lets a caller
 * replace the clock, the launcher, the program folder and the wait; the constructor fills in any
 * it leaves empty.
 */
#include "pages/schedule/form/schedule_dialog.h"

#include <shellapi.h>

#include "common/language_files.h"
#include "common/win32/files/file_removal.h"
#include "common/win32/files/text_file.h"
#include "common/win32/owned_handle.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "common/win32/registry/regedit.h"
#include "ui/core/application.h"

namespace tuvora::pages {
namespace {

using schedule::DateTime;

// The window title finds a running scheduler, and the registered message name gives the message
// posted to it.
constexpr wchar_t kSchedulerTitle[] = L"TuvoraSchedule";
constexpr wchar_t kRestartMessageName[] = L"TuvoraScheduleRestart";
constexpr WPARAM kCloseCode = 1128;
// The total wait for an old scheduler to end, in milliseconds.
constexpr unsigned long kOldSchedulerWaitMs = 10000;
constexpr ui::Colour kText = ui::Rgb(102, 102, 102);

ui::FormArgs DialogArgs() {
  ui::FormArgs args = kit::WindowArgs(L"TForm7", L"Schedule", 350, 330);
  // The show and close handlers of the base window are dropped. Loading then happens on every
  // activation instead, which also covers a return from a nested modal box.
  args.on_show.clear();
  args.on_close.clear();
  args.on_activate = "ActivateForm";
  args.font = {L"Arial", 11, false, false, false, kText};
  return args;
}

DateTime LocalNow() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  FILETIME file{};
  SystemTimeToFileTime(&st, &file);
  // The tick count is a local wall-clock value, because SystemTimeToFileTime does no zone
  // conversion.
  const ULARGE_INTEGER ticks{{file.dwLowDateTime, file.dwHighDateTime}};
  // 100-ns ticks since 1601 to days since 30 December 1899.
  constexpr double kTicksPerDay = 864'000'000'000.0;
  constexpr double kDays1601To1899 = 109'205.0;
  // A tick count of exactly 109205 days gives 0.0, and noon on that day gives 0.5. The fraction is
  // always the time of day.
  return static_cast<double>(ticks.QuadPart) / kTicksPerDay - kDays1601To1899;
}

void ShellOpen(const std::wstring& exe) {
  // The launched program is shown without taking activation from the dialog.
  ShellExecuteW(nullptr, L"open", exe.c_str(), nullptr, nullptr, SW_SHOWNOACTIVATE);
}

// The check box's place per language: (left, width).
std::pair<int, int> CheckPlace(int32_t language) {
  // Each unlisted language falls back to 80 and 200, the same place the constructor gives the
  // check box.
  switch (language) {
    case 2:
    case 4:
      return {120, 120};
    case 3:
      return {140, 100};
    case 6:
      return {110, 140};
    default:
      return {80, 200};
  }
}

}  // namespace

// Returns true at once when no scheduler window exists. Otherwise it returns true once the
// process, or failing that its window, is gone, and false at the deadline.
bool CloseRunningScheduler(unsigned long waitMs) {
  HWND window = FindWindowW(nullptr, kSchedulerTitle);
  if (!window) return true;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  // SYNCHRONIZE is enough to wait on the process. Without an id or a handle, the loop below polls
  // for the window instead.
  const win32::KernelHandle process(processId ? OpenProcess(SYNCHRONIZE, FALSE, processId) : nullptr);
  PostMessageW(window, RegisterWindowMessageW(kRestartMessageName), kCloseCode, 0);
  const std::function<void()> pump = [] { ui::Application::Instance().ProcessMessages(); };
  WaitPumping(1000, pump);
  // A scheduler busy with its run ignores the message; it is waited for a
  // while longer, never without bound.
  const ULONGLONG until = GetTickCount64() + (waitMs > 1000 ? waitMs - 1000 : 0);
  while (true) {
    const bool gone = process ? WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0
                              : FindWindowW(nullptr, kSchedulerTitle) == nullptr;
    if (gone) return true;
    if (GetTickCount64() >= until) return false;
    WaitPumping(50, pump);
  }
}

ScheduleDialog::ScheduleDialog(const kit::PageContext& context, schedule::ScheduleValues& values, Services services)
    : PageWindow(context, DialogArgs()), values_(values), services_(std::move(services)) {
  // Each service the caller left empty gets its default here; none is left unset after the
  // constructor.
  if (!services_.now) services_.now = LocalNow;
  if (!services_.launch) services_.launch = ShellOpen;
  if (services_.programFolder.empty()) services_.programFolder = ExecutableFolder();
  if (!services_.waitForOldScheduler) services_.waitForOldScheduler = CloseRunningScheduler;
  AddSkin();
  AddTitle(16, 2, "ActionLabel");
  kit::AddTextLabel(*this, "InfoLabel", {16, 28, 320, 50}, {L"Arial", 11, true, false, false, kText},
                    ui::Alignment::Left, true);
  const ui::TextFont text = font();
  // Keys go to the control that has the keyboard (it starts on the check box), so each of them
  // hands them to the dialog's handler: Esc closes the dialog from wherever it is pressed.
  const std::string keys = "FormKeyDown";
  ui::CheckBoxArgs check;
  check.name = "ScheduleCheck";
  check.bounds = {80, 92, 200, 17};
  check.font = text;
  check.on_click = "ScheduleCheckClick";
  check.on_key_down = keys;
  scheduleCheck_ = &Add<ui::CheckBox>(check);
  ui::ComboBoxArgs modes;
  modes.name = "ScheduleBox";
  modes.bounds = {36, 124, 149, 22};
  modes.font = text;
  modes.item_height = 16;
  modes.dropped_width = 150;
  modes.on_change = "ScheduleBoxChange";
  modes.on_key_down = keys;
  scheduleBox_ = &Add<ui::ComboBox>(modes);
  kit::AddTextLabel(*this, "Label1", {196, 128, 0, 0}, text).SetCaption(L"@");
  ui::DateTimePickerArgs time;
  time.name = "TimeBox";
  time.bounds = {220, 124, 80, 22};
  time.font = text;
  time.time = true;
  time.on_key_down = keys;
  timeBox_ = &Add<ui::DateTimePicker>(time);
  for (int day = 1; day <= static_cast<int>(schedule::kDayCount); ++day) {
    ui::CheckBoxArgs box;
    box.name = "DayCheck" + std::to_string(day);
    // Days 1 to 4 go in a left column at x 84 and days 5 to 7 in a right one at x 192, spaced 28
    // pixels apart. For example, day 6 lands at 192, 188.
    box.bounds = {day <= 4 ? 84 : 192, 160 + 28 * ((day - 1) % 4), 100, 17};
    box.font = text;
    box.on_key_down = keys;
    dayChecks_[static_cast<size_t>(day - 1)] = &Add<ui::CheckBox>(box);
  }
  // Made after the day boxes, so it lies over them while "Once" shows it.
  ui::DateTimePickerArgs date;
  date.name = "DateBox";
  date.bounds = {84, 156, 200, 22};
  date.font = text;
  date.on_key_down = keys;
  dateBox_ = &Add<ui::DateTimePicker>(date);
  AddPageButton(1, 46, 284, &ScheduleDialog::Button1Click);
  AddPageButton(2, 176, 284, &ScheduleDialog::Button2Click);

  Publish("CreateForm", &ScheduleDialog::CreateForm);
  Publish("ActivateForm", &ScheduleDialog::ActivateForm);
  Publish("ScheduleCheckClick", &ScheduleDialog::ScheduleCheckClick);
  Publish("ScheduleBoxChange", &ScheduleDialog::ScheduleBoxChange);
  // Non-client hit testing is routed to the handler that lets the top band drag the window.
  Publish("WMNCHitTest", &ScheduleDialog::DragByTopBand);
}

void ScheduleDialog::CreateForm() {
  LoadSkin(L"Form7");
  Find<ui::Label>("ActionLabel")->SetCaption(Text(L"Schedule", L"Schedule", L"Schedule"));
  Find<ui::Label>("InfoLabel")
      ->SetCaption(Text(L"Schedule", L"Message1",
                        L"You need not even manually start the application - preset time startup is available."));
  scheduleCheck_->SetCaption(Text(L"Schedule", L"Enable schedule", L"Enable schedule"));
  scheduleBox_->SetItems({Text(L"Schedule", L"System startup", L"System startup"), Text(L"Schedule", L"Once", L"Once"),
                          Text(L"Schedule", L"Daily", L"Daily"), Text(L"Schedule", L"Weekly", L"Weekly")});
  scheduleBox_->SetDroppedWidth(150);
  static const wchar_t* const kDays[] = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday",
                                         L"Thursday", L"Friday", L"Saturday"};
  for (int day = 1; day <= static_cast<int>(schedule::kDayCount); ++day) {
    dayCheck(day).SetCaption(Text(L"Schedule", (L"Day" + std::to_wstring(day)).c_str(), kDays[day - 1]));
  }
  button(1).label->SetCaption(Text(L"Buttons", L"Apply", L"Apply"));
  button(2).label->SetCaption(Text(L"Buttons", L"Close", L"Close"));
  // The check box is moved after its caption is translated, to a place that depends on the
  // language.
  const auto [left, width] = CheckPlace(context_.languageId);
  scheduleCheck_->SetBounds({left, 92, width, 17});
}

void ScheduleDialog::ActivateForm() {
  scheduleCheck_->SetChecked(values_.enabled);
  scheduleBox_->SetItemIndex(schedule::DialogMode(values_.mode));
  dateBox_->SetValue(values_.date);
  timeBox_->SetValue(values_.time);
  for (int day = 1; day <= static_cast<int>(schedule::kDayCount); ++day) {
    const size_t i = static_cast<size_t>(day - 1);
    // A '1' at position i ticks day i+1. A days string that is too short leaves the remaining days
    // unticked.
    dayCheck(day).SetChecked(values_.days.size() > i && values_.days[i] == L'1');
  }
  // The order matters: the enable handler turns every control on or off, and the mode handler then
  // narrows the day boxes and the time picker to what the mode uses.
  ScheduleCheckClick();
  ScheduleBoxChange();
}

void ScheduleDialog::ScheduleCheckClick() {
  const bool on = scheduleCheck_->Checked();
  scheduleBox_->SetEnabled(on);
  timeBox_->SetEnabled(on);
  dateBox_->SetEnabled(on);
  for (ui::CheckBox* day : dayChecks_) day->SetEnabled(on);
}

void ScheduleDialog::ChooseMode(int mode) {
  scheduleBox_->SetItemIndex(mode);
  ScheduleBoxChange();
}

void ScheduleDialog::ScheduleBoxChange() {
  const int mode = scheduleBox_->ItemIndex();
  // For example, Once shows the date box over the day boxes, and Weekly is the only mode with
  // enabled day boxes. Startup disables the time and its "@" label.
  dateBox_->SetVisible(mode == schedule::kModeOnce);
  for (ui::CheckBox* day : dayChecks_) day->SetEnabled(mode == schedule::kModeWeekly);
  const bool timed = mode >= schedule::kModeOnce && mode <= schedule::kModeWeekly;
  Find<ui::Label>("Label1")->SetEnabled(timed);
  timeBox_->SetEnabled(timed);
}

bool ScheduleDialog::AskPastTime() {
  return context_.Confirm(Text(L"Schedule", L"Message3a", L"Schedule time ahead of system time.") + L"\r" +
                          Text(L"Schedule", L"Message3b", L"Execute tasks now?"));
}

void ScheduleDialog::Button1Click() {
  // The choices are taken now: the boxes below hand the activation back to
  // the dialog, which reloads its controls from the values.
  std::array<bool, schedule::kDayCount> ticked{};
  for (size_t i = 0; i < schedule::kDayCount; ++i) ticked[i] = dayChecks_[i]->Checked();
  schedule::ScheduleValues chosen;
  chosen.enabled = scheduleCheck_->Checked();
  chosen.done = false;
  chosen.mode = schedule::DialogMode(scheduleBox_->ItemIndex());
  chosen.date = schedule::DateOnly(dateBox_->Value());
  // Only the fraction of the time picker is kept: for example, 45000.75 minus 45000 leaves 0.75,
  // which is 18:00.
  chosen.time = timeBox_->Value() - schedule::DateOnly(timeBox_->Value());
  chosen.days = schedule::DaysText(ticked);
  // A weekly schedule with no day ticked is refused before anything is stored.
  if (chosen.mode == schedule::kModeWeekly && chosen.days.find(L'1') == std::wstring::npos) {
    context_.Inform(Text(L"Schedule", L"Message2", L"Select day(s) for schedule!"));
    return;
  }
  if (!context_.Confirm(Text(L"Page4", L"Message1", L"Apply these settings ?"))) return;
  // The values are replaced only after confirmation. The done flag is reset so that the new
  // schedule counts as not yet run.
  values_ = chosen;
  const std::wstring key = kSettingsKey;
  RegWriteBool(HKEY_CURRENT_USER, key, schedule::value::kEnabled, values_.enabled);
  RegWriteBool(HKEY_CURRENT_USER, key, schedule::value::kDone, false);
  RegWriteFloat(HKEY_CURRENT_USER, key, schedule::value::kTime, values_.time);
  RegWriteFloat(HKEY_CURRENT_USER, key, schedule::value::kDate, values_.date);
  RegWriteStr(HKEY_CURRENT_USER, key, schedule::value::kDays, values_.days);
  RegWriteInt(HKEY_CURRENT_USER, key, schedule::value::kMode, values_.mode);
  // A running scheduler closes and ends before anything else is decided.
  const bool oldSchedulerGone = services_.waitForOldScheduler(kOldSchedulerWaitMs);
  // The Run value stands for every enabled mode: the scheduler decides at
  // each logon whether it is due, so timed schedules survive a logon too.
  SetScheduleAutostart(values_.enabled);
  // A disabled schedule or a startup-mode schedule returns here without launching anything or
  // closing the dialog.
  if (!values_.enabled || values_.mode == schedule::kModeStartup) return;
  // When the moment has passed, a no leaves the dialog open without launching. A yes stores
  // startup mode in the registry, while values_ keeps the chosen mode.
  if (schedule::MomentPassed(values_.mode, values_.date, values_.time, values_.days, services_.now())) {
    if (!AskPastTime()) return;
    RegWriteInt(HKEY_CURRENT_USER, key, schedule::value::kMode, schedule::kModeStartup);
  }
  if (!oldSchedulerGone) {
    // It still holds its run; a new one would end at once beside it.
    context_.Inform(Text(L"Schedule", L"Message6", L"The running schedule did not end: the new settings count from its next start."));
  } else {
    StartScheduler();
  }
  Close();
}

void ScheduleDialog::StartScheduler() {
  // The program folder is joined to the file name directly, so it must end with a path separator.
  const std::wstring exe = services_.programFolder + L"TuvoraSchedule.exe";
  if (FileExists(exe)) {
    services_.launch(exe);
  } else {
    context_.Inform(Text(L"Schedule", L"Message4", L"File TuvoraSchedule.exe not found !"));
  }
}

}  // namespace tuvora::pages
