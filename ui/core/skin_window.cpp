/*
 * Turns the rectangle lists of SkinRegionRects into one GDI region; two wrappers fix the band
 * width for ordinary windows and the main window.
 */
#include "ui/core/skin_window.h"

#include <cstring>
#include <stdexcept>

#include "ui/metrics.h"

namespace tuvora::ui {

Region RegionFromRects(const std::vector<PixelRect>& rects, int width, int height) {
  // RGNDATA is a header followed directly by the rectangles, so one buffer holds both.
  std::vector<unsigned char> buffer(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  RGNDATA* data = reinterpret_cast<RGNDATA*>(buffer.data());
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(rects.size());
  data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  // The bounds cover the whole skin picture.
  data->rdh.rcBound = {0, 0, width, height};
  RECT* out = reinterpret_cast<RECT*>(buffer.data() + sizeof(RGNDATAHEADER));
  for (std::size_t i = 0; i < rects.size(); ++i) out[i] = {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
  Region region(ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()), data));
  // A failed ExtCreateRegion throws instead of handing back a null region.
  if (!region) throw std::runtime_error("cannot create the window region");
  return region;
}

Region SkinRegion(const Bitmap& skin) {
  return RegionFromRects(SkinRegionRects(skin.pixels(), kSkinBand), skin.width(), skin.height());
}

Region SkinRegionWide(const Bitmap& skin) {
  return RegionFromRects(SkinRegionRects(skin.pixels(), kSkinBandWide), skin.width(), skin.height());
}

}  // namespace tuvora::ui
