// The two windows driven with real messages: the page fills its list once it
// is on the screen, shows each row's mark, asks before deleting, and opens
// the detail wizard, whose Back and Next wrap around.
#include <gtest/gtest.h>

#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "pages/startup/forms/startup_forms.h"
#include "pages/startup/tests/startup_fixtures.h"
#include "ui/core/application.h"
#include "ui/testing/form_driver.h"

namespace tuvora::startup {
namespace {

using test::Folder;

// Searches sub-item column 2 for an exact match and gives -1 when no row has that name.
int RowNamed(ui::ListView& list, const std::wstring& name) {
  for (int i = 0; i < list.ItemCount(); ++i) {
    if (list.SubItem(i, 2) == name) return i;
  }
  return -1;
}

// SetUp removes leftover fixture values and creates the boxes, the detail form and the page. It
// then adds three Run values: a rundll32 command, a file that exists, and one that does not.
// context_ is built from the members declared above it, and detail_ comes before page_, which
// takes it.
class StartupFormsTest : public testing::Test {
 protected:
  void SetUp() override {
    ui::Application::Instance().Initialize();
    test::RemoveFixtureEntries();
    info_.Create();
    confirm_.Create();
    detail_.Create();
    page_.Create();
    test::MakeFile(files_.path() + L"present.exe");
    test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT System", L"rundll32.exe tool.dll,Run");
    test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT Present", files_.path() + L"present.exe");
    test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT Missing", L"C:\\Nowhere\\gone.exe");
  }
  void TearDown() override { test::RemoveFixtureEntries(); }

  // Pumps until the list is filled and judged. The page is shown without a
  // modal loop: the driver's modal actions would run inside the refresh's
  // own message pump and wait for it forever.
  bool WaitForList() {
    // True only once refreshing has ended and the list holds at least one item.
    return driver_.PumpUntil([this] { return !page_.page().busy() && page_.list().ItemCount() > 0; });
  }

  Folder undo_{L"FormsUndo"};
  Folder files_{L"FormsFiles"};
  ui::EnglishTexts texts_;
  ui::InfoBox info_{texts_};
  ui::ConfirmBox confirm_{texts_};
  kit::WizardState wizard_;
  ProgramFolders folders_ = test::SystemFolders(undo_.WithoutFinalBackslash());
  RegUndoJournal journal_;
  kit::PageContext context_{texts_, info_, confirm_, wizard_, folders_, journal_, 1, 6};
  TForm2b detail_{context_};
  TForm2a page_{context_, detail_};
  ui::testing::FormDriver driver_;
};

TEST_F(StartupFormsTest, PageShowsEveryMarkAndAnsweringNoKeepsTheRow) {
  bool checked = false;
  page_.Show();
  {
    ASSERT_TRUE(WaitForList());
    ui::ListView& list = page_.list();
    EXPECT_EQ(static_cast<size_t>(list.ItemCount()), page_.page().list().size());
    const int system = RowNamed(list, L"TvT System");
    const int present = RowNamed(list, L"TvT Present");
    const int missing = RowNamed(list, L"TvT Missing");
    ASSERT_GE(system, 0);
    ASSERT_GE(present, 0);
    ASSERT_GE(missing, 0);
    // Image indexes 0, 1 and 2 are the system, existing-file and missing-file marks.
    EXPECT_EQ(list.ImageIndex(system), 0);
    EXPECT_EQ(list.ImageIndex(present), 1);
    EXPECT_EQ(list.ImageIndex(missing), 2);
    EXPECT_EQ(list.SubItem(present, 1), page_.page().userName());
    // The path column shows the path upper-cased.
    EXPECT_EQ(list.SubItem(missing, 3), L"C:\\NOWHERE\\GONE.EXE");

    driver_.ClickListItem(list, missing);
    // The handler is registered before the click that opens the box. Button 2 answers No.
    driver_.WhenModal(L"Confirmation", [&](ui::Form& box) {
      EXPECT_EQ(confirm_.message(), L"Are you sure to delete selected item from startup ?");
      driver_.Click(*static_cast<ui::ConfirmBox&>(box).button(2).a);
    });
    driver_.Click(*page_.button(2).a);
    EXPECT_TRUE(driver_.AllModalsMet());
    // Answering No leaves both the Run value and the row in place.
    EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kRunKey, L"TvT Missing"));
    EXPECT_GE(RowNamed(list, L"TvT Missing"), 0);
    checked = true;
    // Esc hides the page without setting the wizard's quit flag.
    driver_.PressKey(page_, VK_ESCAPE);
  }
  EXPECT_FALSE(page_.Visible());
  EXPECT_TRUE(checked);
  EXPECT_FALSE(wizard_.quitWizard);
}

TEST_F(StartupFormsTest, DetailWizardWrapsWithBackAndNextAndShowsTheEntry) {
  bool checked = false;
  page_.Show();
  {
    ASSERT_TRUE(WaitForList());
    const size_t rows = page_.page().list().size();
    driver_.WhenModal(L"Detail info", [&](ui::Form&) {
      ui::Label& program = *detail_.Find<ui::Label>("Label1b");
      EXPECT_EQ(program.caption(), page_.page().list().row(0).program);
      driver_.Click(*detail_.button(4).a);  // Back from the first: the last
      EXPECT_EQ(program.caption(), page_.page().list().row(rows - 1).program);
      driver_.Click(*detail_.button(6).a);  // Next from the last: the first
      EXPECT_EQ(program.caption(), page_.page().list().row(0).program);
      // Takes at most one step per row, so the search ends even if no row is "TvT Present".
      for (size_t i = 0; i < rows && detail_.wizard().view().program != L"TvT Present"; ++i) {
        driver_.Click(*detail_.button(6).a);
      }
      EXPECT_EQ(program.caption(), L"TvT Present");
      EXPECT_EQ(detail_.Find<ui::Label>("Label3b")->caption(), L"Not specified");
      // Mark2 is the mark of the existing file, so it is visible and Mark3 is hidden.
      EXPECT_TRUE(detail_.Find<ui::Picture>("Mark2")->Visible());
      EXPECT_FALSE(detail_.Find<ui::Picture>("Mark3")->Visible());
      checked = true;
      driver_.PressKey(detail_, VK_ESCAPE);  // Esc closes it like its Close button
    });
    // This click opens the "Detail info" box that the handler above waits for.
    driver_.Click(*page_.Find<ui::Label>("InfoLabel1b"));
    driver_.PressKey(page_, VK_ESCAPE);
  }
  EXPECT_TRUE(checked);
}

TEST_F(StartupFormsTest, ThePageBindsTheEngineBesideTheProgramAndItsDestructionFreesIt) {
  // The engine beside the test program, as Zarnkit4.dll lies beside Tuvora.exe.
  const std::wstring engine = ExecutableFolder() + L"Zarnkit4.dll";
  // The page is never shown here. SetUp's page_.Create() has already bound the engine beside the
  // test program.
  EXPECT_TRUE(page_.page().engine().ZarnkitLoaded());
  EXPECT_NE(page_.page().engine().ZarnkitApi(), nullptr);
  EXPECT_NE(GetModuleHandleW(engine.c_str()), nullptr);
  page_.Destroy();  // DestroyForm
  EXPECT_FALSE(page_.page().engine().ZarnkitLoaded());
  EXPECT_EQ(GetModuleHandleW(engine.c_str()), nullptr);
}

TEST_F(StartupFormsTest, CloseGlyphSetsTheQuitFlagOnlyOnYes) {
  page_.Show();
  {
    ASSERT_TRUE(WaitForList());
    driver_.WhenModal(L"Confirmation", [&](ui::Form& box) {
      EXPECT_EQ(confirm_.message(), L"Are you sure to skip other steps ?");
      // The first close is answered No, and the flag stays false.
      driver_.Click(*static_cast<ui::ConfirmBox&>(box).button(2).a);
    });
    driver_.Click(*page_.Find<ui::Picture>("CloseButton"));
    EXPECT_FALSE(wizard_.quitWizard);
    driver_.WhenModal(L"Confirmation",
                      [&](ui::Form& box) { driver_.Click(*static_cast<ui::ConfirmBox&>(box).button(1).a); });
    driver_.Click(*page_.Find<ui::Picture>("CloseButton"));
  }
  EXPECT_TRUE(wizard_.quitWizard);
  EXPECT_FALSE(page_.Visible());
}

TEST_F(StartupFormsTest, MenuAndHelpSayWhenTheFileIsNotThere) {
  page_.Show();
  {
    ASSERT_TRUE(WaitForList());
    ui::ListView& list = page_.list();
    const int missing = RowNamed(list, L"TvT Missing");
    ASSERT_GE(missing, 0);
    driver_.ClickListItem(list, missing);
    std::vector<std::wstring> told;
    // Registers a handler for the next Information box that records its text and answers with
    // button 1.
    auto expectInfo = [&] {
      driver_.WhenModal(L"Information", [&](ui::Form& box) {
        told.push_back(info_.message());
        driver_.Click(*static_cast<ui::InfoBox&>(box).button(1).a);
      });
    };
    // Each handler is registered before the action that raises its box, so told keeps the order of
    // the actions.
    expectInfo();
    driver_.ChooseContextMenuItem(list, 0);  // Open folder: C:\Nowhere is not there
    driver_.WhenModal(L"Confirmation", [&](ui::Form& box) {
      told.push_back(confirm_.message());
      driver_.Click(*static_cast<ui::ConfirmBox&>(box).button(1).a);
    });
    expectInfo();
    // After the launch is confirmed, the missing file brings the Information box.
    driver_.ChooseContextMenuItem(list, 1);  // Launch, answered Yes
    expectInfo();
    // F1 looks for the help file and reports that it is not found.
    driver_.PressKey(page_, VK_F1);
    EXPECT_TRUE(driver_.AllModalsMet());
    const std::vector<std::wstring> expected = {L"File not found !", L"Are your sure to launch software ?",
                                                L"File not found !", L"Help file not found !"};
    EXPECT_EQ(told, expected);
    driver_.PressKey(page_, VK_ESCAPE);
  }
  EXPECT_FALSE(page_.Visible());
}

// Captions as long as the longest translations ("Weitere Angaben:" is wider
// than its column): in every language the fields start right of their captions.
class LongCaptions final : public ui::Texts {
 public:
  // Adds " Angaben" to every English text, so each caption is longer than any translation.
  std::wstring Read(const wchar_t*, const wchar_t*, const wchar_t* english) const override {
    return std::wstring(english) + L" Angaben";
  }
};

TEST(StartupDetailLayoutTest, NoFieldRunsIntoItsCaptionInAnyLanguage) {
  ui::Application::Instance().Initialize();
  ui::testing::FormDriver driver;
  LongCaptions texts;
  ui::InfoBox info{texts};
  ui::ConfirmBox confirm{texts};
  kit::WizardState wizard;
  ProgramFolders folders;
  RegUndoJournal journal;
  // Builds the detail form once for each language from 1 to 6.
  for (int32_t language = 1; language <= 6; ++language) {
    SCOPED_TRACE(language);
    const kit::PageContext context{texts, info, confirm, wizard, folders, journal, language};
    TForm2b detail{context};
    detail.Create();
    for (int row = 1; row <= 5; ++row) {
      const ui::Label& caption = *detail.Find<ui::Label>("Label" + std::to_string(row) + "a");
      const ui::Label& field = *detail.Find<ui::Label>("Label" + std::to_string(row) + "b");
      // The field must start at least 8 pixels right of its caption: a caption at Left 10 with
      // Width 120 needs the field at 138 or more.
      EXPECT_GE(field.Left(), caption.Left() + caption.Width() + 8) << "row " << row;
      // The field must also end inside the form's client area.
      EXPECT_LE(field.Left() + field.Width(), detail.ClientWidth()) << "row " << row;
    }
  }
}

}  // namespace
}  // namespace tuvora::startup
