/*
 * Turns decoded pixel grids into GDI bitmaps: resources and raw .bmp bytes are decoded to a grid,
 * which FromGrid checks and the constructor copies into a 32-bit top-down DIB section while
 * keeping the grid itself.
 */
#include "ui/core/bitmap.h"

#include <cstring>
#include <stdexcept>

#include "ui/core/text.h"
#include "ui/skin/bmp_image.h"

namespace tuvora::ui {

BitmapHandle CreateTopDownDib(int width, int height, void** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, as the grids
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  *bits = nullptr;
  BitmapHandle dib(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0));
  // Without pixel memory the handle is released, so callers need only test the handle.
  if (!*bits) dib.reset();
  return dib;
}

Bitmap::Bitmap(PixelGrid grid) : grid_(std::move(grid)) {
  // An empty grid gets no GDI bitmap; FromGrid rejects that case before construction.
  if (grid_.empty()) return;
  void* bits = nullptr;
  handle_ = CreateTopDownDib(grid_.width(), grid_.height(), &bits);
  if (!handle_) throw std::runtime_error("cannot create a bitmap of the picture");
  // 0x00RRGGBB is exactly the BGRX byte order of a 32-bit DIB.
  std::memcpy(bits, grid_.pixels().data(), grid_.pixels().size() * sizeof(Colour));
  GdiFlush();
}

std::shared_ptr<const Bitmap> Bitmap::FromGrid(PixelGrid grid) {
  if (grid.empty()) throw std::runtime_error("empty picture");
  return std::make_shared<const Bitmap>(std::move(grid));
}

std::shared_ptr<const Bitmap> Bitmap::FromBmpBytes(const void* data, std::size_t size) {
  std::string reason;
  // The decoder's reason for refusing is appended to the thrown message.
  auto grid = DecodeBmp({static_cast<const std::uint8_t*>(data), size}, &reason);
  if (!grid) throw std::runtime_error("picture is not a usable bitmap: " + reason);
  return FromGrid(std::move(*grid));
}

std::shared_ptr<const Bitmap> Bitmap::FromResource(const wchar_t* name, HMODULE module) {
  if (!module) module = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(module, name, MAKEINTRESOURCEW(10));  // RT_RCDATA
  // Each step runs only if the previous one succeeded, so any failure ends in the one
  // missing-resource error.
  HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) throw std::runtime_error("picture resource missing: " + Utf8(name));
  return FromBmpBytes(data, SizeofResource(module, info));
}

}  // namespace tuvora::ui
