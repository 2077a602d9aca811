// The window shape cut from a skin picture. Platform-free: the Win32 edge turns
// the rectangles into a region (ui/core/skin_window.h).
//
// The transparent colour is the colour of pixel (1, 1). Only pixels of that colour
// inside the border band (the top and bottom `band` rows, and the left and right
// `band` columns between them) leave the window; the inner rectangle always stays.
#pragma once

#include <vector>

#include "ui/skin/pixel_grid.h"

namespace tuvora::ui {

struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const PixelRect&) const = default;
};

// The horizontal runs of the transparent colour in rows y0..y1-1, columns x0..x1-1,
// one one-pixel-high rectangle each, in the classic form: the count of a row starts
// at column 0, so the first run may begin one pixel left of x0. Each run is one
// region subtraction in the per-run method.
std::vector<PixelRect> CutTransparentRuns(const PixelGrid& grid, int x0, int y0, int x1, int y1);

// The kept part of the skin as y-banded rectangles (rows with the same spans merged),
// ready for one region build. Never cuts a pixel outside the band or of another colour.
std::vector<PixelRect> SkinRegionRects(const PixelGrid& grid, int band);

}  // namespace tuvora::ui
