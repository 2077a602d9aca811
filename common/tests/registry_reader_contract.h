// What every RegistryReader answers alike: run against the system's registry
// under a scratch key (the Wine tests) and against the in-memory registry
// (natively), so the tests that judge registry contents over the in-memory
// one see what the system would show them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/limits.h"
#include "common/registry_reader.h"

namespace tuvora::test {

// Writes a test's keys and values below the contract's base key of the
// current user (sub empty or "\x\y").
class ContractWriter {
 public:
  virtual ~ContractWriter() = default;
  virtual void Key(const std::wstring& sub) = 0;
  virtual void String(const std::wstring& sub, const std::wstring& name, const std::wstring& text,
                      uint32_t type = kRegSz) = 0;
  virtual void Dword(const std::wstring& sub, const std::wstring& name, uint32_t value) = 0;
  virtual void Binary(const std::wstring& sub, const std::wstring& name, std::string_view bytes) = 0;
};

inline std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// base: the key below HKEY_CURRENT_USER that write writes under, with its
// leading backslash.
inline void ExpectReaderContract(ContractWriter& write, const RegistryReader& reader, const std::wstring& base) {
  constexpr RegRoot kUser = RegRoot::CurrentUser;
  write.String(L"", L"Path", L"c:\\Programme\\Caf\u00e9\\app.exe");
  write.String(L"", L"Expand", L"%SystemRoot%\\x", kRegExpandSz);
  write.String(L"", L"", L"default");
  write.Dword(L"", L"Number", 26);
  write.Binary(L"", L"Slow", std::string("ab\0\x01" "C:\\Dir\\x.exe\0", 17));
  write.Binary(L"", L"NoPath", std::string("abc\0def", 7));
  write.Key(L"\\b");
  write.Key(L"\\A\\Deep");
  write.String(L"\\c", L"Only", L"x");
  write.String(L"\\Huge", L"Big", std::wstring(limits::kMaxRegValueBytes / 2, L'x'));

  SCOPED_TRACE("reader contract");
  // Strings: a to z upper-cased, not expanded; the default value; other types
  // and missing values read empty.
  EXPECT_EQ(reader.ReadStr(kUser, base, L"Path"), L"C:\\PROGRAMME\\CAF\u00e9\\APP.EXE");
  EXPECT_EQ(reader.ReadStr(kUser, base, L"Expand"), L"%SYSTEMROOT%\\X");
  EXPECT_EQ(reader.ReadStr(kUser, base, L""), L"DEFAULT");
  EXPECT_EQ(reader.ReadStr(kUser, base, L"Number"), L"");
  EXPECT_EQ(reader.ReadStr(kUser, base, L"Missing"), L"");
  EXPECT_EQ(reader.ReadStr(kUser, base + L"\\Missing", L"Path"), L"");
  // One key however the path is spelt, names in any case.
  EXPECT_EQ(reader.ReadStr(kUser, base.substr(1), L"PATH"), L"C:\\PROGRAMME\\CAF\u00e9\\APP.EXE");
  EXPECT_EQ(reader.ReadStr(kUser, base + L"\\", L"path"), L"C:\\PROGRAMME\\CAF\u00e9\\APP.EXE");
  EXPECT_EQ(reader.ReadStr(kUser, base + L"\\C", L"ONLY"), L"X");
  // Numbers and binary text.
  EXPECT_EQ(reader.ReadInt(kUser, base, L"Number"), 26);
  EXPECT_EQ(reader.ReadInt(kUser, base, L"Path"), 0);
  EXPECT_EQ(reader.ReadInt(kUser, base, L"Missing"), 0);
  EXPECT_EQ(reader.ReadBinaryText(kUser, base, L"Slow"), L"C:\\Dir\\x.exe");
  EXPECT_EQ(reader.ReadBinaryText(kUser, base, L"NoPath"), L"");
  EXPECT_EQ(reader.ReadBinaryText(kUser, base, L"Path"), L"");
  // The exact type and bytes: a string with its closing NUL.
  const std::optional<RegRawValue> raw = reader.ReadRaw(kUser, base + L"\\c", L"Only");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->type, kRegSz);
  EXPECT_EQ(raw->data, (std::vector<uint8_t>{'x', 0, 0, 0}));
  // A value past the read limit is there, but reads as nothing.
  EXPECT_TRUE(reader.ValueExists(kUser, base + L"\\Huge", L"Big"));
  EXPECT_FALSE(reader.ReadRaw(kUser, base + L"\\Huge", L"Big"));

  // Names: sub-keys in the order of their upper-case names; every value.
  EXPECT_EQ(reader.KeyNames(kUser, base), (std::vector<std::wstring>{L"A", L"b", L"c", L"Huge"}));
  EXPECT_EQ(Sorted(reader.ValueNames(kUser, base)),
            (std::vector<std::wstring>{L"", L"Expand", L"NoPath", L"Number", L"Path", L"Slow"}));
  EXPECT_TRUE(reader.KeyNames(kUser, base + L"\\Missing").empty());
  EXPECT_TRUE(reader.ValueNames(kUser, base + L"\\b").empty());

  // The tests.
  EXPECT_TRUE(reader.KeyExists(kUser, base + L"\\a\\deep"));
  EXPECT_FALSE(reader.KeyExists(kUser, base + L"\\a\\deeper"));
  EXPECT_TRUE(reader.HasSubKeys(kUser, base + L"\\A"));
  EXPECT_FALSE(reader.HasSubKeys(kUser, base + L"\\b"));
  EXPECT_FALSE(reader.HasSubKeys(kUser, base + L"\\Missing"));
  EXPECT_TRUE(reader.ValueExists(kUser, base, L""));
  EXPECT_FALSE(reader.ValueExists(kUser, base + L"\\b", L""));
  EXPECT_FALSE(reader.ValueExists(kUser, base + L"\\Missing", L"Path"));
  EXPECT_TRUE(reader.KeyWritable(kUser, base + L"\\b"));
  EXPECT_FALSE(reader.KeyWritable(kUser, base + L"\\Missing"));

  // An open key: its counts, the same key again, and keys below it.
  const std::unique_ptr<RegistryKey> key = reader.Open(kUser, base, RegAccess::Read);
  ASSERT_TRUE(key);
  const std::optional<RegKeyCounts> counts = key->Counts();
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->subKeys, 4u);
  EXPECT_EQ(counts->values, 6u);
  const std::unique_ptr<RegistryKey> again = key->Open(L"", RegAccess::Full);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->SubKeyNames(), key->SubKeyNames());
  EXPECT_EQ(again->ReadStr(L"Path"), L"C:\\PROGRAMME\\CAF\u00e9\\APP.EXE");
  const std::unique_ptr<RegistryKey> deep = key->Open(L"\\a\\DEEP", RegAccess::Read);
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->Counts()->subKeys, 0u);
  EXPECT_FALSE(key->Open(L"Missing", RegAccess::Read));
  EXPECT_TRUE(key->HasValue(L"number"));
  EXPECT_FALSE(key->HasValue(L"Missing"));
  EXPECT_FALSE(key->Read(L"Missing"));
}

}  // namespace tuvora::test
