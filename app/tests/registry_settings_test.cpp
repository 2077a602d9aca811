/*
 * Checks the registry-backed settings store against a real scratch key under HKEY_CURRENT_USER.
 * Each test lets the store write or read values, then reads the key back raw with ReadAll. It
 * decodes the bytes with AsDword and AsString so both the value and its registry type are checked.
 * The fixture deletes the whole scratch tree in TearDown, so no test sees values left by another.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>

#include "app/core/settings_table.h"
#include "app/win/registry_settings.h"
#include "common/win32/program/local_clock.h"

namespace tuvora::app {
namespace {

// A scratch key of this test process, so parallel tests never meet.
std::wstring ScratchKey() {
  return L"Software\\TuvoraTest\\settings-" + std::to_wstring(GetCurrentProcessId());
}

// One value exactly as the registry returns it: its REG_* type and its raw bytes, with no
// decoding.
struct RawValue {
  DWORD type = 0;
  std::vector<BYTE> data;
};

std::map<std::wstring, RawValue> ReadAll(const std::wstring& path) {
  std::map<std::wstring, RawValue> all;
  HKEY key = nullptr;
  // A key that cannot be opened gives an empty map, so a test on a missing key fails on its size
  // check instead of reading a null handle.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return all;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameChars = 256, type = 0, bytes = 0;
    // The first call passes a null data pointer and asks only for the name, type and byte count;
    // any failure ends the loop, including ERROR_NO_MORE_ITEMS after the last value.
    if (RegEnumValueW(key, i, name, &nameChars, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) break;
    RawValue v{type, std::vector<BYTE>(bytes)};
    // nameChars is both input and output, so it is reset to the buffer size; otherwise the second
    // call would have no room for the terminating NUL of the same name.
    nameChars = 256;
    RegEnumValueW(key, i, name, &nameChars, nullptr, &type, v.data.data(), &bytes);
    all[name] = v;
  }
  RegCloseKey(key);
  return all;
}

class RegistrySettingsTest : public ::testing::Test {
 protected:
  // Deleting the whole tree after each test means the next test starts without the scratch key.
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()); }
  std::wstring path = ScratchKey();
};

// memcpy rather than a pointer cast, so the vector's byte alignment does not matter; the size
// checks in the tests make sure four bytes are there.
DWORD AsDword(const RawValue& v) {
  DWORD d = 0;
  std::memcpy(&d, v.data.data(), sizeof(d));
  return d;
}

std::wstring AsString(const RawValue& v) {
  // REG_SZ data is counted in bytes and includes the terminating NUL, so a 7-character string
  // stored as 16 bytes gives 16 / 2 - 1 = 7 characters.
  return std::wstring(reinterpret_cast<const wchar_t*>(v.data.data()), v.data.size() / 2 - 1);
}

TEST_F(RegistrySettingsTest, FirstStartOnAnEmptyKeyWritesTheDefaultsWithTheirRegistryTypes) {
  // The clock is read once, so the time of day handed to the walk is the very value later compared
  // with s_Time.
  const SettingsClock now = LocalSettingsClock();
  {
    RegistrySettings store(HKEY_CURRENT_USER, L"\\" + path);  // a leading backslash names the same key
    ASSERT_TRUE(store.IsOpen());
    // The inner scope ends the store before ReadAll, so its handle is closed before the key is
    // read back.
    WalkStartupSettings(store, now.today, now.timeOfDay);
  }
  auto all = ReadAll(path);
  ASSERT_EQ(all.size(), 9u) << "no Update and no s_Date";
  EXPECT_EQ(all[L"DisplayName"].type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(AsString(all[L"DisplayName"]), L"Tuvora");
  EXPECT_EQ(AsString(all[L"Version"]), L"3.7");
  EXPECT_EQ(AsString(all[L"s_Day"]), L"0000000");
  for (const wchar_t* name : {L"Language", L"ShowPrimeWindow", L"s_Enable", L"s_Exec", L"s_Mode"}) {
    SCOPED_TRACE(std::wstring(name));
    EXPECT_EQ(all[name].type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(all[name].data.size(), 4u);
  }
  EXPECT_EQ(AsDword(all[L"Language"]), 1u);
  EXPECT_EQ(AsDword(all[L"ShowPrimeWindow"]), 1u);
  EXPECT_EQ(AsDword(all[L"s_Enable"]), 0u);
  EXPECT_EQ(AsDword(all[L"s_Exec"]), 0u);
  EXPECT_EQ(AsDword(all[L"s_Mode"]), 0u);
  // s_Time is a REG_BINARY holding an 8-byte double, not a DWORD like the flags.
  ASSERT_EQ(all[L"s_Time"].type, static_cast<DWORD>(REG_BINARY));
  ASSERT_EQ(all[L"s_Time"].data.size(), 8u);
  double time = -1;
  std::memcpy(&time, all[L"s_Time"].data.data(), 8);
  EXPECT_EQ(time, now.timeOfDay);
  EXPECT_GE(time, 0.0);
  EXPECT_LT(time, 1.0) << "a time of day has no date part";
  EXPECT_GT(now.today, 40000.0);
}

TEST_F(RegistrySettingsTest, ReadsCheckTheRegistryTypeAndWrongTypesAreRewritten) {
  HKEY key = nullptr;
  // Values are planted with the raw API so the store meets types and sizes it would never write
  // itself.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const wchar_t three[] = L"3";
  RegSetValueExW(key, L"Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(three), sizeof(three));
  const BYTE shortTime[4] = {1, 2, 3, 4};
  RegSetValueExW(key, L"s_Time", 0, REG_BINARY, shortTime, sizeof(shortTime));
  const DWORD update = 1, mode = 2;
  RegSetValueExW(key, L"Update", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&update), sizeof(update));
  RegSetValueExW(key, L"s_Mode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode), sizeof(mode));
  // Data stored without its terminating NUL still reads whole.
  const wchar_t days[] = L"1000001";
  // 14 bytes are the seven characters without the NUL that sizeof(days), 16 bytes, would include.
  RegSetValueExW(key, L"s_Day", 0, REG_SZ, reinterpret_cast<const BYTE*>(days), 14);
  RegCloseKey(key);

  StartupSettings s;
  {
    RegistrySettings store(HKEY_CURRENT_USER, path);
    // Each typed read checks the stored type: a REG_SZ is not a DWORD and a 4-byte binary is not a
    // date-time, so both give nullopt instead of a conversion.
    EXPECT_EQ(store.ReadDword(L"Language"), std::nullopt);
    EXPECT_EQ(store.ReadString(L"Language"), L"3");
    EXPECT_EQ(store.ReadDateTime(L"s_Time"), std::nullopt);
    s = WalkStartupSettings(store, 40315, 0.5);
  }
  // Language becomes the default 1 and is rewritten as a DWORD; the string "3" is not parsed.
  EXPECT_EQ(s.languageId, 1);
  EXPECT_TRUE(s.updatePending);
  EXPECT_EQ(s.schedule.mode, 2);
  EXPECT_EQ(s.schedule.days, L"1000001");
  auto all = ReadAll(path);
  EXPECT_EQ(all[L"Language"].type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(AsDword(all[L"Language"]), 1u);
  EXPECT_EQ(all[L"s_Time"].data.size(), 8u);
  EXPECT_EQ(AsDword(all[L"Update"]), 1u) << "the walk never writes Update";
}

}  // namespace
}  // namespace tuvora::app
