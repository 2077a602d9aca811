// The registry as the registry checks and the cleaning steps read it: keys
// opened by root and path, values read with their type and exact bytes,
// sub-key and value names listed. The system's registry is one reader
// (common/win32/registry/system_registry.h, over the registry helpers); tests give an
// in-memory one (common/testing/memory_registry.h), so what decides on the
// registry's contents is tested without Windows. Reading only: every change
// goes through the undo journal and the fix script. Platform-free: no
// windows.h.
//
// Paths are relative to a root or to an open key and may begin with one
// backslash ("\Software\X" and "Software\X" address the same key); an empty
// path (or "\") is the key itself. Names compare without regard to case.
//
// Lifecycle: a RegistryKey is open from the Open that made it until it is
// destroyed, and never outlives its reader. Open answers null for a key that
// is missing or does not open with the access asked. Threading: one thread
// per reader.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/reg_script.h"

namespace tuvora {

// One value's type (kRegSz, kRegDword, ...) and exact bytes.
struct RegRawValue {
  uint32_t type = kRegNone;
  std::vector<uint8_t> data;
};

// The text of string data as stored (UTF-16LE): up to the first NUL, an odd
// last byte ignored.
std::wstring RegStringData(const std::vector<uint8_t>& data);

// The registry helpers' reading rules, on what a read gave (nothing: the key
// or the value is missing):
// REG_SZ or REG_EXPAND_SZ data (not expanded) with only a to z upper-cased;
// empty for any other type.
std::wstring RegStringOf(const std::optional<RegRawValue>& value);
// A 4-byte REG_DWORD as a signed number; 0 for anything else.
int32_t RegIntOf(const std::optional<RegRawValue>& value);
// Of REG_BINARY data: the bytes of code 32 or more as text (decodeAnsi: the
// ANSI code page), from the drive letter before the first ":\" on; empty
// when there is no ":\".
std::wstring RegBinaryTextOf(const std::optional<RegRawValue>& value, AnsiDecoder decodeAnsi);

// Read: anyone who may read the key. Full: the key opens with every right,
// so a key the user may read but not change does not open this way.
enum class RegAccess { Read, Full };
// The 32-bit programs' view of the classes and the machine's software
// (where a 32-bit program registers), beside the native one.
enum class RegView { Native, Wow32 };

struct RegKeyCounts {
  uint32_t subKeys = 0;
  uint32_t values = 0;
};

class RegistryKey {
 public:
  virtual ~RegistryKey() = default;

  // A key below this one (an empty path: this key again).
  virtual std::unique_ptr<RegistryKey> Open(const std::wstring& subKey, RegAccess access) const = 0;
  // The value's type and bytes (the empty name: the default value); nothing
  // when it is missing or larger than limits::kMaxRegValueBytes.
  virtual std::optional<RegRawValue> Read(const std::wstring& name) const = 0;
  // Whether the key holds the value, whatever its size.
  virtual bool HasValue(const std::wstring& name) const = 0;
  // The names in the registry's order; a name too long for the registry is
  // left out, and a key that stops answering ends the list.
  virtual std::vector<std::wstring> SubKeyNames() const = 0;
  virtual std::vector<std::wstring> ValueNames() const = 0;
  // How many sub-keys and values the key holds; nothing when it cannot say.
  virtual std::optional<RegKeyCounts> Counts() const = 0;

  // RegStringOf of the value.
  std::wstring ReadStr(const std::wstring& name) const { return RegStringOf(Read(name)); }
};

class RegistryReader {
 public:
  virtual ~RegistryReader() = default;

  virtual std::unique_ptr<RegistryKey> Open(RegRoot root, const std::wstring& keyPath, RegAccess access,
                                            RegView view = RegView::Native) const = 0;
  // How bytes in the ANSI code page become text (binary data that carry a path).
  virtual AnsiDecoder ansiDecoder() const = 0;

  // The registry helpers' reads by root and path (RegGetKeyNames, RegReadStr,
  // ... of common/win32/registry/reg_unit.h), each one Open and one read:
  // the names of a key opened with full access (empty when it does not open);
  std::vector<std::wstring> KeyNames(RegRoot root, const std::wstring& keyPath) const;
  std::vector<std::wstring> ValueNames(RegRoot root, const std::wstring& keyPath) const;
  // the typed reads of a key opened for reading;
  std::wstring ReadStr(RegRoot root, const std::wstring& keyPath, const std::wstring& name) const;
  int32_t ReadInt(RegRoot root, const std::wstring& keyPath, const std::wstring& name) const;
  std::wstring ReadBinaryText(RegRoot root, const std::wstring& keyPath, const std::wstring& name) const;
  std::optional<RegRawValue> ReadRaw(RegRoot root, const std::wstring& keyPath, const std::wstring& name) const;
  // the tests: opens for reading, has a sub-key, holds the value, opens with
  // full access.
  bool KeyExists(RegRoot root, const std::wstring& keyPath, RegView view = RegView::Native) const;
  bool HasSubKeys(RegRoot root, const std::wstring& keyPath) const;
  bool ValueExists(RegRoot root, const std::wstring& keyPath, const std::wstring& name) const;
  bool KeyWritable(RegRoot root, const std::wstring& keyPath) const;
};

}  // namespace tuvora
