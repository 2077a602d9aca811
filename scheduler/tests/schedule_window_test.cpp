// The scheduler's window over fixture keys and a fixture cache folder: the
// wait, a whole run with its summary, undo file and import, Stop answered
// both ways, the restart message and the close after the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "common/tests/test_paths.h"
#include "common/tests/test_registry.h"
#include "common/win32/files/text_file.h"
#include "common/win32/journal/fix_script.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "common/win32/registry/regedit.h"
#include "pages/registry/checks/checks.h"
#include "pages/registry/checks/tests/check_fixture.h"
#include "scheduler/forms/schedule_window.h"
#include "scheduler/win/schedule_store.h"
#include "ui/testing/form_driver.h"

namespace tuvora::schedule {
namespace {

using testing::HasSubstr;
using testing::Not;
using ui::testing::FormDriver;

constexpr wchar_t kShellFolders[] = L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr wchar_t kUserShellFolders[] = L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr wchar_t kRunValue[] = L"TuvoraTestSchedRun";
constexpr wchar_t kExtensionKey[] = L"\\.tuvoratestsched";
constexpr DateTime kNow = 36526.5;  // a Saturday, noon
constexpr DateTime kHour = 1.0 / 24.0;

// The sixteen checks without the two font steps: a fresh prefix keeps its
// bitmap fonts outside the Fonts folder (the reviewed findings of the
// pristine test), and a run would delete them.
RunScope FixtureScope(const std::wstring& staleKey) {
  RunScope scope;
  for (const registry::CheckStep& step : registry::CheckSteps()) {
    if (step.run != registry::CheckSteps()[5].run && step.run != registry::CheckSteps()[6].run) scope.steps.push_back(step);
  }
  scope.staleValueRoots = {{RegRoot::CurrentUser, staleKey}};
  return scope;
}

class ScheduleRunTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(cache_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(content_.c_str(), nullptr));
    for (int i = 0; i < 3; ++i) Write(content_ + L"\\page" + std::to_wstring(i) + L".htm");
    Write(content_ + L"\\desktop.ini");  // the shell's own: kept
    key_.SetString(L"", L"Stale0", L"C:\\TuvoraMissing\\gone0.exe");
    key_.SetString(L"", L"Stale1", L"C:\\TuvoraMissing\\gone1.exe");
    fixture_.SharedString(HKEY_CURRENT_USER, registry::kStartupKey, kRunValue, L"C:\\TuvoraMissing\\sched.exe");
    fixture_.String(HKEY_CLASSES_ROOT, kExtensionKey, L"", L"TuvoraTestSchedNoClass");
  }
  void TearDown() override {
    ui::Application::Instance().SetMessageHook(nullptr);
    window_.reset();
    stopBox_.reset();
  }
  static void Write(const std::wstring& path) {
    ASSERT_EQ(WriteFileBytes(path, std::string(16, 'x'), WriteMode::Replace), static_cast<DWORD>(ERROR_SUCCESS));
  }

  void Make(int32_t mode, DateTime time) {
    window_ = std::make_unique<ScheduleWindow>(
        DueDecision{true, mode, time},
        ScheduleWindow::Clocks{[this] { return now_; }, [this] { return ticks_; }},
        FixtureScope(key_.path() + L"\\"));
    window_->Create();
    window_->folders().undoDir = undo_.path();
    stopBox_ = std::make_unique<ui::ConfirmBox>(window_->texts(), L"TForm2", ui::ConfirmBox::ButtonText{L"Stop", L"Stop"},
                                                ui::ConfirmBox::ButtonText{L"Cancel", L"Cancel"});
    stopBox_->Create();
    window_->SetStopBox(stopBox_.get());
    ui::Application::Instance().SetMessageHook(
        [this](MSG& message, bool& handled) { window_->SeeMessage(message, handled); });
  }
  std::wstring Caption(const char* name) const { return window_->Find<ui::Label>(name)->caption(); }
  void PostRestart(WPARAM code) { PostMessageW(window_->handle(), window_->restartMessage(), code, 0); }
  // A click on the Stop caption that waits in the queue for the run's next pump.
  void PostStopClick() {
    const ui::Label& label = *window_->button(1).label;
    const LPARAM at = MAKELPARAM(label.Left() + label.Width() / 2, label.Top() + label.Height() / 2);
    PostMessageW(window_->handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window_->handle(), WM_LBUTTONUP, 0, at);
  }
  bool RunValuePresent() const {
    return RegValueExists(HKEY_CURRENT_USER, registry::kStartupKey, kRunValue);
  }

  test::ValuesKept settings_{kSettingsKey, {L"s_Enable", L"s_Exec", L"s_Mode", L"s_Day", L"s_Date", L"s_Time"}};
  test::ScratchFolder cacheRoot_{L"ScheduleCache"};
  const std::wstring cache_ = cacheRoot_.path() + L"\\Temporary Internet Files";
  const std::wstring content_ = cache_ + L"\\Content.IE5";
  // The shell writes Shell Folders from User Shell Folders: both point at the fixture.
  test::StringValueOverride userCacheSetting_{kUserShellFolders, L"Cache", cache_};
  test::StringValueOverride cacheSetting_{kShellFolders, L"Cache", cache_};
  test::ScratchFolder undo_{L"ScheduleUndo"};
  test::ScratchKey key_{L"Schedule"};
  registry::test::Fixture fixture_;
  FormDriver driver_{std::chrono::seconds(60)};
  std::unique_ptr<ScheduleWindow> window_;
  std::unique_ptr<ui::ConfirmBox> stopBox_;
  DateTime now_ = kNow;
  uint64_t ticks_ = 1'000'000;
};

TEST_F(ScheduleRunTest, AWholeRunJournalsFixesCleansSumsUpAndClosesFourSecondsLater) {
  Make(0, kNow + kHour);  // mode 0: no wait, whatever the time
  EXPECT_FALSE(FormDriver::IsShowing(*window_));
  EXPECT_EQ(window_->folders().internetCacheDir, UpperCaseSystem(cache_) + L"\\Content.IE5\\");
  int pumps = 0;
  window_->onPump = [&] {
    if (++pumps == 1) {
      window_->Close();         // refused while the run works
      PostRestart(kScheduleCloseCode);  // dropped during the run
    }
  };
  driver_.FireTimer(window_->waitTimer());
  ASSERT_TRUE(window_->finished());
  EXPECT_FALSE(window_->closed());
  EXPECT_TRUE(FormDriver::IsShowing(*window_));
  EXPECT_EQ(Caption("ResultLabel"), L"Summary: 3 errors fixed, 5 items cleaned.");
  EXPECT_EQ(Caption("InfoLabel"), L"This window will be closed in a few seconds");
  // The machine's classes are also the classes root: the extension is found in both.
  EXPECT_EQ(Caption("Label1b"), L"2 errors fixed");
  EXPECT_EQ(Caption("Label3b"), L"0 errors fixed");
  EXPECT_EQ(Caption("Label5b"), L"1 errors fixed");
  EXPECT_EQ(Caption("Label6b"), L"3 items cleaned");
  EXPECT_EQ(Caption("Label7b"), L"2 items cleaned");
  EXPECT_EQ(window_->button(1).label->font_colour(), ui::Rgb(128, 128, 128));
  // The run was marked as made before it began.
  EXPECT_TRUE(RegReadBool(HKEY_CURRENT_USER, kSettingsKey, L"s_Exec"));
  EXPECT_EQ(RegReadFloat(HKEY_CURRENT_USER, kSettingsKey, L"s_Date"), std::optional<double>(36526.0));
  // Fixed, deleted and cleaned; the shell's own file kept.
  EXPECT_FALSE(RunValuePresent());
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, kExtensionKey));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key_.path(), L"Stale0"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key_.path(), L"Stale1"));
  EXPECT_FALSE(FileExists(content_ + L"\\page0.htm"));
  EXPECT_TRUE(FileExists(content_ + L"\\desktop.ini"));
  // One undo file with every registry item as it was.
  ASSERT_EQ(test::UndoFilesIn(undo_.path()).size(), 1u);
  const std::wstring undo = test::UndoTextIn(undo_.path());
  EXPECT_THAT(undo, HasSubstr(L"\"TuvoraTestSchedRun\"=\"C:\\\\TuvoraMissing\\\\sched.exe\"\n"));
  EXPECT_THAT(undo, HasSubstr(L"[HKEY_CLASSES_ROOT\\.tuvoratestsched]\n"));
  EXPECT_THAT(undo, HasSubstr(L"\"Stale0\"=\"C:\\\\TuvoraMissing\\\\gone0.exe\"\n"));
  EXPECT_THAT(undo, HasSubstr(L"\"Stale1\"=\"C:\\\\TuvoraMissing\\\\gone1.exe\"\n"));
  EXPECT_TRUE(FileExists(FixFilePath(undo_.path())));
  // Closing: not before four seconds, then the fix file goes with the window.
  ticks_ += 3999;
  driver_.FireTimer(window_->sliderTimer());
  EXPECT_FALSE(window_->closed());
  ticks_ += 1;
  driver_.FireTimer(window_->sliderTimer());
  EXPECT_TRUE(window_->closed());
  EXPECT_FALSE(FileExists(FixFilePath(undo_.path())));
}

TEST_F(ScheduleRunTest, WhenTheUndoFileCannotBeSavedNothingIsImportedOrDeletedAndNothingCountsAsFixed) {
  Make(0, kNow);
  window_->folders().undoDir = undo_.path() + L"\\no\\such\\folder";
  driver_.FireTimer(window_->waitTimer());
  ASSERT_TRUE(window_->finished());
  EXPECT_TRUE(RunValuePresent());
  EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, kExtensionKey));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key_.path(), L"Stale0"));
  EXPECT_FALSE(FileExists(content_ + L"\\page0.htm")) << "a file needs no undo record";
  EXPECT_EQ(Caption("ResultLabel"), L"Summary: 0 errors fixed, 3 items cleaned.");
  EXPECT_EQ(Caption("Label5b"), L"0 errors fixed");
  EXPECT_EQ(Caption("Label7b"), L"0 items cleaned");
  EXPECT_FALSE(FileExists(FixFilePath(window_->folders().undoDir)));
  EXPECT_EQ(window_->fixOutcome().status, registry::FixOutcome::Status::NotSaved);
}

TEST_F(ScheduleRunTest, AnImportThatDoesNotEndCountsItsFixesAsNotMade) {
  Make(0, kNow);
  {
    // An editor that hangs: the whole-key export and the import both time out.
    const RegeditStandIn hung(test::HungRegeditPath(), 1500);
    driver_.FireTimer(window_->waitTimer());
  }
  ASSERT_TRUE(window_->finished());
  EXPECT_TRUE(RunValuePresent());
  EXPECT_TRUE(RegKeyExists(HKEY_CLASSES_ROOT, kExtensionKey));
  EXPECT_EQ(window_->fixOutcome().status, registry::FixOutcome::Status::NotImported);
  // The stale values need no editor; the registry fixes count only when made.
  EXPECT_EQ(Caption("ResultLabel"), L"Summary: 0 errors fixed, 5 items cleaned.");
  EXPECT_FALSE(test::HungRegeditRuns());
}

TEST_F(ScheduleRunTest, StopAnsweredWithStopEndsAtTheNextCheckPointAndFixesWhatWasFound) {
  Make(0, kNow);
  bool asked = false;
  driver_.WhenModal(L"Confirmation", [&](ui::Form& form) {
    auto& box = dynamic_cast<ui::ConfirmBox&>(form);
    asked = true;
    EXPECT_EQ(box.message(), L"Cancel operation?");
    EXPECT_EQ(box.button(1).label->caption(), L"Stop");
    EXPECT_EQ(box.button(2).label->caption(), L"Cancel");
    driver_.Click(*box.button(1).label);
  });
  // Stop once the first group's checks have found the extension.
  window_->onPump = [&] {
    if (!asked && Caption("Label1b") == L"1 errors fixed") PostStopClick();
  };
  driver_.FireTimer(window_->waitTimer());
  ASSERT_TRUE(window_->finished());
  EXPECT_TRUE(asked);
  // The first group's findings up to the stop (one per classes root it reached) are fixed.
  const std::wstring found = Caption("Label1b");
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(Caption("ResultLabel"), L"Summary: " + found.substr(0, found.find(L' ')) + L" errors fixed, 0 items cleaned.");
  EXPECT_EQ(Caption("Label5b"), L"");
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, kExtensionKey));  // found before the stop: fixed
  EXPECT_TRUE(RunValuePresent());                               // never reached
  EXPECT_TRUE(FileExists(content_ + L"\\page0.htm"));
  EXPECT_TRUE(RegReadBool(HKEY_CURRENT_USER, kSettingsKey, L"s_Exec"));
  ASSERT_EQ(test::UndoFilesIn(undo_.path()).size(), 1u);
  EXPECT_THAT(test::UndoTextIn(undo_.path()), Not(HasSubstr(L"TuvoraTestSchedRun")));
}

TEST_F(ScheduleRunTest, StopAnsweredWithCancelOrClosedLetsTheRunGoOn) {
  Make(0, kNow);
  int asked = 0;
  auto answer = [&](int button) {
    driver_.WhenModal(L"Confirmation", [&, button](ui::Form& form) {
      ++asked;
      auto& box = dynamic_cast<ui::ConfirmBox&>(form);
      if (button == 0) {
        box.Close();
      } else {
        driver_.Click(*box.button(button).label);
      }
    });
  };
  answer(2);
  answer(0);
  int pumps = 0;
  window_->onPump = [&] {
    ++pumps;
    if (pumps == 2 || pumps == 40) PostStopClick();
  };
  driver_.FireTimer(window_->waitTimer());
  ASSERT_TRUE(window_->finished());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Caption("ResultLabel"), L"Summary: 3 errors fixed, 5 items cleaned.");
  EXPECT_FALSE(RunValuePresent());
  // After the run a click on Stop does nothing.
  driver_.Click(*window_->button(1).label);
  EXPECT_EQ(asked, 2);
}

TEST_F(ScheduleRunTest, AWaitingWindowWaitsForItsTimeAndClosesOnlyOnTheCloseCode) {
  RegWriteBool(HKEY_CURRENT_USER, kSettingsKey, L"s_Exec", false);
  Make(2, kNow + kHour);
  driver_.FireTimer(window_->waitTimer());
  EXPECT_FALSE(window_->finished());
  EXPECT_FALSE(FormDriver::IsShowing(*window_));
  EXPECT_FALSE(RegReadBool(HKEY_CURRENT_USER, kSettingsKey, L"s_Exec"));
  PostRestart(kScheduleCloseCode - 1);
  driver_.Pump();
  EXPECT_FALSE(window_->closed());
  PostRestart(kScheduleCloseCode);
  driver_.Pump();
  EXPECT_TRUE(window_->closed());
  EXPECT_TRUE(RunValuePresent());  // nothing ran
}

TEST_F(ScheduleRunTest, TheRunStartsOnceTheTimeHasCome) {
  Make(4, kNow + kHour);
  driver_.FireTimer(window_->waitTimer());
  EXPECT_FALSE(window_->finished());
  now_ = kNow + kHour;
  driver_.FireTimer(window_->waitTimer());
  EXPECT_TRUE(window_->finished());
  EXPECT_FALSE(window_->waitTimer().Enabled());
  // A finished window closes on the close code at once.
  PostRestart(kScheduleCloseCode);
  driver_.Pump();
  EXPECT_TRUE(window_->closed());
}

TEST(SchedulerFolders, StartedInTheSystemFolderAsAtLogonItReadsTheTextsOfItsOwnFolder) {
  // The language file beside the executable, as the install has it (this
  // test runs alone, so the build's folder may hold it for a while).
  const std::wstring own = ExecutableFolder() + L"German.ini";
  const bool madeHere = !FileExists(own);
  if (madeHere) {
    ASSERT_TRUE(CopyFileW((test::SourceDir() + L"lang\\German.ini").c_str(), own.c_str(), TRUE));
  }
  const test::ValuesKept language{kSettingsKey, {L"Language"}};
  RegWriteInt(HKEY_CURRENT_USER, std::wstring(kSettingsKey), L"Language", 2);
  wchar_t system[MAX_PATH] = {};
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  wchar_t previous[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(system));
  {
    ScheduleWindow window(DueDecision{true, kModeTimeOnly, kNow + kHour}, {[] { return kNow; }, [] { return 0ull; }});
    window.Create();
    SetCurrentDirectoryW(previous);
    const ui::IniTexts german(test::SourceDir() + L"lang\\German.ini");
    const std::wstring expected = german.Read(L"Page2", L"Item1", L"");
    EXPECT_NE(expected, L"Software locations");
    EXPECT_EQ(window.Find<ui::Label>("label1a")->caption(), expected);
    EXPECT_EQ(window.button(1).label->caption(), german.Read(L"Buttons", L"Stop", L""));
  }
  if (madeHere) DeleteFileW(own.c_str());
}

TEST(SchedulerFolders, TheCacheFolderComesFromTheUserShellFolderOrElseFromTheMachinesCachePaths) {
  {
    test::ScratchFolder folder(L"ScheduleCacheValue");
    const test::StringValueOverride cache(kShellFolders, L"Cache", folder.path());
    EXPECT_EQ(InitSchedulerPaths().internetCacheDir, UpperCaseSystem(folder.path()) + L"\\Content.IE5\\");
  }
  ProgramFolders folders;
  {
    registry::test::Fixture fixture;
    fixture.SharedString(HKEY_LOCAL_MACHINE,
                         L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\Paths",
                         L"Directory", L"C:\\TuvoraTestCachePaths");
    const test::StringValueOverride shortValue(kShellFolders, L"Cache", L"C:");
    folders = InitSchedulerPaths();
    EXPECT_EQ(folders.internetCacheDir, L"C:\\TUVORATESTCACHEPATHS\\");
  }
  // The folders the scheduler does without, and the undo folder it makes.
  EXPECT_TRUE(folders.updateDir.empty());
  EXPECT_TRUE(folders.baseDir.empty());
  EXPECT_TRUE(FolderExists(folders.undoDir));
  EXPECT_FALSE(folders.winDir.empty());
}

}  // namespace
}  // namespace tuvora::schedule
