// The undo journal against the real registry and the real registry editor
// of the test prefix.
#include "common/win32/journal/undo_journal.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/limits.h"
#include "common/tests/test_registry.h"
#include "common/win32/files/text_file.h"
#include "common/win32/journal/fix_script.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "common/win32/registry/regedit.h"

namespace tuvora {
namespace {

using test::ScratchFolder;
using test::ScratchKey;

// UTF-16LE bytes of a text whose lines end in CR LF, with the byte-order mark.
std::string Utf16File(const std::wstring& text) {
  // The two bytes FF FE come first; then each UTF-16 unit goes low byte first, so L'A' (0x0041)
  // becomes 41 00 and CR LF becomes 0D 00 0A 00.
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// No set-up is shared: each test makes its own ScratchKey and ScratchFolder, which clear
// themselves before and after.
class UndoJournalTest : public testing::Test {};

TEST_F(UndoJournalTest, SavedFileHoldsExactlyTheBomHeaderAndOneBlockPerValue) {
  ScratchKey key(L"JournalBytes");
  key.SetString(L"", L"Path", L"C:\\a\\\"b");
  key.SetString(L"", L"", L"Default");
  key.SetDword(L"", L"Small", 26);
  key.SetDword(L"", L"All", 0xFFFFFFFF);
  const unsigned char bytes[] = {1, 171, 0};
  key.Set(L"", L"Bin", REG_BINARY, bytes, sizeof bytes);
  const wchar_t multi[] = L"x\0y\0";
  key.Set(L"", L"Multi", REG_MULTI_SZ, multi, sizeof multi);
  key.SetString(L"", L"Exp", L"%A%", REG_EXPAND_SZ);
  ScratchFolder folder(L"JournalBytes");

  RegUndoJournal journal;
  // The name is built from the two-digit year, month and day, plus a running number that starts at
  // 01: 2010, 5, 17 gives "Undo 10-05-17-01.reg".
  journal.StartFor(test::FoldersWithUndo(folder.path()), 2010, 5, 17);
  EXPECT_EQ(journal.fileName(), L"Undo 10-05-17-01.reg");
  // The key path is given with a trailing backslash, but the expected header below has none, so
  // the journal drops it.
  const std::wstring withSlash = key.path() + L"\\";
  // "Missing" does not exist under the key, yet it is still journalled, as "\"Missing\"=-":
  // importing the undo file deletes a value the fix may have created.
  for (const wchar_t* name : {L"Path", L"", L"Small", L"All", L"Bin", L"Multi", L"Exp", L"Missing"}) {
    EXPECT_TRUE(journal.AddValue(RegRoot::CurrentUser, withSlash, name)) << name;
  }
  // When the key itself does not exist, AddValue returns false.
  EXPECT_FALSE(journal.AddValue(RegRoot::CurrentUser, key.path() + L"\\NoKey", L"Path"));
  // String bytes that are not one terminated text cannot be put back exactly
  // (the registry editor re-terminates them): not journalled, so not changed.
  const unsigned char oddString[] = {'a', 0, 'b'};
  key.Set(L"", L"Odd", REG_SZ, oddString, sizeof oddString);
  EXPECT_FALSE(journal.AddValue(RegRoot::CurrentUser, key.path(), L"Odd"));
  // Save clears the pending changes, so HasChanges turns false afterwards.
  ASSERT_TRUE(journal.Save());
  EXPECT_FALSE(journal.HasChanges());

  // Every value gets its own block under a repeated key header, followed by a blank line.
  const std::wstring head = L"[HKEY_CURRENT_USER\\Software\\TuvoraTest\\CommonJournalBytes]\r\n";
  // Escaping works like this: C:\a\"b becomes "C:\\a\\\"b". DWORDs take eight uppercase hex digits
  // (26 gives 0000001A). Multi and expand strings are written as hex(7) and hex(2) of their UTF-16
  // bytes including the terminators, so L"x\0y\0" (5 units) gives 10 bytes.
  const std::wstring expected = L"Windows Registry Editor Version 5.00\r\n\r\n" + head +
                                L"\"Path\"=\"C:\\\\a\\\\\\\"b\"\r\n\r\n" + head + L"@=\"Default\"\r\n\r\n" +
                                head + L"\"Small\"=dword:0000001A\r\n\r\n" + head +
                                L"\"All\"=dword:FFFFFFFF\r\n\r\n" + head + L"\"Bin\"=hex:01,AB,00\r\n\r\n" +
                                head + L"\"Multi\"=hex(7):78,00,00,00,79,00,00,00,00,00\r\n\r\n" + head +
                                L"\"Exp\"=hex(2):25,00,41,00,25,00,00,00\r\n\r\n" + head +
                                L"\"Missing\"=-\r\n\r\n";
  // The whole file, read up to 64 KiB, must match the encoded text exactly.
  EXPECT_EQ(ReadFileBytes(folder.path() + L"\\Undo 10-05-17-01.reg", 1 << 16), Utf16File(expected));
}

TEST_F(UndoJournalTest, TakesTheNextFreeNameAndNeverOverwritesAnUndoFile) {
  ScratchKey key(L"JournalNames");
  key.SetDword(L"", L"v", 1);
  ScratchFolder folder(L"JournalNames");
  // -01 and -02 are already taken, so the journal has to start at -03.
  for (const wchar_t* name : {L"Undo 10-05-17-01.reg", L"Undo 10-05-17-02.reg"}) {
    ASSERT_EQ(WriteFileBytes(folder.path() + L"\\" + name, "old", WriteMode::CreateNew), 0u);
  }
  RegUndoJournal journal;
  journal.StartFor(test::FoldersWithUndo(folder.path()), 2010, 5, 17);
  EXPECT_EQ(journal.fileName(), L"Undo 10-05-17-03.reg");

  // A journal of its two header lines alone is not saved.
  EXPECT_TRUE(journal.Save());
  EXPECT_FALSE(FileExists(folder.path() + L"\\Undo 10-05-17-03.reg"));

  // The other program took -03 in the meantime: this journal becomes -04.
  ASSERT_EQ(WriteFileBytes(folder.path() + L"\\Undo 10-05-17-03.reg", "other", WriteMode::CreateNew), 0u);
  ASSERT_TRUE(journal.AddValue(RegRoot::CurrentUser, key.path(), L"v"));
  ASSERT_TRUE(journal.Save());
  // Save looks for a free name again, so fileName() changes when the name chosen at StartFor has
  // been taken by someone else.
  EXPECT_EQ(journal.fileName(), L"Undo 10-05-17-04.reg");
  // The other program's file is left untouched.
  EXPECT_EQ(ReadFileBytes(folder.path() + L"\\Undo 10-05-17-03.reg", 100), "other");
  EXPECT_TRUE(FileExists(folder.path() + L"\\Undo 10-05-17-04.reg"));
}

TEST_F(UndoJournalTest, ImportingTheUndoFileRestoresEveryValueAndKeyByteForByte) {
  ScratchKey key(L"RoundTrip");
  ScratchFolder folder(L"RoundTrip");
  const std::wstring& path = key.path();
  // Non-ASCII characters check that UTF-16 text survives the export, the journal and the import.
  key.SetString(L"", L"String", L"C:\\Program Files\\\"quoted\" \u00e9\u4e00");
  key.SetString(L"", L"", L"default data");
  key.SetString(L"", L"Expand", L"%SystemRoot%\\x.exe", REG_EXPAND_SZ);
  key.SetDword(L"", L"Dword", 0x8000001A);
  const unsigned char binary[] = {0, 1, 0xAB, 0xFF};
  key.Set(L"", L"Binary", REG_BINARY, binary, sizeof binary);
  // A zero-length binary value must come back as empty, not go missing.
  key.Set(L"", L"EmptyBinary", REG_BINARY, nullptr, 0);
  // A backslash and a quote inside a multi-string, ending with the double terminator.
  const wchar_t multi[] = L"one\0two \\ \"\0\0";
  key.Set(L"", L"Multi", REG_MULTI_SZ, multi, sizeof multi);
  const unsigned long long qword = 0x0123456789ABCDEFull;
  key.Set(L"", L"Qword", REG_QWORD, &qword, sizeof qword);
  // REG_NONE with three data bytes, which must keep its type and its length.
  key.Set(L"", L"None", REG_NONE, binary, 3);
  const unsigned char bigEndian[] = {0, 0, 1, 2};
  key.Set(L"", L"BigEndian", REG_DWORD_BIG_ENDIAN, bigEndian, sizeof bigEndian);
  key.SetString(L"", L"Name \\ with \"quotes\"", L"x");
  // Values in sub-keys are restored through AddKey below, not through AddValue.
  key.SetString(L"\\Sub\\Deeper", L"Inner", L"inner");
  key.SetDword(L"\\Sub", L"SubValue", 7);
  const std::wstring exportFile = folder.path() + L"\\export.reg";
  // This export is the reference: after the undo import, a new export must match it byte for byte.
  const std::string before = test::ExportBytes(path, exportFile);
  ASSERT_FALSE(before.empty());

  std::vector<std::wstring> names;
  RegGetValueNames(HKEY_CURRENT_USER, path, names);
  // Eleven values sit directly under the key: the ten named ones and the default value. Sub-keys
  // are not counted.
  ASSERT_EQ(names.size(), 11u);
  RegUndoJournal journal;
  journal.StartFor(test::FoldersWithUndo(folder.path()), 2026, 1, 2);
  FixScript script;
  for (const std::wstring& name : names) {
    ASSERT_TRUE(journal.AddValue(RegRoot::CurrentUser, path, name)) << name;
    ASSERT_TRUE(script.DeleteValue(RegRoot::CurrentUser, path, name)) << name;
  }
  // AddKey is given the path with a trailing backslash, while DeleteKey gets it without one.
  ASSERT_TRUE(journal.AddKey(RegRoot::CurrentUser, path + L"\\Sub\\"));
  ASSERT_TRUE(script.DeleteKey(RegRoot::CurrentUser, path + L"\\Sub"));
  // The journal is saved before the script is imported, so it records the state from before the
  // deletion.
  ASSERT_TRUE(journal.Save());
  ASSERT_TRUE(script.SaveAndImport(test::FoldersWithUndo(folder.path())));

  // The key is left with no values at all.
  EXPECT_EQ(RegGetValueNames(HKEY_CURRENT_USER, path, names), 0u);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, path + L"\\Sub"));

  // The undo file is imported through the same registry editor that the fix script used.
  ASSERT_TRUE(ImportRegFile(test::SystemWindowsFolder(), journal.filePath()));
  EXPECT_EQ(test::ExportBytes(path, exportFile), before);
}

TEST_F(UndoJournalTest, ExportOfAKeyWithABrokenKeyNameIsNotJournalled) {
  ScratchKey key(L"BrokenExport");
  ScratchKey victim(L"Victim");
  victim.SetDword(L"", L"keep", 1);
  // A sub-key name holding CR LF: the registry editor writes it raw, and the
  // line after the break would delete the victim on import.
  const std::wstring broken = L"x\r\n[-HKEY_CURRENT_USER\\Software\\TuvoraTest]";
  HKEY sub = nullptr;
  // The raw API is used because the sub-key name has to contain CR LF, which the export then
  // writes unescaped.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (RegApiPath(key.path()) + L"\\" + broken).c_str(), 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(sub);
  ScratchFolder folder(L"BrokenExport");

  RegUndoJournal journal;
  journal.StartFor(test::FoldersWithUndo(folder.path()), 2026, 1, 2);
  // AddKey turns down the whole key once its export would hold a broken name; a key that does not
  // exist is turned down as well.
  EXPECT_FALSE(journal.AddKey(RegRoot::CurrentUser, key.path()));
  EXPECT_FALSE(journal.AddKey(RegRoot::CurrentUser, key.path() + L"\\Missing"));
  EXPECT_FALSE(journal.HasChanges());
  // The victim key still has its value.
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, victim.path(), L"keep"));
}

TEST_F(UndoJournalTest, ValueNameThatWouldBreakAScriptNeverReachesOneAndTheOtherKeySurvives) {
  ScratchKey key(L"Injection");
  ScratchKey victim(L"InjectionVictim");
  victim.SetDword(L"", L"keep", 1);
  // The name tries to close its line and start a deletion of the victim key.
  const std::wstring evil = L"a\r\n[-HKEY_CURRENT_USER" + victim.path() + L"]\r\n\"";
  key.SetString(L"", evil, L"data");
  // The same attack, this time carried in the data of an ordinary-looking value.
  const std::wstring evilData = L"data\r\n[-HKEY_CURRENT_USER" + victim.path() + L"]";
  key.SetString(L"", L"plain", evilData);
  key.SetString(L"", L"ordinary", L"ok");
  ScratchFolder folder(L"Injection");

  RegUndoJournal journal;
  journal.StartFor(test::FoldersWithUndo(folder.path()), 2026, 1, 2);
  FixScript script;
  std::vector<std::wstring> names;
  RegGetValueNames(HKEY_CURRENT_USER, key.path(), names);
  int passedOver = 0;
  for (const std::wstring& name : names) {
    const std::wstring data = RegReadStr(HKEY_CURRENT_USER, key.path(), name);
    // CanScriptItem checks the path, the name and the data together. Here exactly two items fail:
    // the evil name and "plain" with its evil data.
    if (!CanScriptItem(key.path(), name, data)) {
      ++passedOver;
      continue;
    }
    ASSERT_TRUE(journal.AddValue(RegRoot::CurrentUser, key.path(), name));
    ASSERT_TRUE(script.DeleteValue(RegRoot::CurrentUser, key.path(), name));
  }
  EXPECT_EQ(passedOver, 2);
  // The writer itself refuses them too, whatever a caller forgets to ask.
  EXPECT_FALSE(script.DeleteValue(RegRoot::CurrentUser, key.path(), evil));
  EXPECT_FALSE(script.SetString(RegRoot::CurrentUser, key.path(), L"plain", evilData));
  // A block is refused as a whole if even one of its items is bad, not just trimmed of that item.
  EXPECT_FALSE(script.Add(RegBlock(RegRoot::CurrentUser, key.path()).DeleteValue(L"fine").DeleteValue(evil)));
  EXPECT_FALSE(journal.AddValue(RegRoot::CurrentUser, key.path(), evil));
  // Whatever went through, no script line may mention the victim key.
  for (const std::wstring& line : script.lines()) {
    EXPECT_EQ(line.find(L"InjectionVictim"), std::wstring::npos) << "script line reaches the victim";
  }
  ASSERT_TRUE(journal.Save());
  ASSERT_TRUE(script.SaveAndImport(test::FoldersWithUndo(folder.path())));

  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, victim.path(), L"keep"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key.path(), L"ordinary"));
  // The evil-named value was skipped rather than deleted, so it is still there.
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key.path(), evil));
}

}  // namespace
}  // namespace tuvora

namespace tuvora {
namespace {

TEST_F(UndoJournalTest, KeysOfEveryRootAreJournalledDeletedAndRestored) {
  test::ScratchFolder folder(L"Roots");
  const std::wstring subPath = L"\\Software\\TuvoraTest\\CommonRoots";
  struct Row {
    HKEY key;
    std::wstring path;
  };
  const Row rows[] = {
      {HKEY_CURRENT_USER, subPath},
      {HKEY_LOCAL_MACHINE, subPath},
      {HKEY_CLASSES_ROOT, L"\\TuvoraTest.CommonRoots"},
      {HKEY_USERS, L"\\.DEFAULT" + subPath},
  };
  for (const Row& row : rows) {
    // value() throws if the HKEY has no RegRoot; each of these four roots is expected to have one.
    const RegRoot root = RegRootOf(row.key).value();
    // The trace names the root, so a failure shows which row it came from.
    SCOPED_TRACE(testing::Message() << std::string(RegRootName(root).begin(), RegRootName(root).end()));
    // Leftovers from an earlier run are removed before writing.
    RegDeleteTreeW(row.key, RegApiPath(row.path).c_str());
    ASSERT_TRUE(RegWriteStr(row.key, row.path + L"\\Child", L"v", L"C:\\x.exe"));
    ASSERT_TRUE(RegWriteInt(row.key, row.path, L"n", 5));

    RegUndoJournal journal;
    journal.StartFor(test::FoldersWithUndo(folder.path()), 2026, 2, 3);
    FixScript script;
    ASSERT_TRUE(journal.AddKey(root, row.path + L"\\"));
    ASSERT_TRUE(script.DeleteKey(root, row.path));
    ASSERT_TRUE(journal.Save());
    ASSERT_TRUE(script.SaveAndImport(test::FoldersWithUndo(folder.path())));
    EXPECT_FALSE(RegKeyExists(row.key, row.path));

    ASSERT_TRUE(ImportRegFile(test::SystemWindowsFolder(), journal.filePath()));
    EXPECT_EQ(RegReadStr(row.key, row.path + L"\\Child", L"v"), L"C:\\X.EXE");
    EXPECT_EQ(RegReadInt(row.key, row.path, L"n"), 5);
    RegDeleteTreeW(row.key, RegApiPath(row.path).c_str());
    // Deleting the journal lets the next root's journal, started with the same date, find its
    // first name free again.
    DeleteFileW(journal.filePath().c_str());
  }
  // HKEY_CURRENT_CONFIG has no RegRoot, so keys under it cannot be journalled.
  EXPECT_FALSE(RegRootOf(HKEY_CURRENT_CONFIG));
}

}  // namespace
}  // namespace tuvora
