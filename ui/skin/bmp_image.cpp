// Windows bitmap file (.bmp), little-endian:
//   file header, 14 bytes: "BM", u32 file size, u32 reserved, u32 offset of the pixel rows;
//   info header: u32 size (12 = core header with u16 width/height; 40, 52, 56, 108 or 124 =
//     i32 width, i32 height (negative: rows top-down), u16 planes, u16 bits per pixel,
//     u32 compression (0 = none; 3 = bit fields, allowed for 32 bits), u32 image size,
//     i32 x/y resolution, u32 colours used, u32 colours important);
//   palette for 1/4/8 bits: entries of 4 bytes B,G,R,0 (3 bytes after a core header);
//   pixel rows, each padded to a multiple of 4 bytes, bottom row first unless top-down;
//   24 bits: B,G,R per pixel; 32 bits: B,G,R,X.
#include "ui/skin/bmp_image.h"

#include <cstring>
#include <vector>

#include "common/byte_view.h"
#include "common/limits.h"

namespace tuvora::ui {
namespace {

// Stores the reason only when the caller gave somewhere to put it, and always answers no grid, so
// each check can simply return Fail.
std::optional<PixelGrid> Fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return std::nullopt;
}

}  // namespace

std::optional<PixelGrid> DecodeBmp(std::span<const std::uint8_t> file, std::string* error) {
  const ByteView in(file);
  if (!in.Starts(0, "BM")) return Fail(error, "not a bitmap file");
  const auto pixel_offset = in.Le32(10);
  const auto header_size = in.Le32(14);
  if (!pixel_offset || !header_size) return Fail(error, "truncated header");

  // Width and height are 64-bit, so negating the most negative 32-bit height cannot overflow.
  std::int64_t width = 0, height = 0;
  std::uint32_t bits = 0, compression = 0, colours_used = 0, palette_entry = 4;
  // A 12-byte core header has unsigned 16-bit sizes, so it is never top-down, and its palette
  // entries are 3 bytes, B,G,R.
  if (*header_size == 12) {
    const auto w = in.Le16(18), h = in.Le16(20), depth = in.Le16(24);
    if (!w || !h || !depth) return Fail(error, "truncated header");
    width = *w;
    height = *h;
    bits = *depth;
    palette_entry = 3;
  } else if (*header_size == 40 || *header_size == 52 || *header_size == 56 || *header_size == 108 ||
             *header_size == 124) {
    // All the longer headers begin with the same 40-byte layout, so only those fields are read.
    // Offsets count from the file start: the 14-byte file header plus the field's place, e.g.
    // width at 14 + 4 = 18.
    const auto w = in.Le32(18), h = in.Le32(22), packing = in.Le32(30), used = in.Le32(46);
    const auto depth = in.Le16(28);
    if (!w || !h || !depth || !packing || !used) return Fail(error, "truncated header");
    // The signed cast turns a stored height such as 0xFFFFFFF6 into -10, which is a top-down
    // picture of 10 rows.
    width = static_cast<std::int32_t>(*w);
    height = static_cast<std::int32_t>(*h);
    bits = *depth;
    compression = *packing;
    colours_used = *used;
  } else {
    return Fail(error, "unknown info header");
  }

  const bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0 || width > limits::kMaxBitmapSide || height > limits::kMaxBitmapSide)
    return Fail(error, "bitmap size out of range");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return Fail(error, "unsupported pixel depth");
  // Bit-field 32-bit files pass, but their masks are never read. Each pixel's first three bytes
  // are taken as B,G,R.
  if (compression != 0 && !(compression == 3 && bits == 32)) return Fail(error, "compressed bitmaps are not supported");

  // Palette of the indexed depths.
  std::vector<Colour> palette;
  if (bits <= 8) {
    // A count of 0 colours used means the full palette of the depth: 2, 16 or 256 entries. A
    // larger count fails; a smaller one leaves indices that fail later.
    std::uint32_t entries = colours_used == 0 ? (1u << bits) : colours_used;
    if (entries > (1u << bits)) return Fail(error, "palette too large");
    const std::uint64_t palette_start = 14 + static_cast<std::uint64_t>(*header_size);
    for (std::uint32_t i = 0; i < entries; ++i) {
      const auto bgr = in.Slice(palette_start + std::uint64_t{i} * palette_entry, 3);
      if (!bgr) return Fail(error, "truncated palette");
      palette.push_back(Rgb(bgr->data()[2], bgr->data()[1], bgr->data()[0]));
    }
  }

  // Rows are padded to whole 32-bit words. Three 24-bit pixels take 72 bits, so (72 + 31) / 32 = 3
  // words, which is 12 bytes with 3 of them padding.
  const std::size_t row_bytes = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  if (!in.Fits(*pixel_offset, row_bytes * static_cast<std::size_t>(height))) return Fail(error, "truncated pixel rows");

  std::vector<Colour> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::int64_t row = 0; row < height; ++row) {
    // Bottom-up files store the last picture row first, so file row 0 of a 10-row picture lands at
    // y = 9.
    const std::int64_t y = top_down ? row : height - 1 - row;
    const std::uint64_t row_start = *pixel_offset + static_cast<std::uint64_t>(row) * row_bytes;
    for (std::int64_t x = 0; x < width; ++x) {
      Colour colour = 0;
      if (bits >= 24) {
        const auto bgr = in.Slice(row_start + static_cast<std::uint64_t>(x) * (bits / 8), 3);
        if (!bgr) return Fail(error, "truncated pixel rows");
        colour = Rgb(bgr->data()[2], bgr->data()[1], bgr->data()[0]);
      } else {
        const std::size_t bit_index = static_cast<std::size_t>(x) * bits;
        const auto byte = in.U8(row_start + bit_index / 8);
        if (!byte) return Fail(error, "truncated pixel rows");
        // Indexed pixels fill each byte from its high bits. At 4 bits, x = 0 uses shift 4 (the
        // high nibble) and x = 1 uses shift 0. At 1 bit, x = 3 uses shift 4.
        const std::uint32_t shift = 8 - bits - static_cast<std::uint32_t>(bit_index % 8);
        const std::uint32_t index = (std::uint32_t{*byte} >> shift) & ((1u << bits) - 1);
        // A palette shorter than the depth allows fails here, at the first pixel that points past
        // it.
        if (index >= palette.size()) return Fail(error, "palette index out of range");
        colour = palette[index];
      }
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = colour;
    }
  }
  return PixelGrid(static_cast<int>(width), static_cast<int>(height), std::move(pixels));
}

// Writes the 14-byte file header and 40-byte info header (54 bytes), then B,G,R rows padded to 4
// bytes. An empty grid gives the 54 header bytes alone.
std::string EncodeBmp24(const PixelGrid& grid) {
  const std::size_t row_bytes = ((static_cast<std::size_t>(grid.width()) * 24 + 31) / 32) * 4;
  const std::size_t image_size = row_bytes * static_cast<std::size_t>(grid.height());
  std::string out(54 + image_size, '\0');
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    out[at] = static_cast<char>(v & 255);
    out[at + 1] = static_cast<char>((v >> 8) & 255);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, static_cast<std::uint32_t>(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(grid.width()));
  put32(22, static_cast<std::uint32_t>(grid.height()));
  put16(26, 1);
  put16(28, 24);
  put32(34, static_cast<std::uint32_t>(image_size));
  for (int y = 0; y < grid.height(); ++y) {
    // Grid row y goes to file row height - 1 - y, making the file bottom-up as its positive height
    // says.
    const std::size_t row_start = 54 + static_cast<std::size_t>(grid.height() - 1 - y) * row_bytes;
    for (int x = 0; x < grid.width(); ++x) {
      const Colour c = grid.At(x, y);
      const std::size_t at = row_start + static_cast<std::size_t>(x) * 3;
      // A Colour is 0x00RRGGBB, so its low byte is blue, which the file stores first.
      out[at] = static_cast<char>(c & 255);
      out[at + 1] = static_cast<char>((c >> 8) & 255);
      out[at + 2] = static_cast<char>((c >> 16) & 255);
    }
  }
  return out;
}

}  // namespace tuvora::ui
