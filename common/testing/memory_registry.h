// A registry held in memory, for tests of what reads the registry through a
// RegistryReader (common/registry_reader.h): the registry checks and the
// cleaning steps judge its keys as they judge the system's, without Windows.
// It follows the system's rules where those readers see them:
// - names compare without regard to case (a to z and the Latin letters) and
//   keep the case they were made with;
// - sub-keys are listed in the order of their upper-case names, values in
//   the order they were made (the system's own orders);
// - a path may begin with a backslash and end with one;
// - strings are stored as the system stores them: UTF-16LE with a closing NUL;
// - a key made read-only does not open with full access, and a key made
//   closed does not open at all (a key the user may not read);
// - the 32-bit view (RegView::Wow32) is a tree of its own beside the native
//   one, holding only what a test put there.
// ANSI bytes are read as Latin-1. Writers make the missing keys of a path.
// Platform-free. One thread; keys opened from it must not outlive it, and the
// tree is not changed while a key of it is open.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/registry_reader.h"

namespace tuvora::test {

enum class KeyAccess { Full, ReadOnly, Closed };

class MemoryRegistry final : public RegistryReader {
 public:
  MemoryRegistry();
  ~MemoryRegistry() override;
  MemoryRegistry(const MemoryRegistry&) = delete;
  MemoryRegistry& operator=(const MemoryRegistry&) = delete;

  // Makes the key and the missing keys above it.
  void AddKey(RegRoot root, const std::wstring& keyPath, RegView view = RegView::Native);
  // Writes one value (the empty name: the default value), replacing one of
  // the same name in its place.
  void SetValue(RegRoot root, const std::wstring& keyPath, const std::wstring& name, RegRawValue value,
                RegView view = RegView::Native);
  void SetString(RegRoot root, const std::wstring& keyPath, const std::wstring& name, const std::wstring& text,
                 uint32_t type = kRegSz);
  void SetDword(RegRoot root, const std::wstring& keyPath, const std::wstring& name, uint32_t value);
  void SetBinary(RegRoot root, const std::wstring& keyPath, const std::wstring& name, std::string_view bytes);
  // Who may open the key (made when missing); its sub-keys keep their own.
  void SetAccess(RegRoot root, const std::wstring& keyPath, KeyAccess access);

  // RegistryReader.
  std::unique_ptr<RegistryKey> Open(RegRoot root, const std::wstring& keyPath, RegAccess access,
                                    RegView view = RegView::Native) const override;
  AnsiDecoder ansiDecoder() const override;

  struct Node;

 private:
  Node& Make(RegRoot root, const std::wstring& keyPath, RegView view);

  // One tree per root and view.
  std::array<std::unique_ptr<Node>, 8> roots_;
};

// The bytes the system stores for a string value: UTF-16LE with a closing NUL.
std::vector<uint8_t> Utf16Bytes(const std::wstring& text);

}  // namespace tuvora::test
