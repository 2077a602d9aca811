// The seven sources read from the prefix's registry and folders, at Windows
// 6.1 (a fresh prefix) and at 5.2 (Wine's per-program version setting).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/path_text.h"
#include "common/win32/files/text_file.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "pages/startup/logic/startup_list.h"
#include "pages/startup/tests/startup_fixtures.h"
#include "pages/startup/win32/startup_sources.h"

namespace tuvora::startup {
namespace {

using test::Folder;
using test::SavedValue;

// Shell Folders holds the resolved paths. The tests write Startup under HKCU and Common Startup
// under HKLM.
constexpr wchar_t kShellFolders[] = L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Wine's shell writes the Shell Folders values again from these (after a
// shortcut is saved, for one): both point at the fixture folders.
constexpr wchar_t kUserShellFolders[] =
    L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
// A Version value of winxp64 here makes Wine report version 5 to the dump program alone. TearDown
// deletes the key so that the next run sees 6 again.
constexpr wchar_t kDumpVersionKey[] = L"\\Software\\Wine\\AppDefaults\\startup_rows_dump.exe";

// The folder of the running test program, where startup_rows_dump.exe is expected to sit.
std::wstring OwnFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return UpToLastBackslash(path);
}

// Runs the dump program and answers its lines (the version and the Startup
// folders first), keeping only the fixture rows.
std::vector<std::wstring> DumpRows(const std::wstring& outputFolder) {
  const std::wstring output = outputFolder + L"rows.txt";
  // Kept in a mutable string because CreateProcessW may write into its command line buffer.
  std::wstring commandLine = L"\"" + OwnFolder() + L"startup_rows_dump.exe\" \"" + output + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    ADD_FAILURE() << "startup_rows_dump.exe did not start";
    return {};
  }
  // Waits up to 60 seconds. exitCode starts at 1, so a failed GetExitCodeProcess still fails the
  // check.
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(exitCode, 0u);
  std::vector<std::wstring> rows;
  // A missing or unreadable output file gives no lines, and the comparison then fails because the
  // version line is absent.
  for (const std::wstring& line : LoadTextLines(output, 1 << 20).value_or(std::vector<std::wstring>())) {
    // The name is the last |-separated field, and only its first three characters are matched
    // against test::kFixturePrefix, so rows from the prefix's own entries are dropped.
    const size_t nameStart = line.find_last_of(L'|');
    if (line.rfind(L"version=", 0) == 0 || line.rfind(L"folders=", 0) == 0 ||
        (nameStart != std::wstring::npos && line.compare(nameStart + 1, 3, test::kFixturePrefix) == 0)) {
      rows.push_back(line);
    }
  }
  // Removed after reading, so a dump that fails to write cannot be judged by the previous run's
  // lines.
  DeleteFileW(output.c_str());
  return rows;
}

class StartupSourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    test::RemoveFixtureEntries();
    // Points both Startup folders at scratch folders before any test writes shortcuts.
    PointStartupFolders(userStartup_.path(), commonStartup_.path());
  }
  static void PointStartupFolders(const std::wstring& user, const std::wstring& common) {
    // Both keys get the same paths because Wine's shell may rewrite Shell Folders from User Shell
    // Folders.
    for (const wchar_t* key : {kShellFolders, kUserShellFolders}) {
      test::SetString(HKEY_CURRENT_USER, key, L"Startup", user);
      test::SetString(HKEY_LOCAL_MACHINE, key, L"Common Startup", common);
    }
  }
  void TearDown() override {
    test::RemoveFixtureEntries();
    RegDeleteTreeW(HKEY_CURRENT_USER, RegApiPath(kDumpVersionKey).c_str());
  }

  // These five values lie outside the fixture prefix and the tests overwrite them, so each is held
  // in a SavedValue.
  SavedValue userStartupValue_{HKEY_CURRENT_USER, kShellFolders, L"Startup"};
  SavedValue commonStartupValue_{HKEY_LOCAL_MACHINE, kShellFolders, L"Common Startup"};
  SavedValue userStartupSource_{HKEY_CURRENT_USER, kUserShellFolders, L"Startup"};
  SavedValue commonStartupSource_{HKEY_LOCAL_MACHINE, kUserShellFolders, L"Common Startup"};
  SavedValue runDefault_{HKEY_CURRENT_USER, kRunKey, L""};
  Folder userStartup_{L"UserStartup"};
  Folder commonStartup_{L"CommonStartup"};
  Folder output_{L"Dump"};
};

TEST_F(StartupSourcesTest, ReadsEverySourceInOrderWithItsTagAndDisabledEntriesOnlyOnWindows6) {
  // runDefault_ covers this unnamed value, which is set only to show that it yields no row.
  test::SetString(HKEY_CURRENT_USER, kRunKey, L"", L"C:\\default.exe");  // the default value gives no row
  test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT1 User Run", L"\"C:\\Apps\\one.exe\" /min");
  test::SetString(HKEY_CURRENT_USER, kRunOnceKey, L"TvT2 User Once", L"rundll32.exe x.dll,Start");
  test::SetString(HKEY_LOCAL_MACHINE, kRunKey, L"TvT3 Machine Run", L"C:\\Missing\\gone.exe");
  test::SetString(HKEY_LOCAL_MACHINE, kRunOnceKey, L"TvT4 Machine Once", L"notepad.exe");
  test::MakeShortcut(userStartup_.path() + L"TvT5 User.lnk", L"C:\\Apps\\Five.exe");
  test::MakeFile(userStartup_.path() + L"TvT6 Broken.lnk");      // does not load: empty location
  test::MakeFile(userStartup_.path() + L"TvT7 Other.txt");       // not a shortcut
  CreateDirectoryW((userStartup_.path() + L"TvT8 Folder.lnk").c_str(), nullptr);  // a folder
  test::MakeShortcut(commonStartup_.path() + L"TvT9 Common.lnk", L"C:\\Apps\\Nine.exe");
  const std::wstring disabled = kDisabledEntriesKey;
  test::SetString(HKEY_LOCAL_MACHINE, disabled + L"TvTA Sub", L"hkey", L"HKLM");
  test::SetString(HKEY_LOCAL_MACHINE, disabled + L"TvTA Sub", L"item", L"Item a");
  test::SetString(HKEY_LOCAL_MACHINE, disabled + L"TvTA Sub", L"command", L"c:\\a.exe -x");
  test::SetString(HKEY_LOCAL_MACHINE, disabled + L"TvTB Bare", L"other", L"");  // no values of its own

  const std::wstring user = GetCurrentUser();
  ASSERT_FALSE(user.empty());
  const std::wstring userDir = UpperAsciiLetters(userStartup_.path());
  const std::wstring commonDir = UpperAsciiLetters(commonStartup_.path());
  // Rows expected at both versions, in source order: HKCU Run and RunOnce, HKLM Run and RunOnce,
  // then the user and common shortcuts. Registry locations are upper-cased and shortcut targets
  // keep their case. The broken shortcut still gives a row with an empty location, while the text
  // file and the folder give none.
  const std::vector<std::wstring> common = {
      user + L"|TvT1 User Run|\"C:\\APPS\\ONE.EXE\" /MIN|HKCU1|TvT1 User Run",
      user + L"|TvT2 User Once|RUNDLL32.EXE X.DLL,START|HKCU2|TvT2 User Once",
      L"All users|TvT3 Machine Run|C:\\MISSING\\GONE.EXE|HKLM1|TvT3 Machine Run",
      L"All users|TvT4 Machine Once|NOTEPAD.EXE|HKLM2|TvT4 Machine Once",
      user + L"|TvT5 User.lnk|C:\\Apps\\Five.exe|" + userDir + L"|TvT5 User.lnk",
      user + L"|TvT6 Broken.lnk||" + userDir + L"|TvT6 Broken.lnk",
      L"All users|TvT9 Common.lnk|C:\\Apps\\Nine.exe|" + commonDir + L"|TvT9 Common.lnk",
  };
  const std::wstring folders = L"folders=" + userDir + L"|" + commonDir;
  std::vector<std::wstring> windows6 = {L"version=6", folders};
  windows6.insert(windows6.end(), common.begin(), common.end());
  // Version 6 adds the disabled entries. TvTA Sub, whose hkey is HKLM, is listed for All users
  // with its item and command upper-cased. TvTB Bare has no such values and falls to the current
  // user with an empty program and location.
  windows6.push_back(L"All users|ITEM A|C:\\A.EXE -X|" + disabled + L"|TvTA Sub");
  windows6.push_back(user + L"|||" + disabled + L"|TvTB Bare");
  EXPECT_EQ(DumpRows(output_.path()), windows6);

  // Only the dump program's Windows version changes; the same seven rows come back without the
  // disabled entries.
  test::SetString(HKEY_CURRENT_USER, kDumpVersionKey, L"Version", L"winxp64");
  std::vector<std::wstring> windows5 = {L"version=5", folders};
  windows5.insert(windows5.end(), common.begin(), common.end());
  EXPECT_EQ(DumpRows(output_.path()), windows5);
}

TEST_F(StartupSourcesTest, EmptyOrRelativeStartupFolderValuesGiveNoFolderAndNoRows) {
  test::MakeShortcut(userStartup_.path() + L"TvT1 User.lnk", L"C:\\Apps\\One.exe");
  // An empty value, a bare backslash and a relative name are each rejected and leave both folders
  // empty. The dump then shows folders=| and no rows, even though a shortcut sits in the scratch
  // folder.
  for (const wchar_t* value : {L"", L"\\", L"Startup"}) {
    PointStartupFolders(value, value);
    const StartupFolders folders = InitStartupFolders();
    EXPECT_EQ(folders.user, L"") << value;
    EXPECT_EQ(folders.common, L"") << value;
    EXPECT_EQ(DumpRows(output_.path()), (std::vector<std::wstring>{L"version=6", L"folders=|"})) << value;
  }
  PointStartupFolders(userStartup_.path(), commonStartup_.path());
  // Pointing back at the scratch folders restores the user folder, upper-cased as the reader
  // stores it.
  EXPECT_EQ(InitStartupFolders().user, UpperAsciiLetters(userStartup_.path()));
}

}  // namespace
}  // namespace tuvora::startup
