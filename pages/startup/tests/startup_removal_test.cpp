// Removing startup entries from the prefix's real keys and scratch Startup
// folders: the undo file's exact bytes, the script's exact lines, and what
// is left in the registry and the folders afterwards.
#include "pages/startup/win32/startup_removal.h"

#include <gtest/gtest.h>

#include "common/tests/test_registry.h"
#include "common/win32/files/text_file.h"
#include "common/win32/journal/undo_journal.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "pages/startup/logic/startup_list.h"
#include "pages/startup/tests/startup_fixtures.h"

namespace tuvora::startup {
namespace {

using test::FileBytes;
using test::FilesIn;
using test::Folder;
using test::Utf16File;

// The journal is the undo record, a Registry Editor 5.00 export. It is compared through Utf16File
// because the file holds UTF-16 text.
constexpr wchar_t kJournalHeader[] = L"Windows Registry Editor Version 5.00\r\n\r\n";
// The fix script is REGEDIT4 text in single-byte characters, and it is what deletes the entry.
constexpr char kScriptHeader[] = "REGEDIT4\r\n\r\n";

class StartupRemovalTest : public testing::Test {
 protected:
  void SetUp() override {
    test::RemoveFixtureEntries();
    // Both Startup folders point at scratch folders, so a folder tag in these tests is one of
    // these two paths.
    removal_.SetStartupFolders({userStartup_.path(), commonStartup_.path()});
  }
  void TearDown() override { test::RemoveFixtureEntries(); }

  // The fix script lives at undoDir plus \Tuvora.reg; the journal's path comes from journal_
  // itself.
  std::string Script() const { return FileBytes(folders_.undoDir + L"\\Tuvora.reg"); }
  std::string Journal() const { return FileBytes(journal_.filePath()); }

  Folder undo_{L"Undo"};
  Folder userStartup_{L"RemoveUser"};
  Folder commonStartup_{L"RemoveCommon"};
  const ProgramFolders folders_ = test::SystemFolders(undo_.WithoutFinalBackslash());
  RegUndoJournal journal_;
  StartupRemoval removal_{journal_, folders_};
};

TEST_F(StartupRemovalTest, RunValuesOfEachTagAreJournalledThenDeletedByTheScript) {
  struct Case {
    const wchar_t* tag;
    HKEY root;
    const wchar_t* keyPath;
    const wchar_t* keyLine;
  };
  const Case cases[] = {
      {kTagUserRun, HKEY_CURRENT_USER, kRunKey,
       L"[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]"},
      {kTagUserRunOnce, HKEY_CURRENT_USER, kRunOnceKey,
       L"[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce]"},
      {kTagMachineRun, HKEY_LOCAL_MACHINE, kRunKey,
       L"[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]"},
      {kTagMachineRunOnce, HKEY_LOCAL_MACHINE, kRunOnceKey,
       L"[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce]"},
  };
  // Each case expects only its own entry in both files, so every Remove writes the script and the
  // journal afresh rather than appending to them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    test::SetString(c.root, c.keyPath, L"TvT Tool", L"\"C:\\Apps\\tool.exe\" /min");
    test::SetString(c.root, c.keyPath, L"TvT Stays", L"C:\\Apps\\other.exe");
    // The location is passed upper-cased, yet the journal keeps Apps and /min as stored: the undo
    // data is read from the registry, not from the location argument.
    EXPECT_EQ(removal_.Remove(c.tag, L"TvT Tool", L"\"C:\\APPS\\TOOL.EXE\" /MIN"), RemovalOutcome::Removed);
    EXPECT_FALSE(RegValueExists(c.root, c.keyPath, L"TvT Tool"));
    EXPECT_TRUE(RegValueExists(c.root, c.keyPath, L"TvT Stays"));
    const std::wstring keyLine = c.keyLine;
    // In the journalled data each quote gets a backslash before it and each backslash is doubled.
    EXPECT_EQ(Journal(), Utf16File(kJournalHeader + keyLine + L"\r\n\"TvT Tool\"=\"\\\"C:\\\\Apps\\\\tool.exe\\\" /min\"\r\n\r\n"));
    // Copying wchar_t to char one unit at a time is exact only because the key lines are ASCII.
    std::string ansiKeyLine(keyLine.begin(), keyLine.end());
    // =- deletes that one value, while TvT Stays remains in the same key.
    EXPECT_EQ(Script(), kScriptHeader + ansiKeyLine + "\r\n\"TvT Tool\"=-\r\n\r\n");
  }
}

TEST_F(StartupRemovalTest, NamesWithQuotesAndBackslashesAreEscapedAndLineBreaksAreRefused) {
  // This name appears in both files with its quotes escaped and its two backslashes doubled.
  const std::wstring odd = L"TvT \"q\" \\b\\";
  test::SetString(HKEY_CURRENT_USER, kRunKey, odd, L"x.exe");
  test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT Victim", L"y.exe");
  EXPECT_EQ(removal_.Remove(kTagUserRun, odd, L"X.EXE"), RemovalOutcome::Removed);
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kRunKey, odd));
  EXPECT_EQ(Script(), std::string(kScriptHeader) +
                          "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
                          "\"TvT \\\"q\\\" \\\\b\\\\\"=-\r\n\r\n");
  EXPECT_EQ(Journal(), Utf16File(std::wstring(kJournalHeader) +
                                 L"[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
                                 L"\"TvT \\\"q\\\" \\\\b\\\\\"=\"x.exe\"\r\n\r\n"));

  // A name holding CR LF would break out of its line: refused, nothing written.
  DeleteFileW((folders_.undoDir + L"\\Tuvora.reg").c_str());
  DeleteFileW(journal_.filePath().c_str());
  // The name carries CR LF and then a key-deletion line. Written out, that line would delete the
  // whole Run key, which is why TvT Victim is checked.
  const std::wstring broken = L"TvT \r\n[-HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]";
  test::SetString(HKEY_CURRENT_USER, kRunKey, broken, L"z.exe");
  EXPECT_EQ(removal_.Remove(kTagUserRun, broken, L"Z.EXE"), RemovalOutcome::Failed);
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kRunKey, broken));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kRunKey, L"TvT Victim"));
  EXPECT_EQ(FilesIn(folders_.undoDir), 0);
}

TEST_F(StartupRemovalTest, ShortcutsAreRecordedAsRunValuesAndDeletedWithoutAScript) {
  struct Case {
    std::wstring folder;
    const wchar_t* keyLine;
  };
  // A shortcut in the user folder is journalled under HKCU's Run key and one in the common folder
  // under HKLM's, with its target as the data.
  const Case cases[] = {
      {userStartup_.path(), L"[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]"},
      {commonStartup_.path(), L"[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // An old fix script is deleted all the same, and no new one is written.
    test::MakeFile(folders_.undoDir + L"\\Tuvora.reg");
    test::MakeShortcut(c.folder + L"TvT Tool.lnk", L"C:\\Apps\\tool.exe");
    // The tag is the folder path itself, with the final backslash that path() carries.
    EXPECT_EQ(removal_.Remove(c.folder, L"TvT Tool.lnk", L"C:\\Apps\\tool.exe"), RemovalOutcome::Removed);
    EXPECT_FALSE(FileExists(c.folder + L"TvT Tool.lnk"));
    EXPECT_FALSE(FileExists(folders_.undoDir + L"\\Tuvora.reg"));
    EXPECT_EQ(Journal(), Utf16File(kJournalHeader + std::wstring(c.keyLine) +
                                   L"\r\n\"TvT Tool.lnk\"=\"C:\\\\Apps\\\\tool.exe\"\r\n\r\n"));
  }
  // The journal entry is only a record: no Run value is created in the live registry.
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kRunKey, L"TvT Tool.lnk"));
}

TEST_F(StartupRemovalTest, AShortcutThatCannotBeDeletedIsReportedAndKept) {
  const std::wstring shortcut = userStartup_.path() + L"TvT Held.lnk";
  test::MakeShortcut(shortcut, L"C:\\Apps\\held.exe");
  // Share mode 0 holds the shortcut open with no sharing, so deleting it fails while the handle
  // lives.
  HANDLE held = CreateFileW(shortcut.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(removal_.Remove(userStartup_.path(), L"TvT Held.lnk", L"C:\\Apps\\held.exe"),
            RemovalOutcome::Failed);
  CloseHandle(held);
  EXPECT_TRUE(FileExists(shortcut));
  // The undo record came first and stays.
  EXPECT_EQ(FilesIn(folders_.undoDir), 1);
}

TEST_F(StartupRemovalTest, AShortcutThatIsALinkToAnotherShortcutStaysWithWhatItLeadsTo) {
  Folder elsewhere{L"RemoveElsewhere"};
  const std::wstring real = elsewhere.path() + L"Real Tool.lnk";
  test::MakeShortcut(real, L"C:\\Apps\\tool.exe");
  const std::string realBytes = FileBytes(real);
  // An empty shortcut would make the byte comparisons below prove nothing.
  ASSERT_FALSE(realBytes.empty());
  const std::wstring shortcut = userStartup_.path() + L"TvT Linked.lnk";
  const tuvora::test::FileLink link(shortcut, real);
  if (!link.made()) GTEST_SKIP() << "the system makes no file links here";

  // A file link is refused: neither the link nor the shortcut it reads through changes.
  EXPECT_EQ(removal_.Remove(userStartup_.path(), L"TvT Linked.lnk", L"C:\\Apps\\tool.exe"),
            RemovalOutcome::Failed);
  EXPECT_TRUE(FileBytes(real) == realBytes) << "the shortcut it leads to is untouched";
  EXPECT_TRUE(FileBytes(shortcut) == realBytes) << "the link stays";
}

TEST_F(StartupRemovalTest, DisabledEntryIsExportedThenDeletedByItsSubKeyNotItsItem) {
  const std::wstring disabled = kDisabledEntriesKey;
  // TvT Sub's item names TvT Other, and TvT Other's item names TvT Sub, so a removal that went by
  // item would take the wrong key.
  test::SetString(HKEY_LOCAL_MACHINE, disabled + L"TvT Sub", L"hkey", L"HKCU");
  test::SetString(HKEY_LOCAL_MACHINE, disabled + L"TvT Sub", L"item", L"TvT Other");
  test::SetString(HKEY_LOCAL_MACHINE, disabled + L"TvT Other", L"item", L"TvT Sub");
  EXPECT_EQ(removal_.Remove(disabled, L"TvT Sub", L"C:\\X.EXE"), RemovalOutcome::Removed);
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, disabled + L"TvT Sub"));
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, disabled + L"TvT Other"));
  // [-key] deletes the whole subkey. The journal exports each of its values so that the key can be
  // rebuilt.
  EXPECT_EQ(Script(), std::string(kScriptHeader) +
                          "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\startupreg\\TvT Sub]"
                          "\r\n\r\n");
  EXPECT_EQ(Journal(),
            Utf16File(std::wstring(kJournalHeader) +
                      L"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\startupreg\\TvT Sub]\r\n"
                      L"\"hkey\"=\"HKCU\"\r\n\"item\"=\"TvT Other\"\r\n\r\n"));
}

TEST_F(StartupRemovalTest, AnEntryAlreadyGoneOrAnUnknownTagWritesNothing) {
  test::MakeFile(folders_.undoDir + L"\\Tuvora.reg");
  // A Run value that is already gone still counts as Removed, the unknown tag HKCU9 gives
  // NothingToDo, and a missing shortcut gives Removed. None of them writes a journal or deletes
  // the old script, unlike a real shortcut removal.
  EXPECT_EQ(removal_.Remove(kTagUserRun, L"TvT Never", L""), RemovalOutcome::Removed);
  EXPECT_EQ(removal_.Remove(L"HKCU9", L"TvT Never", L""), RemovalOutcome::NothingToDo);
  EXPECT_EQ(removal_.Remove(userStartup_.path(), L"TvT None.lnk", L""), RemovalOutcome::Removed);
  EXPECT_EQ(FilesIn(folders_.undoDir), 1);
  EXPECT_TRUE(FileExists(folders_.undoDir + L"\\Tuvora.reg"));
}

}  // namespace
}  // namespace tuvora::startup
