// A decoded bitmap as rows of 0xRRGGBB colours, top row first. Platform-free.
#pragma once

#include <cstdint>
#include <vector>

namespace tuvora::ui {

using Colour = std::uint32_t;  // 0x00RRGGBB

inline constexpr Colour Rgb(int r, int g, int b) {
  return (static_cast<Colour>(r & 255) << 16) | (static_cast<Colour>(g & 255) << 8) |
         static_cast<Colour>(b & 255);
}

// Answered for a pixel outside the grid: no real colour has a high byte.
inline constexpr Colour kNoPixel = 0xFF000000u;

class PixelGrid {
 public:
  PixelGrid() = default;
  // pixels holds width x height colours, top row first; a size mismatch gives an empty grid.
  PixelGrid(int width, int height, std::vector<Colour> pixels);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }

  // The one accessor of every pixel read: kNoPixel outside the grid.
  Colour At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return kNoPixel;
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
  }

  const std::vector<Colour>& pixels() const { return pixels_; }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Colour> pixels_;
};

}  // namespace tuvora::ui
