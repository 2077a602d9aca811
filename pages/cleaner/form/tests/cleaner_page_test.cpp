// The disk cleaner page driven as a user would, over a fixture cache folder
// (the prefix's User Shell Folders\Cache pointed at it) and a scratch key
// that the page's steps examine in place of the Software keys.
#include "pages/cleaner/form/cleaner_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/tests/test_registry.h"
#include "common/win32/files/text_file.h"
#include "common/win32/journal/fix_script.h"
#include "common/win32/journal/undo_journal.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "pages/kit/testing/test_kit.h"
#include "ui/boxes/detail_list.h"
#include "ui/boxes/message_boxes.h"
#include "ui/core/text.h"
#include "ui/testing/avi_fixture.h"
#include "ui/testing/form_driver.h"

namespace tuvora::pages {
namespace {

using cleaner::CleanMode;
using test::ScratchFolder;
using test::ScratchKey;
using testing::ElementsAreArray;
using testing::HasSubstr;
using ui::testing::FormDriver;

constexpr wchar_t kShellFolders[] = L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr wchar_t kPleaseScan[] = L"Please click \"Scan\" button!";
constexpr wchar_t kCleanHint[] = L"Click \"Clean\" button to remove temporary items.";
constexpr wchar_t kWipe[] = L"Are you sure to wipe all displayed information from all locations ?";
constexpr wchar_t kCancel[] = L"Cancel operation?";
constexpr ui::Colour kBlack = ui::Rgb(0, 0, 0);
constexpr ui::Colour kGrey = ui::Rgb(128, 128, 128);
constexpr int kBack = 1, kUndo = 2, kScan = 3, kClean = 4, kNext = 5;
constexpr int kYes = 1, kNo = 2;

void WriteBytes(const std::wstring& path, size_t size) {
  ASSERT_EQ(WriteFileBytes(path, std::string(size, 'x'), WriteMode::Replace), static_cast<DWORD>(ERROR_SUCCESS));
}

// What a case puts in the cache folder and under the scratch key.
struct Clutter {
  std::vector<size_t> files;  // temporary files of these sizes
  int staleValues = 0;        // string values naming missing files
  int emptyKeys = 0;          // sub-keys whose tree holds no value
};

class CleanerPageTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(cache_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((cache_ + L"\\Content.IE5").c_str(), nullptr));
    WriteBytes(cache_ + L"\\desktop.ini", 10);  // the shell's own: never counted
    key_.SetDword(L"\\Full\\Deep", L"Count", 1);  // a tree with a value: never empty
    // The program's folders as the main window set them up; the page works them out again when
    // shown, its undo files then going to the scratch folder.
    kit_.folders() = PageFolders();
    page_ = std::make_unique<CleanerPage>(kit_.context(), [this] { ++undoShown_; }, [this](CleanMode mode) { return Steps(mode); },
                                          [this] { return PageFolders(); });
    page_->Create();
  }
  void TearDown() override { page_.reset(); }

  // The page's three kinds of step over the fixtures, in the page's order or
  // with the stale values first.
  CleanerSteps Steps(CleanMode mode) {
    stepsAsked_.push_back(mode);
    aviTimerInRun_ = page_->aviTimer().Enabled();
    const std::wstring key = scratchKey();
    const CleanerStep cache = CacheFolderStep(page_->folders().internetCacheDir);
    const CleanerStep empty = EmptyKeysStep({RegRoot::CurrentUser, key, key});
    const CleanerStep stale = StaleValuesStep(L"[scratch]", RegRoot::CurrentUser, key);
    if (valuesFirst_) return {stale, empty, cache};
    return {cache, empty, stale};
  }
  std::wstring scratchKey() const { return key_.path() + L"\\"; }

  void Add(const Clutter& clutter) {
    for (size_t i = 0; i < clutter.files.size(); ++i) WriteBytes(filePath(i), clutter.files[i]);
    for (int i = 0; i < clutter.staleValues; ++i) {
      key_.SetString(L"", L"Stale" + std::to_wstring(i), L"C:\\TuvoraMissing\\gone" + std::to_wstring(i) + L".exe");
    }
    for (int i = 0; i < clutter.emptyKeys; ++i) {
      HKEY made = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, RegApiPath(hollowKey(i) + L"\\Inner").c_str(), 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &made, nullptr),
                ERROR_SUCCESS);
      RegCloseKey(made);
    }
  }
  std::wstring filePath(size_t i) const {
    return cache_ + (i % 2 ? L"\\Content.IE5\\page" : L"\\page") + std::to_wstring(i) + L".htm";
  }
  std::wstring hollowKey(int i) const { return key_.path() + L"\\Hollow" + std::to_wstring(i); }
  // The detail lines a scan of the clutter lists: the empty keys' step comes first.
  std::vector<std::wstring> RegistryLines(const Clutter& clutter) const {
    std::vector<std::wstring> lines;
    for (int i = 0; i < clutter.emptyKeys; ++i) lines.push_back(L"HKEY_CURRENT_USER" + hollowKey(i));
    for (int i = 0; i < clutter.staleValues; ++i) lines.push_back(L"[HKCU]" + scratchKey() + L"Stale" + std::to_wstring(i));
    return lines;
  }

  ProgramFolders PageFolders() const {
    ProgramFolders folders = InitPaths();
    folders.undoDir = undoDir_;
    return folders;
  }
  // Shows the page as the wizard does.
  void ShowPage() { page_->Show(); }
  void Click(int button) { driver_.Click(*page_->button(button).label); }
  // A click that waits in the queue: the next pump, inside a run, sees it.
  void PostClick(int button) {
    const ui::Label& label = *page_->button(button).label;
    const LPARAM at = MAKELPARAM(label.Left() + label.Width() / 2, label.Top() + label.Height() / 2);
    PostMessageW(page_->handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(page_->handle(), WM_LBUTTONUP, 0, at);
  }
  void Scan() {
    Click(kScan);
    ASSERT_TRUE(driver_.PumpUntil([&] { return !page_->busy(); }, std::chrono::seconds(60)));
  }
  // The next confirmation box shows message and gets the answer; then runs.
  void Answer(std::wstring message, int answer, std::function<void()> then = {}) {
    driver_.WhenModal(L"Confirmation", [this, message, answer, then](ui::Form& form) {
      auto& box = dynamic_cast<ui::ConfirmBox&>(form);
      EXPECT_EQ(box.message(), message);
      driver_.Click(*box.button(answer).label);
      if (then) then();
    });
  }
  void ExpectInfo(std::wstring message) {
    driver_.WhenModal(L"Information", [message](ui::Form& box) {
      EXPECT_EQ(dynamic_cast<ui::InfoBox&>(box).message(), message);
      box.Close();
    });
  }
  bool ModalsMet() { return driver_.PumpUntil([&] { return driver_.AllModalsMet(); }); }

  std::wstring caption(const char* label) const { return page_->Find<ui::Label>(label)->caption(); }
  std::wstring buttonCaption(int button) const { return page_->button(button).label->caption(); }
  ui::Colour buttonColour(int button) const { return page_->button(button).label->font_colour(); }
  std::vector<std::wstring> UndoFiles() const { return test::UndoFilesIn(undo_.path()); }
  std::wstring UndoText() const { return test::UndoTextIn(undo_.path()); }

  ScratchFolder cacheRoot_{L"CleanerPageCache"};
  const std::wstring cache_ = cacheRoot_.path() + L"\\Temporary Internet Files";
  test::StringValueOverride cacheSetting_{kShellFolders, L"Cache", cache_};
  ScratchFolder undo_{L"CleanerPageUndo"};
  std::wstring undoDir_ = undo_.path();
  ScratchKey key_{L"CleanerPage"};
  FormDriver driver_{std::chrono::seconds(30)};
  kit::testing::TestKit kit_;
  std::unique_ptr<CleanerPage> page_;
  int undoShown_ = 0;
  bool valuesFirst_ = false;
  std::vector<CleanMode> stepsAsked_;
  bool aviTimerInRun_ = false;
};

// ---- Scan

struct ScanCase {
  const char* name;
  Clutter clutter;
  const wchar_t* summary;
};

class CleanerPageScanTest : public CleanerPageTest, public testing::WithParamInterface<ScanCase> {};

TEST_P(CleanerPageScanTest, ScanShowsTheCountsAndTheSummaryAndCleanAsksBeforeItTouchesAnything) {
  const ScanCase& row = GetParam();
  Add(row.clutter);
  ShowPage();
  EXPECT_EQ(caption("HintLabel"), kPleaseScan);
  EXPECT_EQ(buttonColour(kClean), kGrey);
  EXPECT_EQ(page_->blinkTarget(), kScan);
  // Before a scan there is nothing to view.
  ExpectInfo(L"You have nothing to view !");
  driver_.Click(*page_->Find<ui::Label>("Label2c"));
  ASSERT_TRUE(ModalsMet());

  Scan();
  const int files = static_cast<int>(row.clutter.files.size());
  const int registry = row.clutter.staleValues + row.clutter.emptyKeys;
  EXPECT_EQ(caption("Label1b"), std::to_wstring(files));
  EXPECT_EQ(caption("Label2b"), std::to_wstring(registry));
  EXPECT_EQ(caption("InfoLabel"), row.summary);
  EXPECT_EQ(page_->Find<ui::Label>("InfoLabel")->font_colour(), ui::Rgb(128, 0, 0));
  EXPECT_EQ(caption("HintLabel"), files + registry > 0 ? kCleanHint : L"");
  EXPECT_EQ(page_->tempFileList().size(), static_cast<size_t>(files));
  EXPECT_THAT(page_->registryItemList(), ElementsAreArray(RegistryLines(row.clutter)));
  EXPECT_TRUE(page_->scanDone());
  EXPECT_EQ(buttonCaption(kScan), L"Scan");
  // The blink may have Clean lit at this moment; the others are at rest.
  for (int button : {kBack, kUndo, kNext}) EXPECT_EQ(buttonColour(button), kBlack) << button;
  EXPECT_NE(buttonColour(kClean), kGrey);
  EXPECT_EQ(page_->blinkTarget(), kClean);
  EXPECT_TRUE(page_->timer().Enabled());

  if (registry > 0) {
    driver_.WhenModal(L"Detail info", [&](ui::Form& form) {
      ui::Memo& memo = dynamic_cast<ui::DetailList&>(form).detail_list();
      std::vector<std::wstring> shown;
      for (int i = 0; i < memo.LineCount(); ++i) shown.push_back(memo.Line(i));
      EXPECT_THAT(shown, testing::IsSupersetOf(RegistryLines(row.clutter)));
      form.Close();
    });
    driver_.Click(*page_->Find<ui::Label>("Label2c"));
    ASSERT_TRUE(ModalsMet());
  }

  // Clean asks first when something was found, and No leaves everything;
  // with nothing found it does nothing at all.
  if (files + registry > 0) Answer(kWipe, kNo);
  Click(kClean);
  ASSERT_TRUE(ModalsMet());
  EXPECT_EQ(caption("InfoLabel"), row.summary);
  EXPECT_TRUE(page_->scanDone());
  for (size_t i = 0; i < row.clutter.files.size(); ++i) EXPECT_TRUE(FileExists(filePath(i)));
  for (int i = 0; i < row.clutter.staleValues; ++i) {
    EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key_.path(), L"Stale" + std::to_wstring(i)));
  }
  for (int i = 0; i < row.clutter.emptyKeys; ++i) EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, hollowKey(i)));
  EXPECT_TRUE(UndoFiles().empty());
  EXPECT_THAT(stepsAsked_, ElementsAreArray({CleanMode::Count}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CleanerPageScanTest,
    testing::Values(
        // 700000 bytes in three files and two registry items.
        ScanCase{"FilesAndRegistryItems", {{300000, 250000, 150000}, 1, 1}, L"Summary: 5 items found (683 Kb)"},
        ScanCase{"RegistryItemsOnly", {{}, 2, 0}, L"Summary: 2 items found (0 Kb)"},
        ScanCase{"Nothing", {{}, 0, 0}, L"Summary: 0 items found (0 Kb)"}),
    [](const testing::TestParamInfo<ScanCase>& p) { return std::string(p.param.name); });

// ---- Clean

struct CleanCase {
  const char* name;
  Clutter clutter;
  bool holdFirstFile;  // open without delete sharing: found but not removed
  const wchar_t* label1b;
  const wchar_t* summary;
  const wchar_t* hint;
  std::int64_t bytesGone;
};

class CleanerPageCleanTest : public CleanerPageTest, public testing::WithParamInterface<CleanCase> {};

TEST_P(CleanerPageCleanTest, CleanRemovesWhatItFindsAfterItsUndoFileAndTheTotalsGetWhatIsGone) {
  const CleanCase& row = GetParam();
  Add(row.clutter);
  ShowPage();
  Scan();
  // An old fix script never survives a clean; a new one is written only for empty keys.
  WriteBytes(FixFilePath(page_->folders().undoDir), 3);
  HANDLE held = INVALID_HANDLE_VALUE;
  if (row.holdFirstFile) {
    held = CreateFileW(filePath(0).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
  }
  const kit::WizardTotals before = kit_.wizard().totals;
  Answer(kWipe, kYes);
  Click(kClean);
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet() && !page_->busy(); }, std::chrono::seconds(60)));
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

  const int registry = row.clutter.staleValues + row.clutter.emptyKeys;
  EXPECT_EQ(caption("Label1b"), row.label1b);
  EXPECT_EQ(caption("Label2b"), std::to_wstring(registry));
  EXPECT_EQ(caption("InfoLabel"), row.summary);
  EXPECT_EQ(caption("HintLabel"), row.hint);
  const kit::WizardTotals& after = kit_.wizard().totals;
  EXPECT_EQ(after.cleanedItems - before.cleanedItems, std::stoi(row.label1b) + registry);
  EXPECT_EQ(after.cleanedBytes - before.cleanedBytes, row.bytesGone);

  for (size_t i = 0; i < row.clutter.files.size(); ++i) {
    EXPECT_EQ(FileExists(filePath(i)), row.holdFirstFile && i == 0) << i;
  }
  EXPECT_TRUE(FileExists(cache_ + L"\\desktop.ini"));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key_.path() + L"\\Full\\Deep", L"Count"));
  ASSERT_EQ(UndoFiles().size(), 1u);
  const std::wstring undo = UndoText();
  for (int i = 0; i < row.clutter.staleValues; ++i) {
    const std::wstring name = L"Stale" + std::to_wstring(i);
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key_.path(), name));
    EXPECT_THAT(ui::Utf8(undo), HasSubstr(ui::Utf8(L"\"" + name + L"\"=\"C:\\\\TuvoraMissing\\\\")));
  }
  for (int i = 0; i < row.clutter.emptyKeys; ++i) {
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, hollowKey(i)));
    EXPECT_THAT(ui::Utf8(undo), HasSubstr(ui::Utf8(L"\\Hollow" + std::to_wstring(i) + L"\\Inner]")));
  }
  EXPECT_EQ(FileExists(FixFilePath(page_->folders().undoDir)), row.clutter.emptyKeys > 0);
  EXPECT_THAT(stepsAsked_, ElementsAreArray({CleanMode::Count, CleanMode::Delete}));

  EXPECT_FALSE(page_->scanDone());
  EXPECT_EQ(buttonCaption(kClean), L"Clean");
  EXPECT_EQ(buttonColour(kClean), kGrey);
  for (int button : {kBack, kUndo, kScan}) EXPECT_EQ(buttonColour(button), kBlack) << button;
  EXPECT_NE(buttonColour(kNext), kGrey);
  EXPECT_EQ(page_->blinkTarget(), kNext);
  // A second clean needs a scan first.
  ExpectInfo(kPleaseScan);
  Click(kClean);
  ASSERT_TRUE(ModalsMet());

  // Undo deletes the fix script and opens the undo manager.
  Click(kUndo);
  EXPECT_EQ(undoShown_, 1);
  EXPECT_FALSE(FileExists(FixFilePath(page_->folders().undoDir)));

  // Next leaves the page; showing it again starts afresh but keeps the totals.
  Click(kNext);
  ASSERT_TRUE(driver_.PumpUntil([&] { return !FormDriver::IsShowing(*page_); }));
  EXPECT_EQ(page_->StepResult(), 1);
  ShowPage();
  EXPECT_EQ(page_->StepResult(), 0);
  EXPECT_EQ(caption("Label1b"), L"0");
  EXPECT_EQ(caption("Label2b"), L"0");
  EXPECT_EQ(caption("InfoLabel"), L"");
  EXPECT_EQ(caption("HintLabel"), kPleaseScan);
  EXPECT_TRUE(page_->tempFileList().empty());
  EXPECT_TRUE(page_->registryItemList().empty());
  EXPECT_FALSE(page_->scanDone());
  EXPECT_EQ(kit_.wizard().totals.cleanedItems, after.cleanedItems);
  EXPECT_EQ(kit_.wizard().totals.cleanedBytes, after.cleanedBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CleanerPageCleanTest,
    testing::Values(
        CleanCase{"EverythingGoes", {{300000, 250000, 150000}, 1, 1}, false, L"3",
                  L"Summary: 5 items cleaned (683 Kb)", L"", 700000},
        // What could not be removed is neither reported nor added up, and the hint says so.
        CleanCase{"AFileHeldOpenStays", {{300000, 250000, 150000}, 1, 1}, true, L"2",
                  L"Summary: 4 items cleaned (390 Kb)", L"Some items could not be removed.", 400000},
        CleanCase{"NoEmptyKeyNoFixScript", {{}, 2, 0}, false, L"0", L"Summary: 2 items cleaned (0 Kb)", L"", 0}),
    [](const testing::TestParamInfo<CleanCase>& p) { return std::string(p.param.name); });

TEST_F(CleanerPageTest, WhenTheUndoFileCannotBeSavedTheRegistryStaysAsItWasAndThePageSaysSo) {
  Add({{500}, 1, 1});
  undoDir_ = undo_.path() + L"\\no\\such\\folder";
  ShowPage();
  Scan();
  Answer(kWipe, kYes);
  ExpectInfo(L"The undo file could not be saved: nothing was removed from the registry.");
  Click(kClean);
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet() && !page_->busy(); }, std::chrono::seconds(60)));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key_.path(), L"Stale0"));
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, hollowKey(0)));
  EXPECT_FALSE(FileExists(filePath(0))) << "a file needs no undo record";
  EXPECT_EQ(caption("Label2b"), L"0");
  EXPECT_EQ(caption("InfoLabel"), L"Summary: 1 items cleaned (0 Kb)");
  EXPECT_EQ(caption("HintLabel"), L"Some items could not be removed.");
}

// ---- Cancel and refusals during a run

TEST_F(CleanerPageTest, CancellingAScanKeepsItsPartialCountsAndCleanIsOfferedOnThem) {
  Add({{1000, 2000, 3000}, 2, 1});
  ShowPage();
  // Scan, then Scan again while it runs (it reads "Stop"), answered Yes.
  Answer(kCancel, kYes);
  PostClick(kScan);
  PostClick(kScan);
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet() && !page_->busy(); }, std::chrono::seconds(60)));
  // The cancel is seen by the next item or the next step: the registry steps never ran.
  EXPECT_EQ(page_->registryItemCount(), 0);
  EXPECT_LE(page_->tempFileCount(), 3);
  EXPECT_EQ(caption("Label1b"), std::to_wstring(page_->tempFileCount()));
  EXPECT_EQ(caption("InfoLabel"), L"Summary: " + std::to_wstring(page_->tempFileCount()) + L" items found (" +
                                      std::to_wstring(page_->tempFileBytes() / 1024) + L" Kb)");
  EXPECT_TRUE(page_->scanDone());
  EXPECT_EQ(buttonCaption(kScan), L"Scan");
  // Offered, whatever the cancel caught: not grey (the blink that suggests it may have lit it).
  EXPECT_NE(buttonColour(kClean), kGrey);
  if (page_->tempFileCount() > 0) {
    // Clean is offered on the partial counts (and makes its own full pass).
    Answer(kWipe, kNo);
    Click(kClean);
    ASSERT_TRUE(ModalsMet());
  }
  // No answer to the cancel question goes on to the end.
  Answer(kCancel, kNo);
  PostClick(kScan);
  PostClick(kScan);
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet() && !page_->busy(); }, std::chrono::seconds(60)));
  EXPECT_EQ(page_->tempFileCount(), 3);
  EXPECT_EQ(page_->registryItemCount(), 3);
}

TEST_F(CleanerPageTest, ACancelledCleanStillSavesItsUndoFileAndRemovesOnlyWhatItJournalled) {
  valuesFirst_ = true;
  Add({{1000}, 1, 1});
  ShowPage();
  Scan();
  ASSERT_EQ(page_->registryItemCount(), 2);
  // Yes to the wipe question, then Clean again while it runs, and Yes to cancel.
  Answer(kWipe, kYes, [this] { PostClick(kClean); });
  Answer(kCancel, kYes);
  Click(kClean);
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet() && !page_->busy(); }, std::chrono::seconds(60)));
  // The stale value's step ran; the empty key's and the cache's did not.
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key_.path(), L"Stale0"));
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, hollowKey(0)));
  EXPECT_TRUE(FileExists(filePath(0)));
  ASSERT_EQ(UndoFiles().size(), 1u);
  EXPECT_THAT(ui::Utf8(UndoText()), HasSubstr("\"Stale0\"="));
  EXPECT_FALSE(FileExists(FixFilePath(page_->folders().undoDir)));
  EXPECT_EQ(caption("InfoLabel"), L"Summary: 1 items cleaned (0 Kb)");
  EXPECT_FALSE(page_->scanDone());
}

TEST_F(CleanerPageTest, EscNextAndClosingDuringARunAreRefusedAndTheRunGoesOn) {
  Add({{1000, 2000}, 1, 1});
  ShowPage();
  PostClick(kScan);
  PostMessageW(page_->handle(), WM_KEYDOWN, VK_ESCAPE, 1);
  PostMessageW(page_->handle(), WM_KEYUP, VK_ESCAPE, 0xC0000001);
  PostClick(kNext);
  PostMessageW(page_->handle(), WM_CLOSE, 0, 0);
  driver_.Pump();
  ASSERT_TRUE(driver_.PumpUntil([&] { return !page_->busy(); }, std::chrono::seconds(60)));
  EXPECT_TRUE(FormDriver::IsShowing(*page_));
  EXPECT_EQ(page_->StepResult(), 0);
  EXPECT_EQ(page_->tempFileCount(), 2);
  EXPECT_EQ(page_->registryItemCount(), 2);
  EXPECT_EQ(page_->registryItemList().size(), 2u);
  EXPECT_EQ(caption("InfoLabel"), L"Summary: 4 items found (2 Kb)");
}

// ---- Leaving the page

enum class Way { Back, Next, Esc, CloseGlyph };

struct LeaveCase {
  const char* name;
  Way way;
  std::int32_t stepResult;
  bool quits;
};

class CleanerPageLeaveTest : public CleanerPageTest, public testing::WithParamInterface<LeaveCase> {};

TEST_P(CleanerPageLeaveTest, EachWayOutLeavesItsStepResultAndEmptiesTheDetailLists) {
  const LeaveCase& row = GetParam();
  Add({{100}, 1, 0});
  ShowPage();
  Scan();
  ASSERT_EQ(page_->registryItemList().size(), 1u);
  switch (row.way) {
    case Way::Back:
      Click(kBack);
      break;
    case Way::Next:
      Click(kNext);
      break;
    case Way::Esc:
      driver_.PressKey(*page_, VK_ESCAPE);
      break;
    case Way::CloseGlyph:
      Answer(L"Are you sure to skip other steps ?", kYes);
      driver_.Click(*page_->Find<ui::Picture>("CloseButton"));
      break;
  }
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet() && !FormDriver::IsShowing(*page_); }));
  EXPECT_EQ(page_->StepResult(), row.stepResult);
  EXPECT_EQ(kit_.wizard().quitWizard, row.quits);
  EXPECT_TRUE(page_->tempFileList().empty());
  EXPECT_TRUE(page_->registryItemList().empty());
  kit_.wizard().quitWizard = false;
}

INSTANTIATE_TEST_SUITE_P(Cases, CleanerPageLeaveTest,
                         testing::Values(LeaveCase{"Back", Way::Back, -1, false}, LeaveCase{"Next", Way::Next, 1, false},
                                         LeaveCase{"Esc", Way::Esc, 0, false},
                                         LeaveCase{"CloseGlyph", Way::CloseGlyph, 0, true}),
                         [](const testing::TestParamInfo<LeaveCase>& p) { return std::string(p.param.name); });

// ---- Blink, hover, help

TEST_F(CleanerPageTest, ScanBlinksThreeTimesAndCleanLightsOnlyAfterAScan) {
  ShowPage();
  std::vector<bool> lit;
  for (int tick = 0; tick < 6; ++tick) {
    driver_.FireTimer(page_->timer());
    lit.push_back(page_->button(kScan).b->Visible());
  }
  EXPECT_EQ(lit, (std::vector<bool>{true, false, true, false, true, false}));
  EXPECT_FALSE(page_->timer().Enabled());
  driver_.MoveMouse(*page_->button(kClean).a);
  EXPECT_FALSE(page_->button(kClean).b->Visible());
  driver_.MoveMouse(*page_->button(kNext).a);
  EXPECT_TRUE(page_->button(kNext).b->Visible());
  driver_.MoveMouse(page_->wnd_image());
  EXPECT_FALSE(page_->button(kNext).b->Visible());
  Scan();
  driver_.MoveMouse(*page_->button(kClean).a);
  EXPECT_TRUE(page_->button(kClean).b->Visible());
  EXPECT_EQ(buttonColour(kClean), ui::kCaptionHighlight);
}

TEST_F(CleanerPageTest, F1WithoutAHelpFileSaysSo) {
  ShowPage();
  ASSERT_FALSE(FileExists(page_->folders().appDir + L"Tuvora.chm"));
  ExpectInfo(L"Help file not found !");
  driver_.PressKey(*page_, VK_F1);
  ASSERT_TRUE(ModalsMet());
  EXPECT_TRUE(FormDriver::IsShowing(*page_));
}

// ---- The animation

TEST_F(CleanerPageTest, TheAnimationPlaysOnceWhenShownAndLoopsOnlyWhileARunWorks) {
  // The program's folder when the page is shown.
  ScratchFolder appDir(L"CleanerPageApp");
  {
    std::ofstream file(ui::Utf8(appDir.path() + L"\\Tuvora.avi"), std::ios::binary);
    file << ui::testing::MakeAvi(16, 12, 38);
  }
  SetProgramFolder(appDir.path());
  ShowPage();
  SetProgramFolder(L"");
  ASSERT_TRUE(page_->aviAvailable());
  ASSERT_TRUE(page_->player().IsOpen());
  ASSERT_TRUE(driver_.PumpUntil([&] { return page_->player().Position() == 37; }, std::chrono::seconds(20)));
  EXPECT_FALSE(page_->aviTimer().Enabled());
  // On its last picture the loop a run starts plays it again from the start.
  page_->aviTimer().SetEnabled(true);
  driver_.FireTimer(page_->aviTimer());
  EXPECT_LT(page_->player().Position(), 37);
  ASSERT_TRUE(driver_.PumpUntil([&] { return page_->player().Position() == 37; }, std::chrono::seconds(20)));
  page_->aviTimer().SetEnabled(false);

  Scan();
  EXPECT_TRUE(aviTimerInRun_);
  EXPECT_FALSE(page_->aviTimer().Enabled());
  page_->player().Close();  // before its folder goes
}

TEST_F(CleanerPageTest, WithoutTheAnimationFileThePageWorksAndTheLoopStaysOff) {
  ScratchFolder appDir(L"CleanerPageBareApp");  // the build's own folder holds the animation
  SetProgramFolder(appDir.path());
  ShowPage();
  SetProgramFolder(L"");
  ASSERT_FALSE(FileExists(page_->folders().appDir + L"Tuvora.avi"));
  EXPECT_FALSE(page_->aviAvailable());
  Add({{10}, 0, 0});
  Scan();
  EXPECT_FALSE(aviTimerInRun_);
  EXPECT_EQ(caption("Label1b"), L"1");
}

// ---- The page's own steps

TEST_F(CleanerPageTest, AScanOfTheRealSoftwareKeysListsTheirFindingsWithTheScanSpelling) {
  // An empty key right under HKCU\Software and a stale value deeper down.
  const std::wstring hollow = L"\\Software\\TuvoraTestCleanerPageHollow";
  HKEY made = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, RegApiPath(hollow + L"\\Inner").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &made, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(made);
  Add({{}, 1, 0});
  CleanerPage real(kit_.context(), [] {});
  real.Create();
  real.Show();
  driver_.Click(*real.button(kScan).label);
  const bool ended = driver_.PumpUntil([&] { return !real.busy(); }, std::chrono::seconds(120));
  RegDeleteTreeW(HKEY_CURRENT_USER, RegApiPath(hollow).c_str());
  ASSERT_TRUE(ended);
  const std::vector<std::wstring>& lines = real.registryItemList();
  EXPECT_THAT(lines, testing::Contains(L"HKEY_CURRENT_USER\\SOFTWARE\\TuvoraTestCleanerPageHollow"));
  EXPECT_THAT(lines, testing::Contains(L"[HKCU]\\SOFTWARE\\TuvoraTest\\CommonCleanerPage\\Stale0"));
  EXPECT_EQ(real.Find<ui::Label>("Label2b")->caption(), std::to_wstring(lines.size()));
  EXPECT_EQ(real.registryItemCount(), static_cast<std::int64_t>(lines.size()));
  real.Close();
}


TEST(CleanerPageSteps, ScanAndCleanWalkTheSameRootsWithTheirOwnSpellingAndHints) {
  using Kind = CleanerStep::Kind;
  const std::wstring sid = L"TuvoraTestSid-page";
  auto rows = [](const CleanerSteps& steps) {
    std::vector<std::wstring> out;
    for (const CleanerStep& step : steps) {
      const bool tree = step.kind == Kind::EmptyKeys;
      out.push_back(std::to_wstring(static_cast<int>(step.kind)) + L"|" + step.hint + L"|" + step.folder + L"|" +
                    std::wstring(RegRootName(tree ? step.tree.root : step.root)) + L"|" +
                    (tree ? step.tree.listKey + L">" + step.tree.key : step.key));
    }
    return out;
  };
  EXPECT_THAT(rows(PageCleanerSteps(CleanMode::Count, L"C:\\Cache\\", sid)),
              ElementsAreArray(std::vector<std::wstring>{
                  L"0||C:\\Cache\\|HKEY_CURRENT_USER|",
                  L"1|||HKEY_CURRENT_USER|\\Software\\>\\SOFTWARE\\",
                  L"1|||HKEY_LOCAL_MACHINE|\\Software\\>\\SOFTWARE\\",
                  L"1|||HKEY_USERS|\\" + sid + L"\\Software\\>\\" + sid + L"\\SOFTWARE\\",
                  L"2|[HKEY_CURRENT_USER\\SOFTWARE\\]||HKEY_CURRENT_USER|\\SOFTWARE\\",
                  L"2|[HKEY_LOCAL_MACHINE\\SOFTWARE\\]||HKEY_LOCAL_MACHINE|\\SOFTWARE\\",
                  L"2|[HKEY_USERS\\SOFTWARE\\]||HKEY_USERS|\\" + sid + L"\\SOFTWARE\\",
              }));
  EXPECT_THAT(rows(PageCleanerSteps(CleanMode::Delete, L"C:\\Cache\\", sid)),
              ElementsAreArray(std::vector<std::wstring>{
                  L"0||C:\\Cache\\|HKEY_CURRENT_USER|",
                  L"1|||HKEY_CURRENT_USER|\\Software\\>\\SOFTWARE\\",
                  L"1|||HKEY_LOCAL_MACHINE|\\Software\\>\\SOFTWARE\\",
                  L"1|||HKEY_USERS|\\" + sid + L"\\Software\\>\\" + sid + L"\\SOFTWARE\\",
                  L"2|[HKEY_CURRENT_USER\\SOFTWARE\\]||HKEY_CURRENT_USER|\\Software\\",
                  L"2|[HKEY_LOCAL_MACHINE\\SOFTWARE\\]||HKEY_LOCAL_MACHINE|\\Software\\",
                  L"2|[HKEY_USERS\\]||HKEY_USERS|\\" + sid + L"\\SOFTWARE\\",
              }));
  // A setting that cannot name the users' tree leaves its two steps out.
  for (const std::wstring& bad : {std::wstring(), cleaner::CurrentUserSid(), std::wstring(L"a\\b")}) {
    EXPECT_EQ(PageCleanerSteps(CleanMode::Count, L"C:\\Cache\\", bad).size(), 5u) << ui::Utf8(bad);
  }
}

// How much darker than the page's colour an area is (its ink), in a grid of the page.
long InkIn(const ui::PixelGrid& grid, ui::Bounds area) {
  long ink = 0;
  for (int y = area.top; y < area.top + area.height; ++y) {
    for (int x = area.left; x < area.left + area.width; ++x) ink += 240 - static_cast<long>(grid.At(x, y) & 0xFF);
  }
  return ink;
}

TEST_F(CleanerPageTest, TheTwoCountNumbersArePaintedBoldOnTheWindow) {
  // The window's own painting (through its back buffer), read back: each number has more ink
  // than the same number in the regular weight of its font.
  page_->Show();
  for (const char* name : {"Label1b", "Label2b"}) {
    SCOPED_TRACE(name);
    ui::Label* number = page_->Find<ui::Label>(name);
    ASSERT_TRUE(number->font().bold);
    const ui::TextFont bold = number->font();
    const long boldInk = InkIn(FormDriver::WindowPixels(*page_), number->PaintBounds());
    ui::TextFont regular = bold;
    regular.bold = false;
    number->SetFont(regular);
    const long regularInk = InkIn(FormDriver::WindowPixels(*page_), number->PaintBounds());
    number->SetFont(bold);
    EXPECT_GT(regularInk, 0) << "the number is painted at all";
    EXPECT_GT(boldInk, regularInk);
  }
}

}  // namespace
}  // namespace tuvora::pages
