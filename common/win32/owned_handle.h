// One owner for every Win32 handle kind: closed once when it goes, moved but never copied.
// A kind is a small traits struct: the raw type, its "none" value, what counts as open,
// and the call that closes it. Add a kind here rather than writing another owner class.
#pragma once

#include <windows.h>

#include <utility>

namespace tuvora::win32 {

template <typename Traits>
class Owned {
 public:
  using Raw = typename Traits::Raw;

  Owned() noexcept = default;
  explicit Owned(Raw raw) noexcept : raw_(raw) {}
  ~Owned() { reset(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : raw_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  bool valid() const { return Traits::IsOpen(raw_); }
  explicit operator bool() const { return valid(); }
  Raw get() const { return raw_; }
  // Gives the handle up: the caller closes it.
  Raw release() noexcept { return std::exchange(raw_, Traits::None()); }
  // Closes what is held and takes raw in its place.
  void reset(Raw raw = Traits::None()) noexcept {
    const Raw old = std::exchange(raw_, raw);
    if (Traits::IsOpen(old)) Traits::Close(old);
  }
  // Closes now; false when the close call failed (for files: a buffered write may be lost).
  // Nothing held counts as closed.
  bool Close() noexcept {
    if (!valid()) return true;
    return Traits::Close(release());
  }
  // The slot for an out-parameter (RegOpenKeyExW(..., &key)): closes what is held first.
  Raw* put() noexcept {
    reset();
    return &raw_;
  }

 private:
  Raw raw_ = Traits::None();
};

// Kernel objects: files, mappings, mutexes, processes, threads, tokens. CreateFileW answers
// INVALID_HANDLE_VALUE on failure, the others null: both mean nothing is held.
struct KernelHandleTraits {
  using Raw = HANDLE;
  static Raw None() { return nullptr; }
  static bool IsOpen(Raw raw) { return raw != nullptr && raw != INVALID_HANDLE_VALUE; }
  static bool Close(Raw raw) { return CloseHandle(raw) != FALSE; }
};

// FindFirstFileW / FindFirstFileExW searches.
struct FindHandleTraits {
  using Raw = HANDLE;
  static Raw None() { return INVALID_HANDLE_VALUE; }
  static bool IsOpen(Raw raw) { return raw != INVALID_HANDLE_VALUE && raw != nullptr; }
  static bool Close(Raw raw) { return FindClose(raw) != FALSE; }
};

// Opened or created registry keys (never a predefined root such as HKEY_LOCAL_MACHINE).
struct RegKeyTraits {
  using Raw = HKEY;
  static Raw None() { return nullptr; }
  static bool IsOpen(Raw raw) { return raw != nullptr; }
  static bool Close(Raw raw) { return RegCloseKey(raw) == ERROR_SUCCESS; }
};

// Memory the system handed out with LocalAlloc (ConvertSidToStringSidW, FormatMessageW).
struct LocalMemoryTraits {
  using Raw = HLOCAL;
  static Raw None() { return nullptr; }
  static bool IsOpen(Raw raw) { return raw != nullptr; }
  static bool Close(Raw raw) { return LocalFree(raw) == nullptr; }
};

// The kinds whose "none" is null and whose close call answers nonzero when it worked.
template <typename Handle, auto CloseCall>
struct NullIsNoneTraits {
  using Raw = Handle;
  static Raw None() { return nullptr; }
  static bool IsOpen(Raw raw) { return raw != nullptr; }
  static bool Close(Raw raw) { return CloseCall(raw) != FALSE; }
};

using KernelHandle = Owned<KernelHandleTraits>;
using FindHandle = Owned<FindHandleTraits>;
using RegKey = Owned<RegKeyTraits>;
using LocalMemory = Owned<LocalMemoryTraits>;
// Loaded libraries. Free what the library made before its owner goes (declare the owner
// first among the members, so it is destroyed last).
using Module = Owned<NullIsNoneTraits<HMODULE, &FreeLibrary>>;
// Views from MapViewOfFile.
using MappedView = Owned<NullIsNoneTraits<void*, &UnmapViewOfFile>>;
// GDI objects: regions, fonts, brushes, bitmaps (never one still selected into a DC).
template <typename Handle>
using GdiObject = Owned<NullIsNoneTraits<Handle, &DeleteObject>>;
// Device contexts from CreateCompatibleDC.
using MemoryDc = Owned<NullIsNoneTraits<HDC, &DeleteDC>>;
// Icons from ExtractIconW or CreateIconIndirect.
using Icon = Owned<NullIsNoneTraits<HICON, &DestroyIcon>>;
// Menus not attached to a window (CreatePopupMenu).
using Menu = Owned<NullIsNoneTraits<HMENU, &DestroyMenu>>;

}  // namespace tuvora::win32
