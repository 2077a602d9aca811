// The page-CRC matcher: tests one signature record against the pages of the
// file last detected.
//
// The page area is six pages of 10240 bytes back to back; a window (page,
// offset, length) is the run of `length` bytes starting at
// (page - 1) * 10240 + offset, running on into the next page when it passes
// the end of its own. Its end, offset + length - 1, is taken in 16 bits: a
// window of length 0, or one whose end passes 65535, is empty and its CRC is 0.
// A window or check word that would reach past the page area makes its record
// a mismatch (the record format does not provide for it).
//
// Six windows are precomputed for every detected file so that the many
// records using them compare a stored value; the two whole-page windows only
// for type code 2. Taking a cached value never changes a result.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/byte_view.h"
#include "engine/filetypes/signature_record.h"

namespace zarnkit {

struct PageWindow {
  uint8_t page;  // 1..6
  uint16_t offset;
  uint16_t length;
};

// The cached windows A..F; E and F are whole pages, cached only for type code 2.
inline constexpr std::array<PageWindow, 6> kCachedWindows = {{
    {1, 2304, 16}, {1, 4096, 128}, {2, 0, 16}, {2, 0, 240}, {1, 0, 10240}, {2, 0, 10240}}};
inline constexpr size_t kAlwaysCachedWindows = 4;
inline constexpr uint8_t kWholePageCacheType = 2;

struct PageCrcCache {
  std::array<uint32_t, kCachedWindows.size()> crc{};
  uint8_t valid_mask = 0;  // bit n: crc[n] belongs to the current file
};

// The pages of the current file and, when given, their cache.
struct PageArea {
  tuvora::ByteView bytes;                        // normally kPageAreaSize bytes
  const PageCrcCache* cache = nullptr;  // nullptr: every CRC is computed
};

// Computes windows A..D, and E and F when the type code is 2.
PageCrcCache ComputePageCrcCache(tuvora::ByteView page_bytes, uint8_t file_type);

// The page CRC of a window; nothing when it reaches past the page area.
std::optional<uint32_t> WindowCrc(const PageArea& area, PageWindow window);

// Status of one record against the area: 0 no match, 1..4 Kind + 1 of a full
// match, 5 check 1 matched and check 2 did not (only for Length1 > 16 and
// kinds other than 2 and 3).
int MatchSignature(const SignatureRecord& record, const PageArea& area);

}  // namespace zarnkit
