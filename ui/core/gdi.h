// The window layer's names for the GDI owners of common/win32/owned_handle.h.
#pragma once

#include <windows.h>

#include "common/win32/owned_handle.h"

namespace tuvora::ui {

template <typename Handle>
using GdiObject = win32::GdiObject<Handle>;

using Region = GdiObject<HRGN>;
using Font = GdiObject<HFONT>;
using Brush = GdiObject<HBRUSH>;
using BitmapHandle = GdiObject<HBITMAP>;

// A memory device context, deleted with its previous bitmap put back.
class MemoryDc {
 public:
  explicit MemoryDc(HDC compatible_with = nullptr) : dc_(CreateCompatibleDC(compatible_with)) {}
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  ~MemoryDc() {
    if (old_) SelectObject(dc_.get(), old_);
  }
  HDC get() const { return dc_.get(); }
  void Select(HBITMAP bitmap) {
    HGDIOBJ previous = SelectObject(dc_.get(), bitmap);
    if (!old_) old_ = previous;
  }

 private:
  win32::MemoryDc dc_;
  HGDIOBJ old_ = nullptr;
};

// Colour of the layer (0xRRGGBB) as a GDI COLORREF (0x00BBGGRR).
inline COLORREF ToColorRef(unsigned colour) {
  return RGB((colour >> 16) & 255, (colour >> 8) & 255, colour & 255);
}

}  // namespace tuvora::ui
