/*
 * Adapts the registry helpers to the RegistryReader interface. SystemReader::Open turns a root,
 * path, access and view into an opened key and wraps it in a SystemKey. Each SystemKey owns its
 * handle, and its reads, name lists, counts and sub-key opens all go through that handle. A
 * sub-key opened from it becomes a SystemKey with its own handle, and any open that fails gives
 * null rather than a key. SystemRegistry hands every caller the same stateless reader.
 */
#include "common/win32/registry/system_registry.h"

#include "common/limits.h"
#include "common/win32/files/text_file.h"
#include "common/win32/owned_handle.h"
#include "common/win32/registry/reg_unit.h"

namespace tuvora {
namespace {

// Full maps to KEY_ALL_ACCESS; every other access only reads.
REGSAM AccessOf(RegAccess access) { return access == RegAccess::Full ? KEY_ALL_ACCESS : KEY_READ; }

class SystemKey final : public RegistryKey {
 public:
  explicit SystemKey(win32::RegKey key) : key_(std::move(key)) {}

  std::unique_ptr<RegistryKey> Open(const std::wstring& subKey, RegAccess access) const override {
    // The sub-key is opened relative to this key's handle with the access flags alone; no view
    // flag is added here.
    win32::RegKey sub = OpenRegKey(key_.get(), subKey, AccessOf(access));
    if (!sub) return nullptr;
    return std::make_unique<SystemKey>(std::move(sub));
  }

  std::optional<RegRawValue> Read(const std::wstring& name) const override {
    // Most data fit this buffer: one query instead of a size query and a read.
    uint8_t buffer[512];
    DWORD type = REG_NONE, size = sizeof buffer;
    const LONG status = RegQueryValueExW(key_.get(), name.c_str(), nullptr, &type, buffer, &size);
    // Data over 512 bytes take a second, sized lookup, bounded by limits::kMaxRegValueBytes; a
    // value larger than that, or gone meanwhile, gives nullopt.
    if (status == ERROR_MORE_DATA) {
      RegRawValue value;
      if (RegLookupValueInKey(key_.get(), name, limits::kMaxRegValueBytes, value) != RegLookup::Found) {
        return std::nullopt;
      }
      return value;
    }
    if (status != ERROR_SUCCESS) return std::nullopt;
    // After the query, size holds the bytes actually written, so only those are copied.
    return RegRawValue{type, std::vector<uint8_t>(buffer, buffer + size)};
  }

  bool HasValue(const std::wstring& name) const override {
    // Null type, data and size pointers ask only whether the value exists.
    return RegQueryValueExW(key_.get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }

  std::vector<std::wstring> SubKeyNames() const override { return RegSubKeyNamesOf(key_.get()); }
  std::vector<std::wstring> ValueNames() const override { return RegValueNamesOf(key_.get()); }

  std::optional<RegKeyCounts> Counts() const override {
    DWORD subKeys = 0, values = 0;
    // Only the sub-key and value counts are asked for; a failed query gives nullopt, not zero
    // counts.
    if (RegQueryInfoKeyW(key_.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    return RegKeyCounts{subKeys, values};
  }

 private:
  win32::RegKey key_;
};

class SystemReader final : public RegistryReader {
 public:
  std::unique_ptr<RegistryKey> Open(RegRoot root, const std::wstring& keyPath, RegAccess access,
                                    RegView view) const override {
    // Only Wow32 adds KEY_WOW64_32KEY (the 32-bit view); any other view adds no flag.
    const REGSAM viewFlag = view == RegView::Wow32 ? KEY_WOW64_32KEY : 0;
    win32::RegKey key = OpenRegKey(RootKey(root), keyPath, AccessOf(access) | viewFlag);
    if (!key) return nullptr;
    return std::make_unique<SystemKey>(std::move(key));
  }

  AnsiDecoder ansiDecoder() const override { return DecodeAnsi; }
};

}  // namespace

const RegistryReader& SystemRegistry() {
  static const SystemReader reader;
  return reader;
}

}  // namespace tuvora
