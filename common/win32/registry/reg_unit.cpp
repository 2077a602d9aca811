/*
 * Reads, writes, lists and deletes registry values under a root and a key path. Each call opens
 * its key through OpenRegKey or CreateRegKey, which take off one leading backslash, and holds it
 * in a RegKey owner that closes it on return. Reads go through ReadRaw, which bounds the size and
 * rereads a value that grew, and the typed readers hand the raw value to the header's converters;
 * listing goes through NamesOf. SetScheduleAutostart sets or takes away the scheduler's value
 * under the Run key.
 */
#include "common/win32/registry/reg_unit.h"

#include "common/limits.h"
#include "common/win32/files/executable_folder.h"
#include "common/win32/files/text_file.h"

#include <cstring>

namespace tuvora {
namespace {

RegLookup ReadRaw(HKEY key, const std::wstring& name, size_t maxBytes, RegRawValue& value) {
  // The value may grow between the size query and the read: try again then.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Asked first with no buffer, for the type and the size in bytes; any failed query, missing
    // value or not, counts as missing.
    DWORD size = 0, type = REG_NONE;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      return RegLookup::ValueMissing;
    }
    value.type = type;
    // The type is already stored, so a caller sees it even when the data is too large.
    if (size > maxBytes) return RegLookup::TooLarge;
    value.data.resize(size);
    const LONG status =
        RegQueryValueExW(key, name.c_str(), nullptr, &type, size ? value.data.data() : nullptr, &size);
    value.type = type;
    // ERROR_MORE_DATA means the value grew after the size query; after three such tries the value
    // counts as TooLarge.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return RegLookup::ValueMissing;
    // size now holds the bytes written, which may be fewer than asked if the value shrank.
    value.data.resize(size);
    return RegLookup::Found;
  }
  return RegLookup::TooLarge;
}

std::optional<RegRawValue> ReadRawAt(HKEY root, const std::wstring& keyPath, const std::wstring& name) {
  // Missing keys, missing values and values over kMaxRegValueBytes all give nullopt here.
  return RegReadRaw(root, keyPath, name, limits::kMaxRegValueBytes);
}


bool WriteValue(HKEY root, const std::wstring& keyPath, const std::wstring& name, DWORD type,
                const void* data, size_t size) {
  // CreateRegKey opens the key or makes it with any missing keys on its path, so a write needs no
  // earlier step.
  const win32::RegKey key = CreateRegKey(root, keyPath);
  if (!key) return false;
  return RegSetValueExW(key.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data),
                        static_cast<DWORD>(size)) == ERROR_SUCCESS;
}

enum class NameKind { SubKeys, Values };

std::vector<std::wstring> NamesOf(HKEY key, NameKind kind) {
  std::vector<std::wstring> names;
  // One place more than the longest name, for the terminator the calls write.
  std::vector<wchar_t> buffer(limits::kMaxRegNameChars + 1);
  for (DWORD index = 0;; ++index) {
    // Reset at every index: the call replaces it with the name's length in characters, without the
    // terminator.
    DWORD length = static_cast<DWORD>(buffer.size());
    const LONG status =
        kind == NameKind::SubKeys
            ? RegEnumKeyExW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr)
            : RegEnumValueW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    // A name longer than the registry allows cannot be: skip it rather than stop.
    if (status == ERROR_MORE_DATA) continue;
    // Any other answer ends the list: a key that cannot be enumerated gives it
    // for every index (Wine's Perflib\009 answers ERROR_INVALID_HANDLE), so
    // going on would walk all 2^32 indexes.
    if (status != ERROR_SUCCESS) break;
    names.emplace_back(buffer.data(), length);
  }
  return names;
}

// The key is opened with KEY_ALL_ACCESS, so a key this process can only read gives no names and 0.
size_t GetNames(HKEY root, const std::wstring& keyPath, std::vector<std::wstring>& names, NameKind kind) {
  names.clear();
  const win32::RegKey key = OpenRegKey(root, keyPath, KEY_ALL_ACCESS);
  if (!key) return 0;
  names = NamesOf(key.get(), kind);
  return names.size();
}

}  // namespace

HKEY RootKey(RegRoot root) {
  switch (root) {
    case RegRoot::ClassesRoot:
      return HKEY_CLASSES_ROOT;
    case RegRoot::CurrentUser:
      return HKEY_CURRENT_USER;
    case RegRoot::LocalMachine:
      return HKEY_LOCAL_MACHINE;
    case RegRoot::Users:
      return HKEY_USERS;
  }
  // Reached only by a value outside the four named roots.
  return nullptr;
}

std::optional<RegRoot> RegRootOf(HKEY root) {
  // Any other predefined root, HKEY_CURRENT_CONFIG for one, gives nullopt.
  for (RegRoot known : {RegRoot::ClassesRoot, RegRoot::CurrentUser, RegRoot::LocalMachine, RegRoot::Users}) {
    if (RootKey(known) == root) return known;
  }
  return std::nullopt;
}

std::wstring RegApiPath(const std::wstring& keyPath) {
  // One leading backslash only: \Software\Sample becomes Software\Sample.
  return keyPath.starts_with(L'\\') ? keyPath.substr(1) : keyPath;
}

win32::RegKey OpenRegKey(HKEY root, const std::wstring& keyPath, REGSAM access) {
  HKEY key = nullptr;
  // On failure the empty owner tests false, which callers check before use.
  if (RegOpenKeyExW(root, RegApiPath(keyPath).c_str(), 0, access, &key) != ERROR_SUCCESS) return {};
  return win32::RegKey(key);
}

win32::RegKey CreateRegKey(HKEY root, const std::wstring& keyPath, REGSAM access) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, RegApiPath(keyPath).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return {};
  }
  return win32::RegKey(key);
}

size_t RegGetKeyNames(HKEY root, const std::wstring& keyPath, std::vector<std::wstring>& names) {
  return GetNames(root, keyPath, names, NameKind::SubKeys);
}

size_t RegGetValueNames(HKEY root, const std::wstring& keyPath, std::vector<std::wstring>& names) {
  return GetNames(root, keyPath, names, NameKind::Values);
}

std::vector<std::wstring> RegSubKeyNamesOf(HKEY openKey) { return NamesOf(openKey, NameKind::SubKeys); }

std::vector<std::wstring> RegValueNamesOf(HKEY openKey) { return NamesOf(openKey, NameKind::Values); }

RegLookup RegLookupValue(HKEY root, const std::wstring& keyPath, const std::wstring& name, size_t maxBytes,
                         RegRawValue& value) {
  const win32::RegKey key = OpenRegKey(root, keyPath, KEY_READ);
  // Telling a missing key from a missing value lets callers treat the two apart.
  if (!key) return RegLookup::KeyMissing;
  return ReadRaw(key.get(), name, maxBytes, value);
}

RegLookup RegLookupValueInKey(HKEY openKey, const std::wstring& name, size_t maxBytes, RegRawValue& value) {
  return ReadRaw(openKey, name, maxBytes, value);
}

std::optional<RegRawValue> RegReadRaw(HKEY root, const std::wstring& keyPath, const std::wstring& name,
                                      size_t maxBytes) {
  RegRawValue value;
  if (RegLookupValue(root, keyPath, name, maxBytes, value) != RegLookup::Found) return std::nullopt;
  return value;
}

std::wstring RegReadStr(HKEY root, const std::wstring& keyPath, const std::wstring& name) {
  return RegStringOf(ReadRawAt(root, keyPath, name));
}

std::wstring RegReadStrFromKey(HKEY openKey, const std::wstring& name) {
  RegRawValue value;
  // A null key reads as empty, like a missing value, without a call.
  if (openKey == nullptr || ReadRaw(openKey, name, limits::kMaxRegValueBytes, value) != RegLookup::Found) {
    return std::wstring();
  }
  return RegStringOf(value);
}

int32_t RegReadInt(HKEY root, const std::wstring& keyPath, const std::wstring& name) {
  return RegIntOf(ReadRawAt(root, keyPath, name));
}

bool RegReadBool(HKEY root, const std::wstring& keyPath, const std::wstring& name) {
  // Any nonzero integer counts as true; RegWriteBool writes 1 or 0.
  return RegReadInt(root, keyPath, name) != 0;
}

std::wstring RegReadBinaryText(HKEY root, const std::wstring& keyPath, const std::wstring& name) {
  return RegBinaryTextOf(ReadRawAt(root, keyPath, name), DecodeAnsi);
}

std::optional<double> RegReadFloat(HKEY root, const std::wstring& keyPath, const std::wstring& name) {
  const std::optional<RegRawValue> value = ReadRawAt(root, keyPath, name);
  // Only eight bytes of REG_BINARY count, the form RegWriteFloat writes; a value of any other type
  // or size gives nullopt.
  if (!value || value->type != REG_BINARY || value->data.size() != sizeof(double)) return std::nullopt;
  double number = 0;
  std::memcpy(&number, value->data.data(), sizeof number);
  return number;
}

bool RegWriteStr(HKEY root, const std::wstring& keyPath, const std::wstring& name, const std::wstring& text) {
  // The byte count holds the terminator: the text ab is written as three characters, six bytes.
  return WriteValue(root, keyPath, name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

bool RegWriteInt(HKEY root, const std::wstring& keyPath, const std::wstring& name, int32_t value) {
  return WriteValue(root, keyPath, name, REG_DWORD, &value, sizeof value);
}

bool RegWriteBool(HKEY root, const std::wstring& keyPath, const std::wstring& name, bool value) {
  return RegWriteInt(root, keyPath, name, value ? 1 : 0);
}

bool RegWriteFloat(HKEY root, const std::wstring& keyPath, const std::wstring& name, double value) {
  return WriteValue(root, keyPath, name, REG_BINARY, &value, sizeof value);
}

bool RegKeyExists(HKEY root, const std::wstring& keyPath) { return OpenRegKey(root, keyPath, KEY_READ).valid(); }

bool RegHasSubKeys(HKEY root, const std::wstring& keyPath) {
  const win32::RegKey key = OpenRegKey(root, keyPath, KEY_READ);
  if (!key) return false;
  DWORD subKeys = 0;
  // The subkey count comes from RegQueryInfoKeyW; a failed query counts as none.
  return RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         subKeys > 0;
}

bool RegValueExists(HKEY root, const std::wstring& keyPath, const std::wstring& name) {
  const win32::RegKey key = OpenRegKey(root, keyPath, KEY_READ);
  return key && RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool RegDeleteValue(HKEY root, const std::wstring& keyPath, const std::wstring& name) {
  const win32::RegKey key = OpenRegKey(root, keyPath, KEY_ALL_ACCESS);
  // The value is asked for first, so a missing one answers false without a delete call; the key
  // needs full access.
  return key && RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         ::RegDeleteValueW(key.get(), name.c_str()) == ERROR_SUCCESS;
}

bool RegKeyWritable(HKEY root, const std::wstring& keyPath) {
  // Writable means the key opens with full access; the key is closed again at once.
  return OpenRegKey(root, keyPath, KEY_ALL_ACCESS).valid();
}

void SetScheduleAutostart(bool on) {
  // The Run key is opened, never made: when it is missing nothing is written or taken away, and
  // failures of the calls below are not reported.
  const win32::RegKey key = OpenRegKey(HKEY_CURRENT_USER, kRunKey, KEY_ALL_ACCESS);
  if (!key) return;
  if (on) {
    const std::wstring folder = ExecutableFolder();
    // Without the executable's folder no command can be built, so the value stays as it was.
    if (folder.empty()) return;
    // Quoted, so a folder with blanks cannot start a different program.
    const std::wstring command = L"\"" + folder + L"TuvoraSchedule.exe\"";
    RegSetValueExW(key.get(), kScheduleRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  } else if (RegQueryValueExW(key.get(), kScheduleRunValue, nullptr, nullptr, nullptr, nullptr) ==
             ERROR_SUCCESS) {
    ::RegDeleteValueW(key.get(), kScheduleRunValue);
  }
}

}  // namespace tuvora
