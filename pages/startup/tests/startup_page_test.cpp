// The page's and the detail wizard's handlers with a fake window host,
// against the prefix's real Run key and scratch folders.
#include "pages/startup/win32/startup_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "common/tests/test_registry.h"
#include "common/win32/files/text_file.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "pages/startup/tests/fake_page_host.h"
#include "pages/startup/tests/startup_fixtures.h"

namespace tuvora::startup {
namespace {

using test::Folder;
using FakeHost = test::FakePageHost;
using test::RowNamed;

// Finds a file beside the running test program by this process's own module path, not the working
// directory; the buffer cuts a path longer than MAX_PATH short.
std::wstring Fixture(const wchar_t* name) {
  wchar_t path[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return UpToLastBackslash(path) + name;
}

// Members are built in declaration order, so undo_, startup_, journal_, host_ and details_ exist
// before folders_, removal_ and page_ are constructed from them.
class StartupPageTest : public testing::Test {
 protected:
  void SetUp() override {
    test::RemoveFixtureEntries();
    page_.Create();
    // Set after Create. The user Startup folder becomes the scratch folder and the common one is
    // left empty, so no shortcut from outside the scratch folder shows up as a row.
    removal_.SetStartupFolders({startup_.path(), L""});
  }
  void TearDown() override { test::RemoveFixtureEntries(); }

  Folder undo_{L"PageUndo"};
  Folder startup_{L"PageStartup"};
  // undoDir is the scratch folder without its final backslash; the tests append \Tuvora.reg to it
  // themselves.
  ProgramFolders folders_ = test::SystemFolders(undo_.WithoutFinalBackslash());
  RegUndoJournal journal_;
  StartupRemoval removal_{journal_, folders_};
  FakeHost host_;
  DetailList details_;
  StartupPage page_{host_, details_, removal_, folders_, 6};
};

TEST_F(StartupPageTest, RefreshMarksEveryRowAndRefusesDeleteAndDetailsMeanwhile) {
  test::MakeFile(startup_.path() + L"present.exe");
  test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT System", L"C:\\Windows\\System32\\gone.exe");
  test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT Present", L"\"" + startup_.path() + L"present.exe\" -q");
  test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT Missing", L"C:\\Nowhere\\gone.exe");
  // The answer is yes, so any delete that slipped through during the refresh would ask first; the
  // empty asked list afterwards proves every delete was refused.
  host_.answerYes = true;
  int pumps = 0;
  // onPump runs while the refresh is under way. Delete, the detail wizard and Close must all be
  // ignored or refused there.
  host_.onPump = [this, &pumps] {
    ++pumps;
    EXPECT_TRUE(page_.busy());
    page_.DeleteSelected(0);
    page_.OpenDetailWizard();
    EXPECT_FALSE(page_.Close());
  };
  page_.Show();
  EXPECT_FALSE(page_.busy());
  EXPECT_TRUE(host_.asked.empty());
  const StartupList& list = page_.list();
  EXPECT_EQ(host_.shownRows, list.size());
  EXPECT_EQ(list.marks().size(), list.size());
  // At least two pumps per row of the refreshed list.
  EXPECT_GE(pumps, static_cast<int>(2 * list.size()));
  EXPECT_EQ(host_.marks.size(), list.size());
  // A System32 path is marked System even when the file is gone. An existing file is the user's
  // choice, and a missing file elsewhere is marked Virus.
  EXPECT_EQ(list.mark(*RowNamed(list, L"TvT System")), StartupMark::System);
  EXPECT_EQ(list.mark(*RowNamed(list, L"TvT Present")), StartupMark::UserChoice);
  EXPECT_EQ(list.mark(*RowNamed(list, L"TvT Missing")), StartupMark::Virus);
  EXPECT_EQ(list.row(*RowNamed(list, L"TvT Present")).user, page_.userName());
  EXPECT_TRUE(page_.Close());
}

TEST_F(StartupPageTest, ARefreshAsksTheSystemAboutEachDriveOnceNotForEveryRow) {
  for (int i = 0; i < 5; ++i) {
    test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT Drive " + std::to_wstring(i),
                    L"C:\\Nowhere\\gone" + std::to_wstring(i) + L".exe");
  }
  // The probe is copied and only isFixedDrive is replaced, so the other checks keep the page's own
  // behaviour. The counter shows that five rows on drive C cost one question per refresh.
  FileProbe probe = page_.probe();
  int asked = 0;
  probe.isFixedDrive = [&asked](wchar_t) {
    ++asked;
    return true;
  };
  page_.SetProbe(probe);
  page_.Show();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(page_.list().mark(*RowNamed(page_.list(), L"TvT Drive 4")), StartupMark::Virus);
  page_.Show();
  EXPECT_EQ(asked, 2) << "each refresh asks again: a drive may come or go between refreshes";
}

TEST_F(StartupPageTest, AnsweringNoChangesNothingAndYesRemovesTheRow) {
  test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT Tool", L"C:\\Apps\\tool.exe");
  // MakeFile writes x, so FileBytes can show that this old fix script survives a declined delete
  // unchanged.
  const std::wstring fixFile = folders_.undoDir + L"\\Tuvora.reg";
  test::MakeFile(fixFile);
  page_.Show();
  const std::optional<size_t> row = RowNamed(page_.list(), L"TvT Tool");
  ASSERT_TRUE(row);

  // The host answers no here, so the value, the row, the old script and the undo folder's single
  // file must all stay as they were.
  page_.DeleteSelected(row);
  EXPECT_EQ(host_.asked, std::vector<std::wstring>{L"Are you sure to delete selected item from startup ?"});
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kRunKey, L"TvT Tool"));
  EXPECT_EQ(test::FileBytes(fixFile), "x");
  EXPECT_EQ(test::FilesIn(folders_.undoDir), 1);  // no undo file either
  EXPECT_TRUE(RowNamed(page_.list(), L"TvT Tool"));

  host_.answerYes = true;
  page_.DeleteSelected(RowNamed(page_.list(), L"TvT Tool"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kRunKey, L"TvT Tool"));
  EXPECT_FALSE(RowNamed(page_.list(), L"TvT Tool"));
  // A successful delete from the page tells the user nothing.
  EXPECT_TRUE(host_.told.empty());
  // Nothing selected, or a row past the end: nothing asked.
  page_.DeleteSelected(std::nullopt);
  page_.DeleteSelected(page_.list().size());
  // Still two: neither the empty selection nor an index equal to the list's size reaches the
  // question.
  EXPECT_EQ(host_.asked.size(), 2u);
}

TEST_F(StartupPageTest, AFailedRemovalSaysSoAndKeepsTheRow) {
  const std::wstring broken = L"TvT line\r\nbreak";
  test::SetString(HKEY_CURRENT_USER, kRunKey, broken, L"C:\\Apps\\tool.exe");
  host_.answerYes = true;
  page_.Show();
  page_.DeleteSelected(RowNamed(page_.list(), broken));
  EXPECT_EQ(host_.told, std::vector<std::wstring>{kDeleteFailedText});
  EXPECT_TRUE(RowNamed(page_.list(), broken));
}

TEST_F(StartupPageTest, AStartupShortcutThatIsALinkIsNotRemovedAndThePageSaysSo) {
  Folder elsewhere{L"PageElsewhere"};
  const std::wstring real = elsewhere.path() + L"Real Tool.lnk";
  test::MakeShortcut(real, L"C:\\Apps\\tool.exe");
  const std::string realBytes = test::FileBytes(real);
  const tuvora::test::FileLink link(startup_.path() + L"TvT Linked.lnk", real);
  if (!link.made()) GTEST_SKIP() << "the system makes no file links here";
  test::MakeShortcut(startup_.path() + L"TvT Plain.lnk", L"C:\\Apps\\other.exe");
  host_.answerYes = true;
  page_.Show();

  // The linked shortcut is refused and its target keeps its bytes. The plain shortcut below must
  // still be deleted, which shows the refusal is made per entry.
  page_.DeleteSelected(RowNamed(page_.list(), L"TvT Linked.lnk"));
  EXPECT_EQ(host_.told, std::vector<std::wstring>{kDeleteFailedText});
  EXPECT_TRUE(RowNamed(page_.list(), L"TvT Linked.lnk"));
  EXPECT_TRUE(test::FileBytes(real) == realBytes) << "the shortcut it leads to is untouched";

  // An ordinary shortcut beside it still goes.
  host_.told.clear();
  page_.DeleteSelected(RowNamed(page_.list(), L"TvT Plain.lnk"));
  EXPECT_TRUE(host_.told.empty());
  EXPECT_FALSE(RowNamed(page_.list(), L"TvT Plain.lnk"));
  EXPECT_FALSE(FileExists(startup_.path() + L"TvT Plain.lnk"));
}

TEST_F(StartupPageTest, DetailWizardSearchesAndDeletesByTheExactNameAndReadsVersions) {
  // Spaces, = and & test the escaping of the search URL: they become %20, %3D and %26.
  const std::wstring name = L"TvT a=b & c";
  const std::wstring library = Fixture(L"startup_version_english.dll");
  test::SetString(HKEY_CURRENT_USER, kRunKey, name, library);
  test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT Other", L"C:\\Apps\\other.exe");
  host_.answerYes = true;
  DetailWizard wizard(host_, page_.details(), removal_, folders_);
  // onDetail runs when the page opens the wizard. The wizard is stepped with Next until it shows
  // this program; the detail count bounds the loop, so a missing entry ends it at the assertion.
  host_.onDetail = [&] {
    const DetailView* view = &wizard.Show();
    for (size_t i = 0; i < page_.details().size() && view->program != name; ++i) {
      wizard.Next();
      view = &wizard.view();
    }
    ASSERT_EQ(view->program, name);
    EXPECT_EQ(view->version.companyName, L"Fixture Makers Ltd.");
    EXPECT_EQ(view->version.comments, L"Starts with Windows");
    EXPECT_EQ(view->mark, StartupMark::UserChoice);
    wizard.AskSearch();
    EXPECT_EQ(host_.opened.back(), L"http://www.google.com/search?hl=en&q=TvT%20a%3Db%20%26%20c");
    const size_t before = page_.details().size();
    wizard.Delete();
    // The confirmation separates its lines with a bare CR. Unlike the page's own delete, a
    // successful wizard delete does tell the user.
    EXPECT_EQ(host_.asked.back(), L"Are your sure to delete software\r" + name + L"\rfrom startup list?");
    EXPECT_EQ(host_.told.back(), L"The program removed from startup list!");
    EXPECT_EQ(page_.details().size(), before - 1);
  };
  page_.Show();
  page_.OpenDetailWizard();
  // Once the wizard has closed, only the named Run value is gone, and the page list no longer has
  // its row.
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kRunKey, name));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kRunKey, L"TvT Other"));
  EXPECT_FALSE(RowNamed(page_.list(), name));
}

}  // namespace
}  // namespace tuvora::startup
