// A picture of a form: decoded pixels (for the window region) and a GDI bitmap (for painting).
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "ui/core/gdi.h"
#include "ui/skin/pixel_grid.h"

namespace tuvora::ui {

// A 32-bit top-down DIB section of width x height; bits receives its pixels (0x00RRGGBB).
BitmapHandle CreateTopDownDib(int width, int height, void** bits);

class Bitmap {
 public:
  // From the program's raw-data resource of that name (a .bmp file); throws when
  // the resource is missing or not a bitmap the decoder accepts.
  static std::shared_ptr<const Bitmap> FromResource(const wchar_t* name, HMODULE module = nullptr);
  static std::shared_ptr<const Bitmap> FromBmpBytes(const void* data, std::size_t size);
  static std::shared_ptr<const Bitmap> FromGrid(PixelGrid grid);

  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  int width() const { return grid_.width(); }
  int height() const { return grid_.height(); }
  const PixelGrid& pixels() const { return grid_; }
  HBITMAP handle() const { return handle_.get(); }
  // The suite's rule for every picture: the colour of pixel (1, 1) is its transparent colour.
  Colour transparent_colour() const { return grid_.At(1, 1); }

  explicit Bitmap(PixelGrid grid);

 private:
  PixelGrid grid_;
  BitmapHandle handle_;
};

}  // namespace tuvora::ui
