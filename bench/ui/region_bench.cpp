// Prints how much faster the skin region is cut from banded rectangles than with one
// region operation per transparent run or per transparent pixel (the same result each).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "ui/core/bitmap.h"
#include "ui/core/skin_window.h"
#include "ui/metrics.h"

using namespace tuvora::ui;

namespace {

// Cuts the rectangle out of region in place and frees the temporary; the same handle is returned.
HRGN Subtract(HRGN region, int left, int top, int right, int bottom) {
  HRGN cut = CreateRectRgn(left, top, right, bottom);
  CombineRgn(region, region, cut, RGN_DIFF);
  DeleteObject(cut);
  return region;
}

// The classic cut: four run cuts, intersected, the inner rectangle added back.
HRGN PerRun(const Bitmap& skin, int band) {
  const int w = skin.width(), h = skin.height();
  // Starts from the full w by h region and subtracts each rectangle that CutTransparentRuns yields
  // inside the given strip.
  auto cut = [&](int x0, int y0, int x1, int y1) {
    HRGN region = CreateRectRgn(0, 0, w, h);
    for (const PixelRect& r : CutTransparentRuns(skin.pixels(), x0, y0, x1, y1))
      Subtract(region, r.left, r.top, r.right, r.bottom);
    return region;
  };
  // The four strips are top (full width), left, right and bottom (full width). ANDing their
  // regions removes the runs of every strip. With band 4 and w 100, for example, the left strip
  // spans x 0 to 4 between y 4 and h-4.
  HRGN result = cut(0, 0, w, band);
  for (HRGN part : {cut(0, band, band, h - band), cut(w - band, band, w, h - band), cut(0, h - band, w, h)}) {
    CombineRgn(result, result, part, RGN_AND);
    DeleteObject(part);
  }
  // Restores the inner area, so only the band's transparent pixels end up cut.
  HRGN inner = CreateRectRgn(band, band, w - band, h - band);
  CombineRgn(result, result, inner, RGN_OR);
  DeleteObject(inner);
  return result;
}

// One subtraction per transparent pixel of the band.
HRGN PerPixel(const Bitmap& skin, int band) {
  const int w = skin.width(), h = skin.height();
  // The transparent colour is the pixel at (1,1); every band pixel of exactly that colour is cut
  // as a 1x1 rectangle.
  const Colour t = skin.pixels().At(1, 1);
  HRGN region = CreateRectRgn(0, 0, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool in_band = y < band || y >= h - band || x < band || x >= w - band;
      if (in_band && skin.pixels().At(x, y) == t) Subtract(region, x, y, x + 1, y + 1);
    }
  return region;
}

// Average time per build over the given runs. Each region is deleted at once, so handles do not
// pile up, and the deletion time is counted too.
double MillisecondsPerCut(const std::function<HRGN()>& cut, int runs) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) DeleteObject(cut());
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / runs;
}

}  // namespace

int main() {
  auto skin = Bitmap::FromResource(L"MainSkin");
  const int band = kSkinBandWide;
  // release() hands over the raw handle, so the DeleteObject below frees it.
  HRGN banded = SkinRegionWide(*skin).release();
  HRGN per_run = PerRun(*skin, band);
  HRGN per_pixel = PerPixel(*skin, band);
  // The exit code becomes 1 if either slower cut gives a region different from the banded one.
  const bool same = EqualRgn(banded, per_run) && EqualRgn(banded, per_pixel);
  DeleteObject(banded);
  DeleteObject(per_run);
  DeleteObject(per_pixel);

  // The run counts differ (200, 20, 3), but each figure is a per-build average, so the ratios
  // still compare like with like.
  const double ours = MillisecondsPerCut([&] { return SkinRegionWide(*skin).release(); }, 200);
  const double runs = MillisecondsPerCut([&] { return PerRun(*skin, band); }, 20);
  const double pixels = MillisecondsPerCut([&] { return PerPixel(*skin, band); }, 3);
  std::printf("skin %dx%d, band %d, same region: %s\n", skin->width(), skin->height(), band, same ? "yes" : "NO");
  std::printf("banded rectangles, one region build: %8.3f ms\n", ours);
  std::printf("one region operation per run:       %8.3f ms  (%.1fx slower)\n", runs, runs / ours);
  std::printf("one region operation per pixel:     %8.3f ms  (%.1fx slower)\n", pixels, pixels / ours);
  return same ? 0 : 1;
}
