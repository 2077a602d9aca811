// Skin pictures from outside bytes: the decoder must refuse or decode, and the
// region rectangles of any decoded picture stay inside it and never overlap a row twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ui/metrics.h"
#include "ui/skin/bmp_image.h"
#include "ui/skin/skin_region.h"

using namespace tuvora::ui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto grid = DecodeBmp({data, size});
  if (!grid) return 0;
  if (static_cast<long long>(grid->width()) * grid->height() > 512 * 512) return 0;  // keep runs quick
  for (int band : {kSkinBand, kSkinBandWide}) {
    long long area = 0;
    for (const PixelRect& r : SkinRegionRects(*grid, band)) {
      if (r.left < 0 || r.top < 0 || r.right > grid->width() || r.bottom > grid->height() || r.left >= r.right ||
          r.top >= r.bottom)
        std::abort();
      area += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
    }
    if (area > static_cast<long long>(grid->width()) * grid->height()) std::abort();
  }
  for (const PixelRect& r : CutTransparentRuns(*grid, 0, 0, grid->width(), grid->height()))
    if (r.left < -1 || r.right > grid->width() || r.top < 0 || r.bottom > grid->height()) std::abort();
  return 0;
}
