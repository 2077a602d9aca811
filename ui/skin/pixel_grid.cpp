/*
 * Keeps the pixels only when both sides are positive and the vector holds exactly width times
 * height colours; otherwise the grid stays empty.
 */
#include "ui/skin/pixel_grid.h"

namespace tuvora::ui {

PixelGrid::PixelGrid(int width, int height, std::vector<Colour> pixels) {
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return;
  width_ = width;
  height_ = height;
  pixels_ = std::move(pixels);
}

}  // namespace tuvora::ui
