// Window regions cut from skin pictures.
#pragma once

#include <windows.h>

#include <vector>

#include "ui/core/bitmap.h"
#include "ui/core/gdi.h"
#include "ui/skin/skin_region.h"

namespace tuvora::ui {

// One region from banded rectangles, built in a single call.
Region RegionFromRects(const std::vector<PixelRect>& rects, int width, int height);

// Border band of 5 pixels: every skinned window but the main window.
Region SkinRegion(const Bitmap& skin);
// Border band of 68 pixels: the main window.
Region SkinRegionWide(const Bitmap& skin);

}  // namespace tuvora::ui
