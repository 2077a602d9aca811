// Registry helpers: small stateless functions through which every page and
// the scheduler read and write the registry. Each opens its key, does one
// thing and closes the key on every path; no handle outlives a call.
//
// Contract shared by all of them:
// - root is one of the predefined keys (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
//   HKEY_LOCAL_MACHINE, HKEY_USERS); keyPath is relative to it and may begin
//   with one backslash ("\Software\X" and "Software\X" address the same key).
// - Nothing raises or reports: a key or value that is missing, of another
//   type or not accessible gives false, 0, the empty text or an empty list.
// - "Full" helpers open with KEY_ALL_ACCESS: a key the user may read but not
//   change does not open for them, so they find nothing in it. Writers create
//   the key; the name lists and tests never create.
// - Unicode API throughout.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/reg_script.h"
#include "common/registry_reader.h"
#include "common/win32/owned_handle.h"

namespace tuvora {

// The predefined key of a root the suite's files name, and back (nothing
// for any other key).
HKEY RootKey(RegRoot root);
std::optional<RegRoot> RegRootOf(HKEY root);

// Key path without its one leading backslash (RegOpenKeyEx refuses it).
std::wstring RegApiPath(const std::wstring& keyPath);

// The key opened with the access asked (a view flag such as KEY_WOW64_32KEY may be added);
// empty when it does not open.
win32::RegKey OpenRegKey(HKEY root, const std::wstring& keyPath, REGSAM access);
// The key opened, made first when it is missing; empty when neither works.
win32::RegKey CreateRegKey(HKEY root, const std::wstring& keyPath, REGSAM access = KEY_ALL_ACCESS);

// Empties names; fills it with the sub-key names (full access); answers the count.
size_t RegGetKeyNames(HKEY root, const std::wstring& keyPath, std::vector<std::wstring>& names);
// Empties names; fills it with the value names (full access); answers the count.
size_t RegGetValueNames(HKEY root, const std::wstring& keyPath, std::vector<std::wstring>& names);
// The sub-key or value names of a key the caller holds open, as those list them.
std::vector<std::wstring> RegSubKeyNamesOf(HKEY openKey);
std::vector<std::wstring> RegValueNamesOf(HKEY openKey);

// REG_SZ or REG_EXPAND_SZ data (not expanded) with only a to z upper-cased;
// the empty name reads the default value.
std::wstring RegReadStr(HKEY root, const std::wstring& keyPath, const std::wstring& name);
// The same read from a key the caller holds open: a caller reading many values
// of one key opens it once (opening costs as much as the read itself).
std::wstring RegReadStrFromKey(HKEY openKey, const std::wstring& name);
// REG_DWORD data; 0 for anything else.
int32_t RegReadInt(HKEY root, const std::wstring& keyPath, const std::wstring& name);
// false when the key or value is missing; else the value as a REG_DWORD is not 0.
bool RegReadBool(HKEY root, const std::wstring& keyPath, const std::wstring& name);
// Of REG_BINARY data: the bytes of code 32 or more as text, from the drive
// letter before the first ":\" on; empty when there is no ":\".
std::wstring RegReadBinaryText(HKEY root, const std::wstring& keyPath, const std::wstring& name);
// REG_BINARY data of exactly 8 bytes as a double (a date-time value).
std::optional<double> RegReadFloat(HKEY root, const std::wstring& keyPath, const std::wstring& name);

// Writers (full access, creating the key); false when nothing was written.
bool RegWriteStr(HKEY root, const std::wstring& keyPath, const std::wstring& name, const std::wstring& text);
bool RegWriteInt(HKEY root, const std::wstring& keyPath, const std::wstring& name, int32_t value);
bool RegWriteBool(HKEY root, const std::wstring& keyPath, const std::wstring& name, bool value);
// The 8 bytes of the double as REG_BINARY (date-time values).
bool RegWriteFloat(HKEY root, const std::wstring& keyPath, const std::wstring& name, double value);

bool RegKeyExists(HKEY root, const std::wstring& keyPath);
bool RegHasSubKeys(HKEY root, const std::wstring& keyPath);
bool RegValueExists(HKEY root, const std::wstring& keyPath, const std::wstring& name);
// Deletes the value when the key opens with full access and holds it.
// (windows.h spells RegDeleteValue as RegDeleteValueW; both spellings reach
// this one through the three arguments.)
bool RegDeleteValue(HKEY root, const std::wstring& keyPath, const std::wstring& name);
// Whether the key opens with KEY_ALL_ACCESS (without creating it).
bool RegKeyWritable(HKEY root, const std::wstring& keyPath);

// One value's type and exact bytes (RegRawValue), read-only; nothing when
// the key or the value is missing or larger than maxBytes.
std::optional<RegRawValue> RegReadRaw(HKEY root, const std::wstring& keyPath, const std::wstring& name,
                                      size_t maxBytes);

// The same read telling why nothing came, with one open of the key (the
// undo journal records a missing value, but never a key it cannot open).
enum class RegLookup { KeyMissing, ValueMissing, TooLarge, Found };
RegLookup RegLookupValue(HKEY root, const std::wstring& keyPath, const std::wstring& name, size_t maxBytes,
                         RegRawValue& value);
// The same of a key the caller holds open (never KeyMissing).
RegLookup RegLookupValueInKey(HKEY openKey, const std::wstring& name, size_t maxBytes, RegRawValue& value);

// The current user's Run value "TuvoraSchedule": on writes the quoted path
// of TuvoraSchedule.exe beside the running executable, off deletes it. Does
// nothing when the Run key does not open with full access.
void SetScheduleAutostart(bool on);

// The Run key and the scheduler's value name there.
inline constexpr wchar_t kRunKey[] = L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kScheduleRunValue[] = L"TuvoraSchedule";

}  // namespace tuvora
