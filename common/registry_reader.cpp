/*
 * Implements the reader's helpers over the abstract Open that each concrete reader supplies. Each
 * by-path method opens the key once, reads or lists once, and lets the key close when it leaves
 * scope. The free Reg*Of functions turn a raw read into a typed result, so a missing key, a
 * missing value and a value of the wrong type all yield the same empty result.
 */
#include "common/registry_reader.h"

#include "common/path_text.h"

namespace tuvora {

// Joins each pair of bytes low byte first, e.g. 41 00 42 00 00 00 gives "AB". The loop needs two
// bytes left, so an odd last byte is skipped, and the text stops at the first NUL unit even if
// more data follows.
std::wstring RegStringData(const std::vector<uint8_t>& data) {
  std::wstring text;
  text.reserve(data.size() / 2);
  for (size_t at = 0; at + 1 < data.size(); at += 2) {
    const wchar_t unit = static_cast<wchar_t>(data[at] | (data[at + 1] << 8));
    if (unit == L'\0') break;
    text.push_back(unit);
  }
  return text;
}

std::wstring RegStringOf(const std::optional<RegRawValue>& value) {
  // REG_EXPAND_SZ text is returned as stored, with its %names% left in place.
  if (!value || (value->type != kRegSz && value->type != kRegExpandSz)) return std::wstring();
  return UpperAsciiLetters(RegStringData(value->data));
}

int32_t RegIntOf(const std::optional<RegRawValue>& value) {
  // The size must be exactly four bytes: e.g. 1A 00 00 00 gives 26, FF FF FF FF gives -1.
  if (!value || value->type != kRegDword || value->data.size() != sizeof(int32_t)) return 0;
  const std::vector<uint8_t>& d = value->data;
  return static_cast<int32_t>(static_cast<uint32_t>(d[0]) | static_cast<uint32_t>(d[1]) << 8 |
                              static_cast<uint32_t>(d[2]) << 16 | static_cast<uint32_t>(d[3]) << 24);
}

std::wstring RegBinaryTextOf(const std::optional<RegRawValue>& value, AnsiDecoder decodeAnsi) {
  if (!value || value->type != kRegBinary || value->data.empty()) return std::wstring();
  std::string bytes;
  for (uint8_t byte : value->data) {
    // Bytes below 32 are dropped, including NULs and line breaks, so the decoder sees only the
    // printable bytes joined together.
    if (byte >= 32) bytes += static_cast<char>(byte);
  }
  // Data made only of control bytes returns empty without calling the decoder.
  if (bytes.empty()) return std::wstring();
  return FromDriveLetter(decodeAnsi(bytes));
}

std::vector<std::wstring> RegistryReader::KeyNames(RegRoot root, const std::wstring& keyPath) const {
  // Opened with full access, so a key the user may only read lists no names.
  const std::unique_ptr<RegistryKey> key = Open(root, keyPath, RegAccess::Full);
  return key ? key->SubKeyNames() : std::vector<std::wstring>();
}

std::vector<std::wstring> RegistryReader::ValueNames(RegRoot root, const std::wstring& keyPath) const {
  const std::unique_ptr<RegistryKey> key = Open(root, keyPath, RegAccess::Full);
  return key ? key->ValueNames() : std::vector<std::wstring>();
}

std::optional<RegRawValue> RegistryReader::ReadRaw(RegRoot root, const std::wstring& keyPath,
                                                   const std::wstring& name) const {
  const std::unique_ptr<RegistryKey> key = Open(root, keyPath, RegAccess::Read);
  return key ? key->Read(name) : std::nullopt;
}

std::wstring RegistryReader::ReadStr(RegRoot root, const std::wstring& keyPath, const std::wstring& name) const {
  return RegStringOf(ReadRaw(root, keyPath, name));
}

int32_t RegistryReader::ReadInt(RegRoot root, const std::wstring& keyPath, const std::wstring& name) const {
  return RegIntOf(ReadRaw(root, keyPath, name));
}

std::wstring RegistryReader::ReadBinaryText(RegRoot root, const std::wstring& keyPath,
                                            const std::wstring& name) const {
  return RegBinaryTextOf(ReadRaw(root, keyPath, name), ansiDecoder());
}

// The only test here that takes a view; every other method reads the native view.
bool RegistryReader::KeyExists(RegRoot root, const std::wstring& keyPath, RegView view) const {
  return Open(root, keyPath, RegAccess::Read, view) != nullptr;
}

bool RegistryReader::HasSubKeys(RegRoot root, const std::wstring& keyPath) const {
  const std::unique_ptr<RegistryKey> key = Open(root, keyPath, RegAccess::Read);
  if (!key) return false;
  // A key that cannot report its counts is treated as having no sub-keys.
  const std::optional<RegKeyCounts> counts = key->Counts();
  return counts && counts->subKeys > 0;
}

bool RegistryReader::ValueExists(RegRoot root, const std::wstring& keyPath, const std::wstring& name) const {
  const std::unique_ptr<RegistryKey> key = Open(root, keyPath, RegAccess::Read);
  return key && key->HasValue(name);
}

bool RegistryReader::KeyWritable(RegRoot root, const std::wstring& keyPath) const {
  return Open(root, keyPath, RegAccess::Full) != nullptr;
}

}  // namespace tuvora
