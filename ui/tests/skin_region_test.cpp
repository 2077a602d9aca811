// The skin region against a brute-force mask of its definition, on small synthetic skins.
#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/metrics.h"
#include "ui/skin/skin_region.h"

namespace tuvora::ui {
namespace {

// kWhite and kGrey serve as the transparent colour in the cases by being painted at pixel (1, 1).
constexpr Colour kWhite = Rgb(255, 255, 255);
constexpr Colour kBody = Rgb(240, 240, 240);
constexpr Colour kGrey = Rgb(106, 106, 106);

using Painter = std::function<Colour(int x, int y)>;

// Fills the pixel list row by row, x running fastest, calling paint once per pixel.
PixelGrid Paint(int width, int height, const Painter& paint) {
  std::vector<Colour> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(paint(x, y));
  return PixelGrid(width, height, std::move(pixels));
}

using Mask = std::vector<std::vector<bool>>;

// The definition: a pixel leaves the window only when it lies in the band and has pixel (1, 1)'s colour.
Mask BruteForceMask(const PixelGrid& grid, int band) {
  const Colour t = grid.At(1, 1);
  Mask mask(grid.height(), std::vector<bool>(grid.width(), true));
  for (int y = 0; y < grid.height(); ++y)
    for (int x = 0; x < grid.width(); ++x) {
      // Example: width 40 and band 5 put columns 0..4 and 35..39 in the band, and likewise the
      // first and last five rows.
      const bool in_band = y < band || y >= grid.height() - band || x < band || x >= grid.width() - band;
      if (in_band && grid.At(x, y) == t) mask[y][x] = false;
    }
  return mask;
}

// Paints the rectangles; each pixel may be covered once (ExtCreateRegion takes no overlaps).
Mask MaskOfRects(const PixelGrid& grid, const std::vector<PixelRect>& rects) {
  // Starts all false, so a pixel no rectangle covers counts as cut out of the window.
  Mask mask(grid.height(), std::vector<bool>(grid.width(), false));
  for (const PixelRect& r : rects) {
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= grid.width() && r.bottom <= grid.height() &&
                r.left < r.right && r.top < r.bottom);
    // The loops clamp to the grid, so a rectangle already reported out of bounds cannot write
    // outside the mask.
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, grid.height()); ++y)
      for (int x = std::max(r.left, 0); x < std::min(r.right, grid.width()); ++x) {
        EXPECT_FALSE(mask[y][x]) << "pixel " << x << "," << y << " covered twice";
        mask[y][x] = true;
      }
  }
  return mask;
}

// The classic composition: four run cuts intersected, then the inner rectangle added back.
Mask ClassicMask(const PixelGrid& grid, int band) {
  // Starts with every pixel kept and removes runs in four strips: top rows, left and right columns
  // between them, bottom rows.
  const int w = grid.width(), h = grid.height();
  Mask mask(h, std::vector<bool>(w, true));
  auto cut = [&](int x0, int y0, int x1, int y1) {
    for (const PixelRect& r : CutTransparentRuns(grid, x0, y0, x1, y1))
      for (int y = std::max(r.top, 0); y < std::min(r.bottom, h); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, w); ++x) mask[y][x] = false;
  };
  cut(0, 0, w, band);
  cut(0, band, band, h - band);
  cut(w - band, band, w, h - band);
  cut(0, h - band, w, h);
  // The inner rectangle is set back to kept because runs may start one column left of their strip
  // and so reach into it.
  for (int y = band; y < h - band; ++y)
    for (int x = band; x < w - band; ++x) mask[y][x] = true;
  return mask;
}

int CountCut(const Mask& mask) {
  int cut = 0;
  for (const auto& row : mask)
    for (bool kept : row) cut += kept ? 0 : 1;
  return cut;
}

// A deterministic hash of the position and seed, so the noise patterns are the same on every run.
std::uint32_t Noise(int x, int y, std::uint32_t seed) {
  std::uint32_t v = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^ seed;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  return v ^ (v >> 15);
}

struct RegionCase {
  std::string name;
  int width, height, band;
  Painter paint;
  // Counts pixels removed from the window, checked only when it is 0 or more.
  int expected_cut;  // -1: only compare with the brute-force mask
};

// Corners rounded with radius r in the colour outside; from r = 4 on pixel (1, 1) lies in a corner.
Painter RoundedSkin(int w, int h, int r, Colour outside) {
  return [=](int x, int y) {
    // cx and cy clamp the point into the rectangle inset by r, so only pixels in the four corner
    // squares can lie farther than r away; for r = 4, pixel (1, 1) is 3 and 3 from (4, 4), 18 >
    // 16, so outside.
    const int cx = x < r ? r : (x >= w - r ? w - 1 - r : x);
    const int cy = y < r ? r : (y >= h - r ? h - 1 - r : y);
    const int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy > r * r ? outside : kBody;
  };
}

std::vector<RegionCase> Cases() {
  std::vector<RegionCase> cases;
  cases.push_back({"a band without other transparent pixels loses only pixel (1, 1)", 40, 30, kSkinBand,
                   [](int x, int y) { return (x == 1 && y == 1) ? kWhite : kBody; }, 1});
  // The block at columns 20..39 and rows 15..34 lies inside the band, so only the 2x2 block at the
  // top-left is cut: 4.
  cases.push_back({"a deep area of the transparent colour stays", 60, 50, kSkinBand,
                   [](int x, int y) {
                     if (x <= 1 && y <= 1) return kWhite;
                     if (x >= 20 && x < 40 && y >= 15 && y < 35) return kWhite;
                     return kBody;
                   },
                   4});
  cases.push_back({"rounded corners lose exactly their corner pixels", 50, 40, kSkinBand,
                   RoundedSkin(50, 40, 4, kWhite), -1});
  // Green 254 keeps every noise colour different from kWhite, so only pixel (1, 1) matches.
  cases.push_back({"band pixels of any other colour are never cut", 33, 21, kSkinBand,
                   [](int x, int y) {
                     if (x == 1 && y == 1) return kWhite;
                     return Rgb(static_cast<int>(Noise(x, y, 7) & 3) * 80, 254, 250);
                   },
                   1});
  // With the 5-pixel band, pixel (60, 70) is outside the band and only the 2x2 block goes (4);
  // with the 68-pixel band, x = 60 < 68 puts it in the band, giving 5.
  cases.push_back({"a pixel 60 from the edge stays with band 5", 150, 140, kSkinBand,
                   [](int x, int y) { return ((x <= 1 && y <= 1) || (x == 60 && y == 70)) ? kGrey : kBody; }, 4});
  cases.push_back({"a pixel 60 from the edge is cut with band 68", 150, 140, kSkinBandWide,
                   [](int x, int y) { return ((x <= 1 && y <= 1) || (x == 60 && y == 70)) ? kGrey : kBody; }, 5});
  cases.push_back({"two-colour noise with band 5", 41, 37, kSkinBand,
                   [](int x, int y) { return (Noise(x, y, 1) & 1) || (x == 1 && y == 1) ? kWhite : kBody; }, -1});
  cases.push_back({"two-colour noise with band 68 on a wide skin", 180, 150, kSkinBandWide,
                   [](int x, int y) { return (Noise(x, y, 2) % 3 == 0) || (x == 1 && y == 1) ? kGrey : kBody; },
                   -1});
  cases.push_back({"rounded wide-band skin", 200, 190, kSkinBandWide, RoundedSkin(200, 190, 66, kGrey), -1});
  // Columns 0 and 1 lie in the left band over all 20 rows (40) and column 29 in the right band
  // (20).
  cases.push_back({"transparent first and last columns", 30, 20, kSkinBand,
                   [](int x, int) { return (x <= 1 || x == 29) ? kWhite : kBody; }, 2 * 20 + 20});
  // With width 9 every column is within 5 of an edge; being narrower than 2 * band + 1, this case
  // also skips the classic comparison.
  cases.push_back({"a skin narrower than two bands is all band", 9, 12, kSkinBand,
                   [](int x, int y) { return (Noise(x, y, 3) & 1) || (x == 1 && y == 1) ? kWhite : kBody; }, -1});
  // Every pixel lies in the band; the even-sum half of the 300 pixels, including (1, 1), share
  // kWhite, so 150 are cut.
  cases.push_back({"a band wider than the skin", 20, 15, kSkinBandWide,
                   [](int x, int y) { return (x + y) % 2 == 0 ? kWhite : kBody; }, 150});
  cases.push_back({"a one-pixel skin has no pixel (1, 1) and loses nothing", 1, 1, kSkinBand,
                   [](int, int) { return kWhite; }, 0});
  return cases;
}

class SkinRegionCases : public ::testing::TestWithParam<RegionCase> {};

TEST_P(SkinRegionCases, RegionMatchesTheBruteForceMaskAndTheClassicCut) {
  const RegionCase& c = GetParam();
  const PixelGrid grid = Paint(c.width, c.height, c.paint);
  const Mask expected = BruteForceMask(grid, c.band);
  // MaskOfRects also fails the test if two returned rectangles overlap or one leaves the grid.
  const Mask actual = MaskOfRects(grid, SkinRegionRects(grid, c.band));
  EXPECT_EQ(actual, expected);
  if (c.expected_cut >= 0) {
    EXPECT_EQ(CountCut(actual), c.expected_cut);
  }
  // Where the classic cut's one-pixel overreach lands in the inner rectangle, both agree.
  if (c.width >= 2 * c.band + 1) {
    EXPECT_EQ(ClassicMask(grid, c.band), expected);
  }
}

// Parameter names must be made of letters, digits and underscores, so every other character of the
// case name becomes '_'.
INSTANTIATE_TEST_SUITE_P(Skins, SkinRegionCases, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<RegionCase>& case_info) {
                           std::string name;
                           for (char ch : case_info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

TEST(CutTransparentRuns, CountsTheFirstRunFromColumnZeroSoItMayStartOneLeftOfX0) {
  // Row 1: T T T B B T T (columns 0..6), transparent colour T = pixel (1, 1).
  const Colour row[] = {kWhite, kWhite, kWhite, kBody, kBody, kWhite, kWhite};
  const PixelGrid grid = Paint(7, 3, [&](int x, int) { return row[x]; });
  // The run arguments are half-open: columns 0..6 of row 1 only.
  const std::vector<PixelRect> from_zero = CutTransparentRuns(grid, 0, 1, 7, 2);
  ASSERT_EQ(from_zero.size(), 2u);
  // The run of columns 0..2 comes back with left edge -1, one left of x0.
  EXPECT_EQ(from_zero[0], (PixelRect{-1, 1, 3, 2}));
  EXPECT_EQ(from_zero[1], (PixelRect{5, 1, 7, 2}));
  // Starting at column 5 with column 0 transparent: the run reaches back to column 4.
  const std::vector<PixelRect> from_five = CutTransparentRuns(grid, 5, 1, 7, 2);
  ASSERT_EQ(from_five.size(), 1u);
  EXPECT_EQ(from_five[0], (PixelRect{4, 1, 7, 2}));
}

TEST(SkinRegionRects, MergesRowsWithTheSameSpansIntoOneBand) {
  const PixelGrid grid = Paint(100, 80, RoundedSkin(100, 80, 4, kWhite));
  // Pixel (1, 1) falls in the rounded corner, so white is the transparent colour and the corner
  // rows differ from the rows between them.
  ASSERT_EQ(grid.At(1, 1), kWhite);
  const std::vector<PixelRect> rects = SkinRegionRects(grid, kSkinBand);
  // At most four corner rows at the top and at the bottom, one rectangle for all rows between.
  EXPECT_LE(rects.size(), 9u);
  // Rows 4..75 hold no corner pixels, so they merge into one full-width rectangle.
  EXPECT_NE(std::find(rects.begin(), rects.end(), PixelRect{0, 4, 100, 76}), rects.end());
}

}  // namespace
}  // namespace tuvora::ui
