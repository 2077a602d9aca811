// The registry helpers against the real registry of the test prefix, each
// test under its own scratch key.
#include "common/win32/registry/reg_unit.h"

#include <aclapi.h>
#include <gtest/gtest.h>

#include <cstring>

#include "common/tests/test_registry.h"
#include "common/win32/program/folders.h"

namespace tuvora {
namespace {

using test::ScratchKey;

// Values of four kinds let each reader meet one type it accepts and others it refuses. The café
// path shows that only a to z are upper-cased: the é comes back unchanged.
TEST(RegReadStr, UpperCasesOnlyAToZAndReadsStringTypesUnexpanded) {
  ScratchKey key(L"ReadStr");
  key.SetString(L"", L"Path", L"c:\\Programme\\Caf\u00e9\\app.exe");
  // REG_EXPAND_SZ reads as text, but %SystemRoot% stays literal and is only upper-cased, so the
  // reader does not expand it.
  key.SetString(L"", L"Expand", L"%SystemRoot%\\x", REG_EXPAND_SZ);
  // The empty value name addresses the key's default value.
  key.SetString(L"", L"", L"default");
  // The DWORD 26 reads as empty text, as 26 through RegReadInt and as true through RegReadBool.
  key.SetDword(L"", L"Number", 26);

  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, key.path(), L"Path"), L"C:\\PROGRAMME\\CAF\u00e9\\APP.EXE");
  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, key.path(), L"Expand"), L"%SYSTEMROOT%\\X");
  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, key.path(), L""), L"DEFAULT");
  // A path without its leading backslash, or with a final one, is the same key.
  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, key.path().substr(1), L"Path"),
            RegReadStr(HKEY_CURRENT_USER, key.path() + L"\\", L"Path"));
  // A non-string value gives empty text, not its digits.
  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, key.path(), L"Number"), L"");
  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, key.path(), L"Missing"), L"");
  // A missing key reads as empty in the same way as a missing value.
  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, key.path() + L"\\Missing", L"Path"), L"");
  EXPECT_EQ(RegReadInt(HKEY_CURRENT_USER, key.path(), L"Number"), 26);
  // A string value read as an integer gives 0.
  EXPECT_EQ(RegReadInt(HKEY_CURRENT_USER, key.path(), L"Path"), 0);
  // A nonzero DWORD reads as true, and a missing value reads as false.
  EXPECT_TRUE(RegReadBool(HKEY_CURRENT_USER, key.path(), L"Number"));
  EXPECT_FALSE(RegReadBool(HKEY_CURRENT_USER, key.path(), L"Missing"));
}

// RegReadStrFromKey on an already open handle must agree with the path reader for every kind of
// name: string, expandable string, DWORD, missing and default.
TEST(RegReadStr, ReadsAKeyHeldOpenAsItReadsByPath) {
  ScratchKey key(L"ReadStrFromKey");
  key.SetString(L"", L"Path", L"c:\\Programme\\Caf\u00e9\\app.exe");
  key.SetString(L"", L"Expand", L"%SystemRoot%\\x", REG_EXPAND_SZ);
  key.SetDword(L"", L"Number", 26);
  const win32::RegKey open = OpenRegKey(HKEY_CURRENT_USER, key.path(), KEY_READ);
  // The loop below needs a real handle, so the test stops here if the open failed.
  ASSERT_TRUE(open);
  for (const wchar_t* name : {L"Path", L"Expand", L"Number", L"Missing", L""}) {
    SCOPED_TRACE(testing::Message() << "value '" << name << "'");
    EXPECT_EQ(RegReadStrFromKey(open.get(), name), RegReadStr(HKEY_CURRENT_USER, key.path(), name));
  }
  EXPECT_EQ(RegReadStrFromKey(open.get(), L"Path"), L"C:\\PROGRAMME\\CAF\u00e9\\APP.EXE");
  // A null handle yields empty text and does not fail.
  EXPECT_EQ(RegReadStrFromKey(nullptr, L"Path"), L"") << "no key, no text";
}

// Each row traces RegReadBinaryText. In the first row the 17 bytes "ab", a zero and
// "C:\Tools\x.exe" give the text from C on. In the second row the 12 bytes yield Z:\a.dll: the
// \x02 between Z and the colon, the \x1f inside the path and the closing zero all drop out.
TEST(RegReadBinaryText, KeepsPrintableBytesFromTheDriveLetterOn) {
  ScratchKey key(L"BinaryText");
  struct Row {
    const char* name;
    std::string bytes;
    const wchar_t* text;
  };
  // Explicit lengths keep the embedded zero bytes in each std::string, which a plain literal would
  // cut short.
  const Row rows[] = {
      {"two letters, a zero, a path", std::string("ab\0C:\\Tools\\x.exe", 17), L"C:\\Tools\\x.exe"},
      {"control bytes inside are skipped", std::string("\x01Z\x02:\\a\x1f.dll\0", 12), L"Z:\\a.dll"},
      {"no drive separator", std::string("abc\0def", 7), L""},
      {"empty", std::string(), L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The same value v is overwritten for each row, so every read sees only that row's bytes.
    key.Set(L"", L"v", REG_BINARY, row.bytes.data(), row.bytes.size());
    EXPECT_EQ(RegReadBinaryText(HKEY_CURRENT_USER, key.path(), L"v"), row.text);
  }
  // A REG_SZ that holds a path still reads as empty: only binary data is scanned.
  key.SetString(L"", L"s", L"C:\\string.exe");
  EXPECT_EQ(RegReadBinaryText(HKEY_CURRENT_USER, key.path(), L"s"), L"");
}

TEST(RegGetKeyNames, ListsNamesAndEmptiesTheListForAMissingKey) {
  ScratchKey key(L"Names");
  // Writing a value under \Alpha or \Beta creates that sub-key, so the key gets two sub-keys and,
  // below, two values of its own.
  key.SetDword(L"\\Alpha", L"x", 1);
  key.SetDword(L"\\Beta", L"y", 1);
  key.SetDword(L"", L"One", 1);
  key.SetDword(L"", L"Two", 2);

  // The stale entry shows that each listing replaces the vector's contents rather than appending
  // to them.
  std::vector<std::wstring> names = {L"stale"};
  EXPECT_EQ(RegGetKeyNames(HKEY_CURRENT_USER, key.path(), names), 2u);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Alpha", L"Beta"}));
  EXPECT_EQ(RegGetValueNames(HKEY_CURRENT_USER, key.path(), names), 2u);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"One", L"Two"}));

  names = {L"stale"};
  // For a missing key the stale entry is cleared and the count is 0.
  EXPECT_EQ(RegGetKeyNames(HKEY_CURRENT_USER, key.path() + L"\\Missing", names), 0u);
  EXPECT_TRUE(names.empty());
  names = {L"stale"};
  EXPECT_EQ(RegGetValueNames(HKEY_CURRENT_USER, key.path() + L"\\Missing", names), 0u);
  EXPECT_TRUE(names.empty());
  // The failed reads above must not have created the missing key.
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, key.path() + L"\\Missing"));  // tests never create
}

// A key that opens but refuses enumeration must give no sub-key names. Any value names it does
// give must be the two real ones.
TEST(RegGetKeyNames, AKeyThatCannotBeEnumeratedEndsItsListAtOnce) {
  // The performance text key: Windows lists its two values, Wine 8 opens it
  // but answers ERROR_INVALID_HANDLE for every index (a stale-value walk of
  // HKLM\Software reaches it).
  const std::wstring perflib = L"\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Perflib\\009";
  std::vector<std::wstring> names;
  RegGetValueNames(HKEY_LOCAL_MACHINE, perflib, names);
  for (const std::wstring& name : names) EXPECT_TRUE(name == L"Counter" || name == L"Help") << testing::PrintToString(name);
  // The vector still holds the value names from above, so an empty result also proves that the key
  // listing clears it before its walk stops.
  RegGetKeyNames(HKEY_LOCAL_MACHINE, perflib, names);
  EXPECT_TRUE(names.empty());
}

TEST(RegWriters, WriteTheTypesTheReadersRead) {
  ScratchKey key(L"Writers");
  // Created\Deep does not exist yet, so each writer must create the missing keys on the way.
  const std::wstring sub = key.path() + L"\\Created\\Deep";
  EXPECT_TRUE(RegWriteStr(HKEY_CURRENT_USER, sub, L"Text", L"Mixed Case"));
  EXPECT_TRUE(RegWriteInt(HKEY_CURRENT_USER, sub, L"Int", -1));
  // A bool is stored so that RegReadInt sees it as 1.
  EXPECT_TRUE(RegWriteBool(HKEY_CURRENT_USER, sub, L"Bool", true));
  // RegWriteFloat stores the double's 8 raw bytes as REG_BINARY, as the raw read below checks.
  EXPECT_TRUE(RegWriteFloat(HKEY_CURRENT_USER, sub, L"When", 40315.75));

  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, sub, L"Text"), L"MIXED CASE");
  EXPECT_EQ(RegReadInt(HKEY_CURRENT_USER, sub, L"Int"), -1);
  EXPECT_EQ(RegReadInt(HKEY_CURRENT_USER, sub, L"Bool"), 1);
  EXPECT_EQ(RegReadFloat(HKEY_CURRENT_USER, sub, L"When"), 40315.75);
  // The last argument caps the size: 64 bytes admits the 8-byte double. A cap of 7 refuses the
  // value entirely rather than cutting it short.
  const std::optional<RegRawValue> raw = RegReadRaw(HKEY_CURRENT_USER, sub, L"When", 64);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->type, static_cast<DWORD>(REG_BINARY));
  double stored = 0;
  ASSERT_EQ(raw->data.size(), sizeof stored);
  std::memcpy(&stored, raw->data.data(), sizeof stored);
  EXPECT_EQ(stored, 40315.75);
  EXPECT_FALSE(RegReadRaw(HKEY_CURRENT_USER, sub, L"When", 7));  // larger than allowed
}

TEST(RegTests, AnswerForKeysSubKeysAndValues) {
  ScratchKey key(L"Tests");
  // Setting a value under \Child creates the sub-key, so only the parent has sub-keys.
  key.SetDword(L"\\Child", L"v", 1);
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, key.path()));
  EXPECT_TRUE(RegHasSubKeys(HKEY_CURRENT_USER, key.path()));
  EXPECT_FALSE(RegHasSubKeys(HKEY_CURRENT_USER, key.path() + L"\\Child"));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key.path() + L"\\Child", L"v"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key.path() + L"\\Child", L"w"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key.path() + L"\\None", L"v"));

  // Deleting a value that does not exist answers false and leaves the other values alone.
  EXPECT_FALSE(RegDeleteValue(HKEY_CURRENT_USER, key.path() + L"\\Child", L"w"));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key.path() + L"\\Child", L"v"));
  EXPECT_TRUE(RegDeleteValue(HKEY_CURRENT_USER, key.path() + L"\\Child", L"v"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key.path() + L"\\Child", L"v"));
  EXPECT_FALSE(RegDeleteValue(HKEY_CURRENT_USER, key.path() + L"\\None", L"v"));
}

// Replaces the key's DACL by one that grants everyone the given rights.
void RestrictKey(const std::wstring& path, REGSAM rights) {
  HKEY key = nullptr;
  // WRITE_DAC is all that is needed to replace the key's security. The path goes through
  // RegApiPath, like every direct Win32 call in these tests.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, RegApiPath(path).c_str(), 0, WRITE_DAC, &key), ERROR_SUCCESS);
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  // Builds the Everyone SID from the world authority and its single sub-authority.
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  EXPLICIT_ACCESSW access = {};
  access.grfAccessPermissions = rights;
  // With no old ACL passed in, SET_ACCESS makes this the DACL's only entry. Everyone, the current
  // user included, then holds exactly these rights.
  access.grfAccessMode = SET_ACCESS;
  access.grfInheritance = NO_INHERITANCE;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  // With TRUSTEE_IS_SID, ptstrName carries the SID pointer; the cast only fits the field's type.
  access.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
  PACL acl = nullptr;
  // SetEntriesInAclW allocates the new ACL. It is freed with LocalFree once it has been applied.
  ASSERT_EQ(SetEntriesInAclW(1, &access, nullptr, &acl), static_cast<DWORD>(ERROR_SUCCESS));
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  // TRUE marks the DACL as present, so only the rights in the ACL are granted.
  SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
  // Only the DACL is replaced; the owner and other parts of the security stay as they were.
  EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor), ERROR_SUCCESS);
  LocalFree(acl);
  FreeSid(everyone);
  RegCloseKey(key);
}

// After the restriction, reads still work. Both name listings answer 0, and writing or deleting a
// value fails, leaving the data as it was.
TEST(RegKeyWritable, ReadOnlyKeyIsReadableButNotWritableAndFullHelpersFindNothing) {
  ScratchKey key(L"ReadOnly");
  const std::wstring locked = key.path() + L"\\Locked";
  key.SetString(L"\\Locked", L"Name", L"data");
  key.SetDword(L"\\Locked\\Child", L"x", 1);
  // The key must be writable before the restriction, so the false result below comes from the DACL
  // alone.
  EXPECT_TRUE(RegKeyWritable(HKEY_CURRENT_USER, locked));
  RestrictKey(locked, KEY_READ);

  EXPECT_FALSE(RegKeyWritable(HKEY_CURRENT_USER, locked));
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, locked));
  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, locked, L"Name"), L"DATA");
  std::vector<std::wstring> names;
  EXPECT_EQ(RegGetKeyNames(HKEY_CURRENT_USER, locked, names), 0u);
  EXPECT_EQ(RegGetValueNames(HKEY_CURRENT_USER, locked, names), 0u);
  EXPECT_FALSE(RegWriteStr(HKEY_CURRENT_USER, locked, L"Name", L"changed"));
  EXPECT_FALSE(RegDeleteValue(HKEY_CURRENT_USER, locked, L"Name"));
  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, locked, L"Name"), L"DATA");

  // Without full rights again, the scratch key's destructor could not delete Locked and its Child.
  RestrictKey(locked, KEY_ALL_ACCESS);  // so the scratch key can be removed
}

TEST(SetScheduleAutostart, WritesTheQuotedSchedulerPathAndRemovesOnlyItsValue) {
  // A neighbour value in the real Run key proves that turning autostart off removes only the
  // schedule's value.
  const std::wstring other = L"TuvoraTestNeighbour";
  ASSERT_TRUE(RegWriteStr(HKEY_CURRENT_USER, kRunKey, other, L"x.exe"));
  // Any schedule value left over is removed, so the first call starts from an absent value.
  RegDeleteValue(HKEY_CURRENT_USER, kRunKey, kScheduleRunValue);

  SetScheduleAutostart(false);  // nothing there: nothing changes
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kRunKey, kScheduleRunValue));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kRunKey, other));

  SetScheduleAutostart(true);
  // The raw read is capped at 4096 bytes, and its data is read as a NUL-terminated wide string.
  const std::optional<RegRawValue> value = RegReadRaw(HKEY_CURRENT_USER, kRunKey, kScheduleRunValue, 4096);
  ASSERT_TRUE(value);
  const std::wstring expected = L"\"" + ExecutableFolder() + L"TuvoraSchedule.exe\"";
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(value->data.data())), expected);
  // The folder ends in a backslash, which is why the file name is joined to it without a separator
  // above.
  EXPECT_EQ(ExecutableFolder().back(), L'\\');

  SetScheduleAutostart(false);
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kRunKey, kScheduleRunValue));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kRunKey, other));
  // Removes the neighbour that this test wrote.
  RegDeleteValue(HKEY_CURRENT_USER, kRunKey, other);
}

}  // namespace
}  // namespace tuvora
