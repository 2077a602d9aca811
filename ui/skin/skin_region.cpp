/*
 * Cuts a skin's shape row by row, judging each pixel against the colour of pixel (1, 1).
 * SkinRegionRects collects the opaque spans of each row, reading whole rows in the top and bottom
 * band but only the side columns elsewhere. It joins touching spans and stretches earlier
 * rectangles down whenever a row repeats them. CutTransparentRuns instead lists each transparent
 * run as its own one-row rectangle.
 */
#include "ui/skin/skin_region.h"

#include <algorithm>

namespace tuvora::ui {
namespace {

struct Span {
  int left, right;
  bool operator==(const Span&) const = default;
};

// Appends the spans of columns [x0, x1) of row y whose colour is not t.
void AddOpaqueSpans(const PixelGrid& grid, int y, int x0, int x1, Colour t, std::vector<Span>& spans) {
  int start = -1;
  for (int x = x0; x < x1; ++x) {
    const bool opaque = grid.At(x, y) != t;
    if (opaque && start < 0) start = x;
    if (!opaque && start >= 0) {
      spans.push_back({start, x});
      start = -1;
    }
  }
  if (start >= 0) spans.push_back({start, x1});
}

void AddSpan(std::vector<Span>& spans, Span span) {
  if (span.left >= span.right) return;
  // Touching spans join, so a left side span that ends at the band column merges with the inner
  // span starting there.
  if (!spans.empty() && spans.back().right >= span.left) {
    spans.back().right = std::max(spans.back().right, span.right);
    return;
  }
  spans.push_back(span);
}

}  // namespace

std::vector<PixelRect> CutTransparentRuns(const PixelGrid& grid, int x0, int y0, int x1, int y1) {
  std::vector<PixelRect> runs;
  const Colour t = grid.At(1, 1);
  y0 = std::max(y0, 0);
  y1 = std::min(y1, grid.height());
  x0 = std::max(x0, 0);
  x1 = std::min(x1, grid.width());
  for (int y = y0; y < y1; ++y) {
    // The run count starts at column 0 with a run of 1, whatever x0 is. With x0 = 3, columns 0 to
    // 3 transparent and column 4 not, the run is reported from column 2.
    Colour previous = grid.At(0, y);
    int run = 1;
    for (int x = x0; x < x1; ++x) {
      const Colour current = grid.At(x, y);
      if (current == previous) {
        ++run;
      } else {
        if (previous == t) runs.push_back({x - run, y, x, y + 1});
        previous = current;
        run = 1;
      }
    }
    if (previous == t && run > 0 && x1 > x0) runs.push_back({x1 - run, y, x1, y + 1});
  }
  return runs;
}

std::vector<PixelRect> SkinRegionRects(const PixelGrid& grid, int band) {
  std::vector<PixelRect> rects;
  const int width = grid.width();
  const int height = grid.height();
  if (grid.empty()) return rects;
  band = std::max(band, 0);
  const Colour t = grid.At(1, 1);

  std::vector<Span> previous_spans, spans, side;
  std::size_t band_start = 0;  // first rectangle of the band that rows may still extend
  for (int y = 0; y < height; ++y) {
    spans.clear();
    const bool band_row = y < band || y >= height - band;
    // A picture no wider than both bands together is read whole, because its side columns would
    // overlap.
    if (band_row || width <= 2 * band) {
      AddOpaqueSpans(grid, y, 0, width, t, spans);
    } else {
      // Only the side columns are read; the inner columns always stay.
      side.clear();
      AddOpaqueSpans(grid, y, 0, band, t, side);
      for (const Span& s : side) AddSpan(spans, s);
      // Example: width 10, band 2, columns 0 and 1 transparent. There is no left span, the inner
      // span is [2, 8), and right [8, 10) joins it to give [2, 10).
      AddSpan(spans, {band, width - band});
      side.clear();
      AddOpaqueSpans(grid, y, width - band, width, t, side);
      for (const Span& s : side) AddSpan(spans, s);
    }
    // A row that repeats the spans above only deepens the rectangles started at band_start, so
    // identical rows cost one rectangle per span.
    if (y > 0 && spans == previous_spans) {
      for (std::size_t i = band_start; i < rects.size(); ++i) rects[i].bottom = y + 1;
      continue;
    }
    band_start = rects.size();
    for (const Span& s : spans) rects.push_back({s.left, y, s.right, y + 1});
    std::swap(previous_spans, spans);
  }
  return rects;
}

}  // namespace tuvora::ui
