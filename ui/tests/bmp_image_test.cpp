// The skin bitmap decoder: depths, row order, padding and refusal of broken files.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/skin/bmp_image.h"

namespace tuvora::ui {
namespace {

// Views the string's bytes without copying, so the string must outlive the span; each call here
// passes the span straight to DecodeBmp within one expression.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Gives each pixel its own mix from its column and row, so a swapped row or a shifted column
// changes the decoded grid; pixel (2, 1) is Rgb(40, 30, 21).
PixelGrid Sample(int w, int h) {
  std::vector<Colour> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels.push_back(Rgb(x * 20, y * 30, (x + y) * 7));
  return PixelGrid(w, h, std::move(pixels));
}

// Writes v little-endian, low byte first, over the four bytes from at; the string must already
// reach at + 4.
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 255);
}

TEST(DecodeBmp, ReadsBack24BitFilesWithRowPaddingForEveryWidth) {
  // 24-bit rows take 3 bytes a pixel, padded to a multiple of 4, so widths 1, 2, 3, 5 and 7 need
  // 1, 2, 3, 1 and 3 bytes of padding, and width 4 needs none.
  for (int width : {1, 2, 3, 4, 5, 7}) {
    SCOPED_TRACE(width);
    const PixelGrid grid = Sample(width, 3);
    const auto decoded = DecodeBmp(Bytes(EncodeBmp24(grid)));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels(), grid.pixels());
  }
}

TEST(DecodeBmp, ReadsTopDownRowsAndPalettedAndThirtyTwoBitPixels) {
  // A 2 x 2 8-bit paletted, top-down file: palette red, green; pixels 0 1 / 1 0.
  std::string file(14 + 40 + 8 + 8, '\0');
  file[0] = 'B';
  file[1] = 'M';
  // The pixels start after the 14-byte file header, the 40-byte info header and two 4-byte palette
  // entries; the negative height stored at offset 22 marks the rows as top-down.
  Put32(file, 10, 14 + 40 + 8);
  Put32(file, 14, 40);
  Put32(file, 18, 2);
  Put32(file, 22, static_cast<std::uint32_t>(-2));
  file[26] = 1;
  file[28] = 8;
  Put32(file, 46, 2);
  // Palette entries are blue, green, red, reserved, so entry 0 is red and entry 1 green; each
  // 2-byte row is padded to 4 bytes, so row 1 starts at 66.
  const unsigned char palette[] = {0, 0, 255, 0, 0, 255, 0, 0};
  std::memcpy(&file[54], palette, sizeof palette);
  file[62] = 0;
  file[63] = 1;
  file[66] = 1;
  file[67] = 0;
  const auto paletted = DecodeBmp(Bytes(file));
  ASSERT_TRUE(paletted);
  EXPECT_EQ(paletted->At(0, 0), Rgb(255, 0, 0));
  EXPECT_EQ(paletted->At(1, 0), Rgb(0, 255, 0));
  EXPECT_EQ(paletted->At(0, 1), Rgb(0, 255, 0));

  // The same picture as a 32-bit bottom-up file.
  std::string wide(14 + 40 + 16, '\0');
  wide[0] = 'B';
  wide[1] = 'M';
  Put32(wide, 10, 54);
  Put32(wide, 14, 40);
  Put32(wide, 18, 2);
  Put32(wide, 22, 2);
  wide[26] = 1;
  wide[28] = 32;
  // Bottom-up, so the first 8 bytes are the bottom row, green then red, and the next 8 the top
  // row, red then green, each pixel blue, green, red, unused.
  const unsigned char rows[] = {0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0};
  std::memcpy(&wide[54], rows, sizeof rows);
  const auto thirty_two = DecodeBmp(Bytes(wide));
  ASSERT_TRUE(thirty_two);
  EXPECT_EQ(thirty_two->pixels(), paletted->pixels());
}

TEST(DecodeBmp, RefusesBrokenFilesWithAReason) {
  const std::string good = EncodeBmp24(Sample(4, 4));
  struct Broken {
    const char* what;
    std::string file;
  };
  std::vector<Broken> broken;
  broken.push_back({"empty", ""});
  broken.push_back({"not BM", "XY" + good.substr(2)});
  broken.push_back({"cut in the rows", good.substr(0, good.size() - 1)});
  // Each broken copy changes one field of a good file: the width at 18, the compression at 30 or
  // the pixel offset at 10.
  std::string huge = good;
  Put32(huge, 18, 1u << 20);
  broken.push_back({"too wide", huge});
  std::string compressed = good;
  Put32(compressed, 30, 1);
  broken.push_back({"compressed", compressed});
  std::string offset = good;
  Put32(offset, 10, 0xFFFFFFF0u);
  broken.push_back({"rows past the end", offset});
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.what);
    std::string reason;
    // Every refusal must also fill in a reason.
    EXPECT_FALSE(DecodeBmp(Bytes(b.file), &reason));
    EXPECT_FALSE(reason.empty());
  }
}

}  // namespace
}  // namespace tuvora::ui
