// The schedule dialog over the real settings key and Run value: its Apply
// cases with a fake clock, the reload on activation, and Apply starting the
// real scheduler program (and closing it again on the next Apply).
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

#include "common/language_files.h"
#include "common/tests/test_registry.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "pages/kit/testing/test_kit.h"
#include "pages/schedule/form/schedule_dialog.h"
#include "ui/testing/form_driver.h"

namespace tuvora::pages {
namespace {

using schedule::DateTime;
using ui::testing::FormDriver;

constexpr DateTime kSaturday = 36526.0;  // 1 January 2000
constexpr DateTime kNoon = 0.5;
constexpr DateTime kMinute = 1.0 / 1440.0;
constexpr wchar_t kAsk[] = L"Schedule time ahead of system time.\rExecute tasks now?";

class ScheduleDialogTest : public testing::Test {
 protected:
  // s_Mode is set to 9, which no dialog writes, so a test can tell whether Apply wrote anything.
  // The Run value is removed so each test starts without it.
  void SetUp() override {
    RegWriteInt(HKEY_CURRENT_USER, kSettingsKey, L"s_Mode", 9);  // "not written" shows as 9
    RegDeleteValue(HKEY_CURRENT_USER, kRunKey, kScheduleRunValue);
    values_ = {true, true, 1, kSaturday, kNoon, L"0000000"};
  }
  // Fake services: the clock reads now_, launches are only recorded, and the old-scheduler wait
  // counts its calls and always reports the scheduler gone. An empty folder means the test
  // program's own folder.
  void Make(std::wstring folder = std::wstring()) {
    ScheduleDialog::Services services;
    services.now = [this] { return now_; };
    services.launch = [this](const std::wstring& exe) { launched_.push_back(exe); };
    services.programFolder = folder.empty() ? ExecutableFolder() : folder;
    services.waitForOldScheduler = [this](unsigned long) {
      ++closeRequests_;
      return true;
    };
    dialog_ = std::make_unique<ScheduleDialog>(kit_.context(), values_, services);
    dialog_->Create();
    dialog_->Show();
  }
  // The user's choices, then Apply; answers for the boxes that come.
  void Set(bool enabled, int mode, DateTime date, DateTime time, std::wstring days = L"0000000") {
    dialog_->scheduleCheck().SetChecked(enabled);
    dialog_->ChooseMode(mode);
    dialog_->dateBox().SetValue(date);
    dialog_->timeBox().SetValue(time);
    for (int day = 1; day <= 7; ++day) dialog_->dayCheck(day).SetChecked(days[day - 1] == L'1');
  }
  // The modal box blocks Apply, so its handler must be registered before Apply clicks. Button 1 is
  // Yes and button 2 is No.
  void Answer(std::wstring message, int button) {
    driver_.WhenModal(L"Confirmation", [this, message, button](ui::Form& form) {
      auto& box = dynamic_cast<ui::ConfirmBox&>(form);
      EXPECT_EQ(box.message(), message);
      driver_.Click(*box.button(button).label);
    });
  }
  void ExpectInfo(std::wstring message) {
    driver_.WhenModal(L"Information", [message](ui::Form& box) {
      EXPECT_EQ(dynamic_cast<ui::InfoBox&>(box).message(), message);
      box.Close();
    });
  }
  // Button 1 is Apply. The pump then runs until every handler registered with Answer or ExpectInfo
  // has met its box; the assertion fails if one never shows within the driver's 30 s.
  void Apply() {
    driver_.Click(*dialog_->button(1).label);
    ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet(); }));
  }
  int32_t StoredMode() const { return RegReadInt(HKEY_CURRENT_USER, kSettingsKey, L"s_Mode"); }
  bool RunValue() const { return RegValueExists(HKEY_CURRENT_USER, kRunKey, kScheduleRunValue); }
  bool Open() const { return dialog_->Visible(); }

  test::ValuesKept settings_{kSettingsKey, {L"s_Enable", L"s_Exec", L"s_Mode", L"s_Day", L"s_Date", L"s_Time"}};
  test::ValuesKept run_{kRunKey, {kScheduleRunValue}};
  FormDriver driver_{std::chrono::seconds(30)};
  kit::testing::TestKit kit_;
  schedule::ScheduleValues values_;
  std::unique_ptr<ScheduleDialog> dialog_;
  // Saturday 1 January 2000 at noon. Each timed case places its date and time a day or a minute
  // around this.
  DateTime now_ = kSaturday + kNoon;
  std::vector<std::wstring> launched_;
  int closeRequests_ = 0;
};

TEST_F(ScheduleDialogTest, ActivationLoadsTheValuesAndTheModeRulesShowItsControls) {
  // Weekly with "0100010", which ticks Monday (day 2) and Friday (day 6).
  values_ = {true, false, 3, kSaturday, kNoon, L"0100010"};
  Make();
  EXPECT_TRUE(dialog_->scheduleCheck().Checked());
  EXPECT_EQ(dialog_->scheduleBox().ItemIndex(), 3);
  EXPECT_TRUE(dialog_->dayCheck(2).Checked());
  EXPECT_TRUE(dialog_->dayCheck(6).Checked());
  EXPECT_FALSE(dialog_->dayCheck(1).Checked());
  EXPECT_TRUE(dialog_->dayCheck(1).Enabled());
  // Weekly hides the date and enables the days; Once shows the date and disables the days; Startup
  // disables the time; an unticked schedule disables the list and the days.
  EXPECT_FALSE(dialog_->dateBox().Visible());
  dialog_->ChooseMode(1);
  EXPECT_TRUE(dialog_->dateBox().Visible());
  EXPECT_FALSE(dialog_->dayCheck(1).Enabled());
  EXPECT_TRUE(dialog_->timeBox().Enabled());
  dialog_->ChooseMode(0);
  EXPECT_FALSE(dialog_->timeBox().Enabled());
  dialog_->scheduleCheck().SetChecked(false);
  EXPECT_FALSE(dialog_->scheduleBox().Enabled());
  EXPECT_FALSE(dialog_->dayCheck(1).Enabled());
  // "Weekly" with no day: nothing written, and the controls reload when the box closes.
  Set(true, 3, kSaturday, kNoon, L"0000000");
  ExpectInfo(L"Select day(s) for schedule!");
  Apply();
  // The information box stops Apply before anything is written. Afterwards the controls come back
  // from values_, so Monday is ticked again.
  EXPECT_EQ(StoredMode(), 9);
  EXPECT_TRUE(dialog_->dayCheck(2).Checked());
  EXPECT_EQ(dialog_->Find<ui::Label>("ActionLabel")->caption(), L"Schedule");
  EXPECT_EQ(dialog_->scheduleBox().items().at(3), L"Weekly");
}

TEST_F(ScheduleDialogTest, TheCheckBoxMovesForTheLanguage) {
  const struct {
    int32_t language;
    int left, width;
  } cases[] = {{1, 80, 200}, {2, 120, 120}, {3, 140, 100}, {4, 120, 120}, {5, 80, 200}, {6, 110, 140}};
  for (const auto& c : cases) {
    kit::testing::TestKit kit(c.language);
    // The services are given in declaration order: a clock at day 0, a launcher that does nothing,
    // a folder and a wait that reports success.
    ScheduleDialog dialog(kit.context(), values_, {[] { return 0.0; }, [](const std::wstring&) {}, L"C:\\", [](unsigned long) { return true; }});
    dialog.Create();
    EXPECT_EQ(dialog.scheduleCheck().Left(), c.left) << c.language;
    EXPECT_EQ(dialog.scheduleCheck().Width(), c.width) << c.language;
  }
}

TEST_F(ScheduleDialogTest, EscClosesItFromWhicheverControlHasTheKeyboardAndWritesNothing) {
  // Shown modally as the wizard shows it. The keyboard starts on "Enable schedule"; Esc is
  // pressed there, then in turn from each of the other controls that take the keyboard.
  for (int control = 0; control < 11; ++control) {
    SCOPED_TRACE(control);
    ScheduleDialog dialog(kit_.context(), values_,
                          {[] { return 0.0; }, [](const std::wstring&) {}, L"C:\\", [](unsigned long) { return true; }});
    dialog.Create();
    ui::WinControl* const controls[] = {&dialog.scheduleCheck(), &dialog.scheduleBox(), &dialog.timeBox(),
                                        &dialog.dateBox(),       &dialog.dayCheck(1),   &dialog.dayCheck(2),
                                        &dialog.dayCheck(3),     &dialog.dayCheck(4),   &dialog.dayCheck(5),
                                        &dialog.dayCheck(6),     &dialog.dayCheck(7)};
    driver_.WhenModal(L"Schedule", [&](ui::Form&) {
      if (control == 0) {
        EXPECT_EQ(GetFocus(), dialog.scheduleCheck().handle()) << "where the keyboard starts";
      }
      driver_.PressKey(*controls[control], VK_ESCAPE);
    });
    dialog.ShowModal();
    EXPECT_TRUE(driver_.AllModalsMet());
    EXPECT_FALSE(dialog.Visible());
    EXPECT_EQ(StoredMode(), 9) << "nothing written";
    if (HasFailure()) break;  // a dialog Esc does not close waits for the driver's watchdog
  }
}

TEST_F(ScheduleDialogTest, NoToApplyWritesNothing) {
  Make();
  Set(true, 2, kSaturday, kNoon + kMinute);
  // Button 2 is No: the stored mode stays 9, the dialog stays open and nothing is started.
  Answer(L"Apply these settings ?", 2);
  Apply();
  EXPECT_EQ(StoredMode(), 9);
  EXPECT_TRUE(Open());
  EXPECT_TRUE(launched_.empty());
}

TEST_F(ScheduleDialogTest, SystemStartupWritesTheValuesAndTheRunValueAndStartsNothing) {
  Make();
  Set(true, 0, kSaturday, kNoon);
  Answer(L"Apply these settings ?", 1);
  Apply();
  EXPECT_EQ(StoredMode(), 0);
  EXPECT_TRUE(RegReadBool(HKEY_CURRENT_USER, kSettingsKey, L"s_Enable"));
  // Applying stores s_Exec as false and clears values_.done, so the schedule counts as not yet
  // run.
  EXPECT_FALSE(RegReadBool(HKEY_CURRENT_USER, kSettingsKey, L"s_Exec"));
  EXPECT_TRUE(RunValue());
  std::wstring expected = L"\"" + ExecutableFolder() + L"TuvoraSchedule.exe\"";
  // Only ASCII a to z are raised, matching the case RegReadStr gives back.
  for (wchar_t& c : expected) c = (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;  // RegReadStr's upper case
  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, kRunKey, kScheduleRunValue), expected);
  // Even startup mode asks a running scheduler to close, exactly once.
  EXPECT_EQ(closeRequests_, 1);
  EXPECT_TRUE(Open());
  EXPECT_TRUE(launched_.empty());
  EXPECT_FALSE(values_.done);
}

TEST_F(ScheduleDialogTest, AStoredModeTheListLacksShowsAsSystemStartupAndApplyWritesThat) {
  // s_Mode 99, planted by hand, as the program loads it.
  values_ = {true, false, 99, kSaturday, kNoon, L"0000000"};
  Make();
  EXPECT_EQ(dialog_->scheduleBox().ItemIndex(), schedule::kModeStartup);
  EXPECT_FALSE(dialog_->timeBox().Enabled()) << "the controls of the mode shown";
  Answer(L"Apply these settings ?", 1);
  Apply();
  EXPECT_EQ(StoredMode(), schedule::kModeStartup);
  EXPECT_EQ(values_.mode, schedule::kModeStartup);
  EXPECT_TRUE(RunValue());
  EXPECT_TRUE(launched_.empty());
  EXPECT_TRUE(Open());
}

TEST_F(ScheduleDialogTest, DisablingRemovesTheRunValueStillClosesARunningSchedulerAndKeepsTheDialogOpen) {
  // A Run value is planted first, so its removal by the disabled Apply can be seen.
  RegWriteStr(HKEY_CURRENT_USER, kRunKey, kScheduleRunValue, L"x");
  Make();
  Set(false, 2, kSaturday, kNoon);
  Answer(L"Apply these settings ?", 1);
  Apply();
  EXPECT_FALSE(RunValue());
  EXPECT_FALSE(RegReadBool(HKEY_CURRENT_USER, kSettingsKey, L"s_Enable"));
  EXPECT_EQ(StoredMode(), 2);  // written whether or not enabled
  EXPECT_EQ(closeRequests_, 1);
  EXPECT_TRUE(Open());
  EXPECT_TRUE(launched_.empty());
}

struct TimedCase {
  const char* name;
  int mode;
  DateTime date, time;
  const wchar_t* days;
  // storedMode differs from mode when Yes is chosen: the case rows store 0 (startup), while
  // values_.mode keeps the chosen mode.
  int answer;  // 0: no question expected; 1 Yes; 2 No
  int32_t storedMode;
  bool started;
};

class ScheduleDialogTimed : public ScheduleDialogTest, public testing::WithParamInterface<TimedCase> {};

TEST_P(ScheduleDialogTimed, AsksOnlyWhenTheMomentHasPassedAndStartsTheScheduler) {
  const TimedCase& c = GetParam();
  Make();
  Set(true, c.mode, c.date, c.time, c.days);
  Answer(L"Apply these settings ?", 1);
  if (c.answer != 0) Answer(kAsk, c.answer);
  Apply();
  EXPECT_EQ(StoredMode(), c.storedMode);
  EXPECT_EQ(values_.mode, c.mode);  // the copy keeps the chosen mode
  EXPECT_EQ(RegReadFloat(HKEY_CURRENT_USER, kSettingsKey, L"s_Date"), std::optional<double>(c.date));
  EXPECT_EQ(launched_.size(), c.started ? 1u : 0u);
  EXPECT_EQ(Open(), !c.started);
  EXPECT_TRUE(RunValue());  // every enabled mode keeps its Run value
}

INSTANTIATE_TEST_SUITE_P(
    Apply, ScheduleDialogTimed,
    testing::Values(TimedCase{"OnceYesterdayYes", 1, kSaturday - 1, kNoon + 0.1, L"0000000", 1, 0, true},
                    TimedCase{"OnceTodayAMinuteAhead", 1, kSaturday, kNoon + kMinute, L"0000000", 0, 1, true},
                    TimedCase{"OnceTodayAMinuteAgoNo", 1, kSaturday, kNoon - kMinute, L"0000000", 2, 1, false},
                    TimedCase{"WeeklyOnlyTomorrow", 3, kSaturday, kNoon - kMinute, L"1000000", 0, 3, true},
                    TimedCase{"WeeklyTodayPastYes", 3, kSaturday, kNoon - kMinute, L"0000001", 1, 0, true},
                    TimedCase{"DailyPastNo", 2, kSaturday, kNoon - kMinute, L"0000000", 2, 2, false},
                    TimedCase{"DailyAhead", 2, kSaturday, kNoon + kMinute, L"0000000", 0, 2, true}),
    [](const testing::TestParamInfo<TimedCase>& row) { return std::string(row.param.name); });

TEST_F(ScheduleDialogTest, AMissingSchedulerIsSaidAndTheDialogCloses) {
  // A folder that does not exist: the values are written first (stored mode 2), then the missing
  // file is reported and the dialog closes.
  Make(L"C:\\TuvoraNowhere\\");
  Set(true, 2, kSaturday, kNoon + kMinute);
  Answer(L"Apply these settings ?", 1);
  ExpectInfo(L"File TuvoraSchedule.exe not found !");
  Apply();
  EXPECT_EQ(StoredMode(), 2);
  EXPECT_FALSE(Open());
}

TEST_F(ScheduleDialogTest, ApplyStartsTheRealSchedulerAndTheNextApplyClosesItFirst) {
  // The real shell and wait; the dialog's clock is the test's, so it asks nothing. "Daily" at
  // the day's last second makes the real scheduler wait whatever its clock says (but in that
  // very second).
  constexpr DateTime kLastSecond = 86'399.0 / 86'400.0;
  values_ = {true, false, 2, kSaturday, kLastSecond, L"0000000"};
  ScheduleDialog::Services services;
  services.now = [this] { return now_; };
  // Only the clock is replaced; launch, folder and wait stay empty in Services.
  dialog_ = std::make_unique<ScheduleDialog>(kit_.context(), values_, services);
  dialog_->Create();
  dialog_->Show();
  Set(true, 2, kSaturday, kLastSecond);
  Answer(L"Apply these settings ?", 1);
  Apply();
  EXPECT_FALSE(Open());
  HWND window = nullptr;
  // Pump until the started scheduler's window titled "TuvoraSchedule" appears, for at most 15 s.
  ASSERT_TRUE(driver_.PumpUntil([&] { return (window = FindWindowW(nullptr, L"TuvoraSchedule")) != nullptr; },
                                std::chrono::seconds(15)));
  // A second Apply: the waiting scheduler gets the close code and ends first.
  dialog_->Show();
  // The second Apply disables the schedule. Its close request ends the waiting scheduler before
  // Apply returns, so its window is gone at once.
  Set(false, 2, kSaturday, kLastSecond);
  Answer(L"Apply these settings ?", 1);
  Apply();
  EXPECT_EQ(FindWindowW(nullptr, L"TuvoraSchedule"), nullptr);
  // This also checks with a 5 s wait that no scheduler is left running after the test.
  EXPECT_TRUE(CloseRunningScheduler(5000));
}

}  // namespace
}  // namespace tuvora::pages
