// The fix script's file and its import by the real registry editor.
#include "common/win32/journal/fix_script.h"

#include <gtest/gtest.h>

#include "common/tests/test_registry.h"
#include "common/win32/files/text_file.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "common/win32/registry/regedit.h"

namespace tuvora {
namespace {

using test::ScratchFolder;
using test::ScratchKey;

// Three deletions and one block are scripted, and three refused calls are tried. The saved bytes
// must then match a hand-built REGEDIT4 file: CRLF endings, a blank line after each block, and
// backslashes and quotes escaped by a backslash. A deleted value is written as "=-", the default
// value as "@", and a deleted key as "[-...]".
TEST(FixScript, SavesAnsiLinesWithCrLfAndRefusesWhatTheCodePageCannotCarry) {
  ScratchFolder folder(L"FixBytes");
  FixScript script;
  EXPECT_FALSE(script.HasChanges());
  // The key's leading and trailing backslashes do not reach the file: its key line reads
  // "[HKEY_CURRENT_USER\Software\TuvoraTest\Fix]".
  const std::wstring key = L"\\Software\\TuvoraTest\\Fix\\";
  ASSERT_TRUE(script.DeleteValue(RegRoot::CurrentUser, key, L"C:\\Old\\caf\u00e9.exe"));
  ASSERT_TRUE(script.Add(RegBlock(RegRoot::LocalMachine, L"SOFTWARE\\Shared")
                             .DeleteValue(L"x")
                             .SetDword(L"C:\\New\\x.dll", 1)
                             .SetString(L"", L"\"C:\\P\\a.exe\" %1")));
  ASSERT_TRUE(script.DeleteKey(RegRoot::ClassesRoot, L"\\CLSID\\{1}\\InprocServer32"));
  // The line count is taken here so the refused calls below can be shown to add nothing, not even
  // a key line.
  const size_t lines = script.lines().size();
  EXPECT_FALSE(script.DeleteValue(RegRoot::CurrentUser, key, L"\u4e00"));    // not in the code page
  EXPECT_FALSE(script.DeleteKey(RegRoot::CurrentUser, L"\\"));               // a whole root
  EXPECT_FALSE(script.DeleteKey(RegRoot::CurrentUser, L"\\Software\\a]b"));  // breaks the key line
  EXPECT_EQ(script.lines().size(), lines);

  const std::wstring path = FixFilePath(folder.path());
  ASSERT_TRUE(script.Save(path));
  // The é goes through EncodeAnsiExact, so the expected bytes follow the machine's ANSI code page
  // rather than a fixed byte.
  const std::string expected =
      "REGEDIT4\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\TuvoraTest\\Fix]\r\n"
      "\"C:\\\\Old\\\\caf" +
      EncodeAnsiExact(L"\u00e9").value() +
      ".exe\"=-\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Shared]\r\n"
      "\"x\"=-\r\n"
      "\"C:\\\\New\\\\x.dll\"=dword:00000001\r\n"
      "@=\"\\\"C:\\\\P\\\\a.exe\\\" %1\"\r\n\r\n"
      "[-HKEY_CLASSES_ROOT\\CLSID\\{1}\\InprocServer32]\r\n\r\n";
  // One read of at most 4096 bytes covers this whole script, so the comparison also checks the
  // header, every separator and the final blank line.
  EXPECT_EQ(ReadFileBytes(path, 4096), expected);
  // CanScriptItem gives the same verdict as DeleteValue did: a character outside the code page is
  // refused, and é is accepted.
  EXPECT_FALSE(CanScriptItem(key, L"\u4e00"));
  EXPECT_TRUE(CanScriptItem(key, L"caf\u00e9"));
}

// The fix file's path is made a link to a file in another folder. Deleting, saving and importing
// must then leave both the link and the file it leads to unchanged.
TEST(FixScript, AFixFileThatIsALinkIsNeitherDeletedNorWrittenThroughAndNothingIsImported) {
  ScratchFolder folder(L"FixLink");
  ScratchFolder elsewhere(L"FixLinkTarget");
  const std::wstring precious = elsewhere.path() + L"\\precious.txt";
  ASSERT_EQ(WriteFileBytes(precious, "keep me", WriteMode::Replace), static_cast<DWORD>(ERROR_SUCCESS));
  const std::wstring fixFile = FixFilePath(folder.path());
  const test::FileLink link(fixFile, precious);
  if (!link.made()) GTEST_SKIP() << "the system makes no file links here";
  // The checks at the end show that this delete removed neither the link nor its target.
  DeleteFixFile(folder.path());
  FixScript script;
  ASSERT_TRUE(script.DeleteValue(RegRoot::CurrentUser, L"\\Software\\TuvoraTest\\FixLink", L"x"));
  EXPECT_FALSE(script.Save(fixFile));
  // SaveAndImport writes to the same fix file path (the import test below finds the file there
  // afterwards), so it meets the link too and imports nothing.
  EXPECT_FALSE(script.SaveAndImport(test::FoldersWithUndo(folder.path())));
  EXPECT_EQ(ReadFileBytes(precious, 100).value_or("(gone)"), "keep me");
  EXPECT_EQ(ReadFileBytes(fixFile, 100).value_or("(gone)"), "keep me") << "the link stays";

  // An ordinary old script is replaced.
  const std::wstring plain = folder.path() + L"\\plain.reg";
  ASSERT_EQ(WriteFileBytes(plain, "old", WriteMode::Replace), static_cast<DWORD>(ERROR_SUCCESS));
  // Unlike the link, an ordinary existing file is overwritten, and its first eight bytes become
  // the header.
  EXPECT_TRUE(script.Save(plain));
  EXPECT_EQ(ReadFileBytes(plain, 4096).value_or("").substr(0, 8), "REGEDIT4");
}

// Some values and keys are set up first. After the import, every one of them is checked: the
// changed values, those the script leaves alone and those it removes.
TEST(FixScript, ImportChangesExactlyWhatItsLinesSay) {
  ScratchKey key(L"FixImport");
  ScratchFolder folder(L"FixImport");
  key.SetString(L"", L"Gone", L"x");
  key.SetString(L"", L"Stays", L"y");
  key.SetString(L"", L"", L"old default");
  key.SetDword(L"\\Doomed\\Child", L"v", 1);
  key.SetString(L"\\NoDefault", L"", L"default");
  key.SetString(L"\\NoDefault", L"other", L"stays");
  // This text holds backslashes, a pair of quotes and é, all of which the file must escape or
  // encode. It becomes a dword's name, a string's data and the default value's data.
  const std::wstring tricky = L"C:\\Dir\\\"q\"\\caf\u00e9\\";

  FixScript script;
  // A script holding only its header is not imported, and no fix file is written for it.
  EXPECT_FALSE(script.SaveAndImport(test::FoldersWithUndo(folder.path())));  // only the header: nothing to import
  EXPECT_FALSE(FileExists(FixFilePath(folder.path())));
  ASSERT_TRUE(script.Add(RegBlock(RegRoot::CurrentUser, key.path() + L"\\")
                             .DeleteValue(L"Gone")
                             .SetDword(tricky, 1)
                             .SetString(L"Text", tricky)
                             .SetString(L"", tricky)));
  ASSERT_TRUE(script.DeleteKey(RegRoot::CurrentUser, key.path() + L"\\Doomed"));
  // An empty name means the key's default value; only that value goes, and "other" in the same key
  // is kept.
  ASSERT_TRUE(script.DeleteValue(RegRoot::CurrentUser, key.path() + L"\\NoDefault", L""));
  ASSERT_TRUE(script.SaveAndImport(test::FoldersWithUndo(folder.path())));

  const HKEY user = HKEY_CURRENT_USER;
  EXPECT_FALSE(RegValueExists(user, key.path(), L"Gone"));
  EXPECT_TRUE(RegValueExists(user, key.path(), L"Stays"));
  EXPECT_EQ(RegReadInt(user, key.path(), tricky), 1);
  const std::optional<RegRawValue> text = RegReadRaw(user, key.path(), L"Text", 4096);
  ASSERT_TRUE(text);
  // The raw read compares the stored wide string exactly.
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(text->data.data())), tricky);
  // The default was given the same text as "Text", yet RegReadStr returns it with its ASCII
  // letters upper-cased and é as it was.
  EXPECT_EQ(RegReadStr(user, key.path(), L""), L"C:\\DIR\\\"Q\"\\CAF\u00e9\\");
  EXPECT_FALSE(RegKeyExists(user, key.path() + L"\\Doomed"));
  EXPECT_FALSE(RegValueExists(user, key.path() + L"\\NoDefault", L""));
  EXPECT_TRUE(RegValueExists(user, key.path() + L"\\NoDefault", L"other"));
  EXPECT_TRUE(FileExists(FixFilePath(folder.path())));
}

// The registry editor is replaced by one that hangs. SaveAndImport must then give up, end that
// editor, release the reg file lock and change no value, while the pump passed in is called during
// the wait.
TEST(FixScript, AnImportTheEditorHangsOnEndsAtItsBoundAsAFailureAndLetsTheLockGo) {
  ScratchKey key(L"FixHung");
  ScratchFolder folder(L"FixHung");
  FixScript script;
  ASSERT_TRUE(script.SetDword(RegRoot::CurrentUser, key.path(), L"Never", 1));
  const RegeditStandIn hung(test::HungRegeditPath(), 1500);
  // The messages that arrive during the wait (a timer's) are handled then,
  // while the editor runs, not after it.
  bool pumpedWhileItRan = false;
  const auto pump = [&pumpedWhileItRan] {
    MSG message;
    // The loop drains every waiting message, the timer's included, so each call starts with an
    // empty queue.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    // The flag records whether a pump call came while the hung editor was still running. Only a
    // call made during the wait can set it.
    pumpedWhileItRan = pumpedWhileItRan || test::HungRegeditRuns();
  };
  // A thread timer firing every 100 ms makes sure messages arrive while SaveAndImport is waiting.
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, nullptr);
  EXPECT_FALSE(script.SaveAndImport(test::FoldersWithUndo(folder.path()), pump));
  KillTimer(nullptr, timer);
  EXPECT_TRUE(pumpedWhileItRan);
  EXPECT_FALSE(test::HungRegeditRuns()) << "the hung editor was ended";
  // Another thread can take the reg file lock, which shows the failed import did not keep it.
  EXPECT_TRUE(test::AnotherThreadGetsRegFileLock());
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key.path(), L"Never"));
  // The undo manager's import waits the same way.
  EXPECT_FALSE(ImportRegFile(test::SystemWindowsFolder(), FixFilePath(folder.path())));
  EXPECT_FALSE(test::HungRegeditRuns());
}

}  // namespace
}  // namespace tuvora
