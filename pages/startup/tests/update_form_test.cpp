// The progress window TForm2d with real messages, and the page's Update
// button running the online update in it against the FTP test server.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/language_files.h"
#include "common/tests/ftp_test_server.h"
#include "common/tests/test_paths.h"
#include "common/win32/files/text_file.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "pages/startup/forms/startup_forms.h"
#include "pages/startup/tests/fake_page_host.h"
#include "pages/startup/tests/startup_fixtures.h"
#include "plugins/kernel/tests/samples.h"
#include "ui/core/application.h"
#include "ui/testing/form_driver.h"

namespace tuvora::startup {
namespace {

// Every form shares one page context. The page's Update button runs in progress_. The folders
// point at a scratch tree with empty Update and Base folders. The Update value is removed before
// and after each test, so a test sees only what its own run wrote.
class UpdateFormTest : public testing::Test {
 protected:
  void SetUp() override {
    // The application is initialized before any form is created.
    ui::Application::Instance().Initialize();
    test::RemoveFixtureEntries();
    info_.Create();
    confirm_.Create();
    detail_.Create();
    page_.Create();
    progress_.Create();
    page_.SetUpdateWindow(&progress_);
    // Only the program, update and base folders are redirected. The rest of folders_ stays as
    // SystemFolders gave it.
    const std::wstring root = tuvora::test::ScratchDir(L"updateform");
    folders_.appDir = root;
    folders_.updateDir = root + L"Update\\";
    folders_.baseDir = root + L"Base\\";
    CreateDirectoryW(folders_.updateDir.c_str(), nullptr);
    CreateDirectoryW(folders_.baseDir.c_str(), nullptr);
    RegDeleteValue(HKEY_CURRENT_USER, kSettingsKey, L"Update");
  }
  void TearDown() override { RegDeleteValue(HKEY_CURRENT_USER, kSettingsKey, L"Update"); }

  // The page shown and its Update button clicked, as a user does: what the information box said.
  std::wstring ClickUpdate() {
    page_.Show();
    // A click while the page is still busy building its list starts no update, so the test waits
    // for it to finish.
    EXPECT_TRUE(driver_.PumpUntil([this] { return !page_.page().busy(); }));
    std::wstring told;
    // The handler is registered before the click, because the information box opens while the
    // click is being handled. AllModalsMet then confirms that it did open.
    driver_.WhenModal(L"Information", [&](ui::Form& box) {
      told = info_.message();
      driver_.Click(*static_cast<ui::InfoBox&>(box).button(1).a);
    });
    driver_.Click(*page_.button(1).a);
    EXPECT_TRUE(driver_.AllModalsMet());
    return told;
  }

  // Members are built in declaration order. context_ refers to the six members above it, and the
  // forms refer to context_ and detail_, so this order must be kept.
  ui::EnglishTexts texts_;
  ui::InfoBox info_{texts_};
  ui::ConfirmBox confirm_{texts_};
  kit::WizardState wizard_;
  ProgramFolders folders_ = test::SystemFolders();
  RegUndoJournal journal_;
  kit::PageContext context_{texts_, info_, confirm_, wizard_, folders_, journal_, 1};
  TForm2b detail_{context_};
  TForm2a page_{context_, detail_};
  TForm2d progress_{context_};
  ui::testing::FormDriver driver_;
};

// The top band of the window acts as its title bar. A hit test at y 20 reports HTCAPTION, while y
// 40 already reports HTCLIENT. Hit tests are made only after Show.
TEST_F(UpdateFormTest, WindowLayoutTextsAndDragBand) {
  EXPECT_EQ(progress_.ClientWidth(), 330);
  EXPECT_EQ(progress_.ClientHeight(), 170);
  wchar_t caption[32] = {};
  GetWindowTextW(progress_.handle(), caption, 32);
  EXPECT_STREQ(caption, L" Update");
  EXPECT_EQ(progress_.Find<ui::Label>("ActionLabel")->caption(), L"Update");
  EXPECT_EQ(progress_.Find<ui::Label>("InfoLabel1")->caption(), L"Connect to ftp.brivanelabs.com");
  EXPECT_EQ(progress_.button(1).label->caption(), L"Stop");
  EXPECT_EQ(progress_.gauge().Left(), 40);
  EXPECT_EQ(progress_.gauge().Top(), 96);
  progress_.Show();
  EXPECT_EQ(ui::testing::FormDriver::HitTest(progress_, 100, 20), HTCAPTION);
  EXPECT_EQ(ui::testing::FormDriver::HitTest(progress_, 100, 40), HTCLIENT);
}

// The window is hidden but keeps its handle, so it can be shown again. A hidden progress window is
// how a running update learns that it was stopped.
TEST_F(UpdateFormTest, StopAndEscOnlyHideTheWindow) {
  progress_.Show();
  driver_.PressKey(progress_, VK_ESCAPE);
  EXPECT_FALSE(progress_.Visible());
  EXPECT_NE(progress_.handle(), nullptr);
  progress_.Show();
  driver_.Click(*progress_.button(1).a);
  EXPECT_FALSE(progress_.Visible());
}

// A full run with the test server's "plain" login. SetServer alone changes the first label to the
// new host. The library is refused and removed from the update folder, while the base and the base
// list arrive. The Update flag is written as set.
TEST_F(UpdateFormTest, TheUpdateButtonFetchesAndWritesUpdate) {
  ASSERT_NE(tuvora::ftp_test::FtpServerPort(), 0) << "the FTP test server is not running";
  UpdateServer server;
  server.host = "127.0.0.1";
  server.user = tuvora::ftp_test::FtpUser("plain");
  server.port = tuvora::ftp_test::FtpServerPort();
  progress_.SetServer(server);
  EXPECT_EQ(progress_.Find<ui::Label>("InfoLabel1")->caption(), L"Connect to 127.0.0.1");
  page_.Show();
  ASSERT_TRUE(driver_.PumpUntil([this] { return !page_.page().busy(); }));
  std::wstring told;
  bool progressShown = false;
  driver_.WhenModal(L"Information", [&](ui::Form& box) {
    told = info_.message();
    // The progress window is already hidden when the information box opens, but the gauge still
    // holds its last value.
    progressShown = progress_.gauge().progress() == 100;  // left at the last file's end
    driver_.Click(*static_cast<ui::InfoBox&>(box).button(1).a);
  });
  driver_.Click(*page_.button(1).a);
  EXPECT_TRUE(driver_.AllModalsMet());
  // No signer trusted (as in a build without pins): the library is named, never left to wait.
  EXPECT_EQ(told, L"Update completed!\rThese files were refused and not put in place: kernel.dll");
  EXPECT_EQ(GetFileAttributesW((folders_.updateDir + L"kernel.dll").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(progressShown);
  EXPECT_FALSE(progress_.Visible());
  EXPECT_TRUE(RegReadBool(HKEY_CURRENT_USER, kSettingsKey, L"Update"));
  EXPECT_NE(GetFileAttributesW((folders_.updateDir + L"main.AVB").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW((folders_.appDir + L"zarn.set").c_str()), INVALID_FILE_ATTRIBUTES);
  driver_.PressKey(page_, VK_ESCAPE);
}

// Registry values keep their letter case. SavedValue puts the old values back when the test ends.
TEST_F(UpdateFormTest, TheServerSettingsAreReadWithTheirLetterCaseAndALoginWithCapitalsGetsIn) {
  ASSERT_NE(tuvora::ftp_test::FtpServerPort(), 0) << "the FTP test server is not running";
  const test::SavedValue host(HKEY_CURRENT_USER, kSettingsKey, L"UpdateHost");
  const test::SavedValue user(HKEY_CURRENT_USER, kSettingsKey, L"UpdateUser");
  RegWriteStr(HKEY_CURRENT_USER, kSettingsKey, L"UpdateHost", L"Ftp.Example.Net");
  RegWriteStr(HKEY_CURRENT_USER, kSettingsKey, L"UpdateUser", L"update@Mixed.test");
  TForm2d fromSettings(context_);
  EXPECT_EQ(fromSettings.server().host, "Ftp.Example.Net");
  EXPECT_EQ(fromSettings.server().user, "update@Mixed.test");

  // That login, on the test server's port, through the page's Update button.
  RegWriteStr(HKEY_CURRENT_USER, kSettingsKey, L"UpdateHost", L"127.0.0.1");
  // A window built after the host was rewritten. It keeps the mixed-case login from the registry
  // and takes the test server's port.
  TForm2d window(context_);
  window.Create();
  UpdateServer server = window.server();
  server.port = tuvora::ftp_test::FtpServerPort();
  window.SetServer(server);
  page_.SetUpdateWindow(&window);
  const std::wstring told = ClickUpdate();
  EXPECT_EQ(told, L"Update completed!");
  EXPECT_NE(GetFileAttributesW((folders_.updateDir + L"readme.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  driver_.PressKey(page_, VK_ESCAPE);
  // window is destroyed when the test returns, so the page is pointed back at the fixture's window
  // first.
  page_.SetUpdateWindow(&progress_);
}

// The "hostile" login serves replacement bases and a base list that fail the signature check. The
// names come in manifest order, with zarn.set last because the base list is fetched after the
// listed files. The signed list stays byte for byte, and a fresh page still marks the test file as
// a virus.
TEST_F(UpdateFormTest, AHostileServerCannotSwitchOffTheVirusVerdict) {
  ASSERT_NE(tuvora::ftp_test::FtpServerPort(), 0) << "the FTP test server is not running";
  // A fresh install's signed base list and base in the program folder, and
  // the standard anti-virus test file started by a Run value.
  const std::wstring built = tuvora::test::ExeDir() + L"default-base\\";
  ASSERT_TRUE(CopyFileW((built + L"zarn.set").c_str(), (folders_.appDir + L"zarn.set").c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((built + L"Base\\zarn-default.AVB").c_str(), (folders_.baseDir + L"zarn-default.AVB").c_str(),
                        FALSE));
  const std::string signedList = tuvora::test::ReadAll(folders_.appDir + L"zarn.set");
  const std::wstring eicar = folders_.appDir + L"eicar-test.com";
  // CreateNew writes the anti-virus test file into the fresh scratch folder.
  ASSERT_EQ(WriteFileBytes(eicar, zarnkit::kernel::samples::AntivirusTestFile(), WriteMode::CreateNew),
            static_cast<DWORD>(ERROR_SUCCESS));
  test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT eicar", eicar);

  UpdateServer server;
  server.host = "127.0.0.1";
  server.user = tuvora::ftp_test::FtpUser("hostile");
  server.port = tuvora::ftp_test::FtpServerPort();
  progress_.SetServer(server);
  const std::wstring told = ClickUpdate();
  EXPECT_EQ(told, L"Update completed!\rThese files were refused and not put in place: "
                  L"zarn-default.AVB, endless.AVB, zarn.set");
  EXPECT_EQ(tuvora::test::ReadAll(folders_.appDir + L"zarn.set"), signedList);
  EXPECT_EQ(GetFileAttributesW((folders_.updateDir + L"zarn-default.AVB").c_str()), INVALID_FILE_ATTRIBUTES);
  driver_.PressKey(page_, VK_ESCAPE);

  // The next start's page binds the engine to the list in place: the test file is still a virus.
  TForm2a next(context_, detail_);
  next.Create();
  next.Show();
  // The wait lasts until the rebuilt list is idle and contains the Run entry, since the row can
  // appear only after the scan.
  ASSERT_TRUE(driver_.PumpUntil(
      [&] { return !next.page().busy() && test::RowNamed(next.page().list(), L"TvT eicar").has_value(); }));
  const std::optional<size_t> row = test::RowNamed(next.page().list(), L"TvT eicar");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(next.page().list().mark(*row), StartupMark::Virus);
  driver_.PressKey(next, VK_ESCAPE);
  // Removes the Run value this test added.
  test::RemoveFixtureEntries();
}

}  // namespace
}  // namespace tuvora::startup
