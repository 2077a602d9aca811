// The undo manager window driven as a user would, over a scratch undo folder.
#include <gtest/gtest.h>

#include "common/tests/test_registry.h"
#include "common/win32/files/text_file.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "common/win32/registry/regedit.h"
#include "pages/kit/testing/test_kit.h"
#include "pages/undo/form/undo_page.h"
#include "ui/boxes/message_boxes.h"
#include "ui/testing/form_driver.h"

namespace tuvora::pages {
namespace {

using ui::testing::FormDriver;

// The key that every file written by WriteUndo sets a value under. SetUp and TearDown delete its
// whole tree, so each test starts and ends without it.
const std::wstring kKey = L"\\Software\\TuvoraTestUndoPage";

class UndoPageTest : public ::testing::Test {
 protected:
  // The kit's folders point at the scratch folder before the page is built, so the page lists and
  // applies files there. Create must come before any Show.
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, RegApiPath(kKey).c_str());
    kit_.folders() = test::FoldersWithUndo(folder_.path());
    page_ = std::make_unique<UndoPage>(kit_.context());
    page_->Create();
  }
  void TearDown() override {
    page_.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, RegApiPath(kKey).c_str());
  }
  void WriteUndo(const std::wstring& name, const std::wstring& value) {
    // Writes a UTF-16 version-5 registry file that sets one value, named by value, under kKey to a
    // non-ASCII string. The value line is line index 3, the one the preview checks below read. The
    // assertion stops the test if the write fails.
    ASSERT_EQ(SaveUtf16Lines(folder_.path() + L"\\" + name,
                             std::vector<std::wstring>{L"Windows Registry Editor Version 5.00", L"",
                                                       L"[HKEY_CURRENT_USER\\Software\\TuvoraTestUndoPage]",
                                                       L"\"" + value + L"\"=\"\u0434\"", L""},
                             WriteMode::Replace),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  // Answers the next confirmation with Yes or No and checks the report after a Yes.
  void Answer(bool yes, std::wstring report) {
    // The handlers are registered with the driver before the click that raises the boxes.
    // Confirmation button 1 answers Yes and button 2 answers No.
    driver_.WhenModal(L"Confirmation", [this, yes](ui::Form& box) {
      driver_.Click(*dynamic_cast<ui::ConfirmBox&>(box).button(yes ? 1 : 2).label);
    });
    if (!yes) return;
    // After a No no information box is expected, so only a Yes queues a check of the report text;
    // that check then closes the box.
    driver_.WhenModal(L"Information", [report](ui::Form& box) {
      EXPECT_EQ(dynamic_cast<ui::InfoBox&>(box).message(), report);
      box.Close();
    });
  }

  test::ScratchFolder folder_{L"UndoPage"};
  FormDriver driver_{std::chrono::seconds(60)};
  kit::testing::TestKit kit_;
  std::unique_ptr<UndoPage> page_;
};

// Three files are written out of name order, with the fix script among them. The list must show
// only the two undo files, sorted, with the first selected and previewed. None is ticked, so Apply
// ticks and imports only the selected file.
TEST_F(UndoPageTest, ListsUndoFilesWithAPreviewAndAppliesTheSelectedOneWhenNoneIsTicked) {
  WriteUndo(L"Undo 26-12-15-02.reg", L"Second");
  WriteUndo(L"Undo 26-12-15-01.reg", L"First");
  WriteUndo(L"Tuvora.reg", L"FixScript");
  page_->Show();
  ASSERT_EQ(page_->list().Count(), 2);
  EXPECT_EQ(page_->list().Item(0), L"Undo 26-12-15-01.reg");
  EXPECT_EQ(page_->list().ItemIndex(), 0);
  EXPECT_EQ(page_->preview().Line(3), L"\"First\"=\"\u0434\"");
  EXPECT_TRUE(page_->button(2).label->Enabled());

  Answer(true, L"1 undo applyed !");
  driver_.Click(*page_->button(2).label);
  // Waiting until busy() is false as well makes sure the apply has returned before the registry is
  // checked.
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet() && !page_->busy(); }, std::chrono::seconds(30)));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kKey, L"First"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kKey, L"Second"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kKey, L"FixScript"));
  EXPECT_TRUE(page_->list().Checked(0));  // the tick Apply set stays
}

TEST_F(UndoPageTest, DeleteOfEveryFileLeavesAnEmptyListAndDisabledButtons) {
  WriteUndo(L"Undo 26-12-15-01.reg", L"First");
  WriteUndo(L"Undo 26-12-15-02.reg", L"Second");
  page_->Show();
  // CheckLabel ticks both files. The first Delete is answered No and must leave the list as it
  // was; the second is answered Yes and empties the folder.
  driver_.Click(*page_->Find<ui::Label>("CheckLabel"));
  Answer(false, L"");
  driver_.Click(*page_->button(3).label);
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet(); }));
  EXPECT_EQ(page_->list().Count(), 2);  // No changed nothing

  Answer(true, L"2 undo-files deleted !");
  driver_.Click(*page_->button(3).label);
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet() && !page_->busy(); }));
  // An empty list disables Save as, Apply and Delete, which are buttons 1 to 3.
  EXPECT_EQ(page_->list().Count(), 0);
  EXPECT_FALSE(page_->button(2).label->Enabled());
  EXPECT_FALSE(page_->button(3).label->Enabled());
  EXPECT_FALSE(page_->button(1).label->Enabled());
}

// The reports say what really happened: a file the registry editor hung on
// is not reported applied, a file that could not be deleted not deleted.
TEST_F(UndoPageTest, ApplyAndDeleteReportTheFilesTheyCouldNotHandle) {
  WriteUndo(L"Undo 26-12-15-01.reg", L"First");
  WriteUndo(L"Undo 26-12-15-02.reg", L"Second");
  page_->Show();
  driver_.Click(*page_->Find<ui::Label>("CheckLabel"));
  {
    // While hung stands in for the registry editor, neither ticked file counts as applied. With 0
    // done and 2 failed, the report holds only the failure text and no done count.
    const RegeditStandIn hung(test::HungRegeditPath(), 1500);
    Answer(true, L"2 undo file(s) could not be applied !");
    driver_.Click(*page_->button(2).label);
    ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet() && !page_->busy(); }, std::chrono::seconds(30)));
  }
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kKey, L"First"));
  // Once hung is out of scope, the hung editor must be gone and another thread must be able to
  // take the import lock.
  EXPECT_FALSE(test::HungRegeditRuns());
  EXPECT_TRUE(test::AnotherThreadGetsRegFileLock());

  // Open without delete sharing, the second file cannot be deleted.
  HANDLE held = CreateFileW((folder_.path() + L"\\Undo 26-12-15-02.reg").c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // One file is deleted and one is held, so the report gives the done count followed by the fixed
  // failure text. The refreshed list keeps only the held file.
  Answer(true, L"1 undo-files deleted ! Some items could not be removed.");
  driver_.Click(*page_->button(3).label);
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet() && !page_->busy(); }));
  CloseHandle(held);
  ASSERT_EQ(page_->list().Count(), 1);
  EXPECT_EQ(page_->list().Item(0), L"Undo 26-12-15-02.reg");
}

// Save as takes its file name from chooseSaveFile instead of the dialog and writes the previewed
// lines. Esc pressed in the list then closes the page.
TEST_F(UndoPageTest, SaveAsWritesTheShownTextAndEscCloses) {
  WriteUndo(L"Undo 26-12-15-01.reg", L"First");
  const std::wstring copy = folder_.path() + L"\\copy.txt";
  page_->chooseSaveFile = [copy] { return copy; };
  page_->Show();
  driver_.Click(*page_->button(1).label);
  ASSERT_TRUE(driver_.PumpUntil([&] { return FileExists(copy); }));
  const std::optional<std::vector<std::wstring>> lines = LoadTextLines(copy, 1 << 16);
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->at(3), L"\"First\"=\"\u0434\"");
  driver_.PressKey(page_->list(), VK_ESCAPE);
  ASSERT_TRUE(driver_.PumpUntil([&] { return !FormDriver::IsShowing(*page_); }));
}

}  // namespace
}  // namespace tuvora::pages
