/*
 * This file tests one signature record against the page area. The record's check word must match
 * first, then the CRC of window 1, then the CRC of window 2. WindowCrc takes a CRC from the cache
 * when the window is one of the cached ones with its valid bit set, and computes it from the bytes
 * otherwise. ComputePageCrcCache fills that cache once per detected file.
 */
#include "engine/filetypes/page_matcher.h"

#include "engine/api/crc32.h"

namespace zarnkit {
namespace {

constexpr uint8_t kFirstPage = 1;
constexpr uint8_t kLastPage = 6;
constexpr uint8_t kLastLowPage = 5;  // check 2 of a record on pages 1..5 stays on 1..5
constexpr uint16_t kPartialMinLength = 16;

bool IsEmpty(PageWindow window) {
  // The end is summed in 32 bits so it cannot wrap. For example, offset 65000 with length 600 ends
  // at 65599, which is past 65535, so the window is empty.
  return window.length == 0 || static_cast<uint32_t>(window.offset) + window.length - 1 > 0xFFFF;
}

// The page area is contiguous: page 2 at offset 5 is byte 10245.
size_t AreaOffset(uint8_t page, uint16_t offset) { return (page - 1) * kPageSize + offset; }

// A cached value is used only when its valid bit is set and the page, offset and length all match
// exactly. Otherwise the caller computes the CRC.
std::optional<uint32_t> CachedCrc(const PageCrcCache& cache, PageWindow window) {
  for (size_t n = 0; n < kCachedWindows.size(); ++n) {
    const PageWindow& w = kCachedWindows[n];
    if ((cache.valid_mask >> n & 1) && w.page == window.page && w.offset == window.offset && w.length == window.length)
      return cache.crc[n];
  }
  return std::nullopt;
}

}  // namespace

PageCrcCache ComputePageCrcCache(tuvora::ByteView page_bytes, uint8_t file_type) {
  PageCrcCache cache;
  const size_t count = file_type == kWholePageCacheType ? kCachedWindows.size() : kAlwaysCachedWindows;
  // No cache is passed, so each CRC is computed from the bytes.
  const PageArea uncached{page_bytes, nullptr};
  for (size_t n = 0; n < count; ++n) {
    // A window that does not fit leaves its valid bit clear.
    if (const auto crc = WindowCrc(uncached, kCachedWindows[n])) {
      cache.crc[n] = *crc;
      cache.valid_mask |= static_cast<uint8_t>(1u << n);
    }
  }
  return cache;
}

std::optional<uint32_t> WindowCrc(const PageArea& area, PageWindow window) {
  // The empty test comes before the page test, so an empty window on any page gives 0.
  if (IsEmpty(window)) return 0u;
  if (window.page < kFirstPage || window.page > kLastPage) return std::nullopt;
  if (area.cache) {
    if (const auto cached = CachedCrc(*area.cache, window)) return cached;
  }
  const auto bytes = area.bytes.Slice(AreaOffset(window.page, window.offset), window.length);
  if (!bytes) return std::nullopt;
  return PageCrc(*bytes);
}

int MatchSignature(const SignatureRecord& record, const PageArea& area) {
  const uint8_t page1 = record.page1;
  if (page1 < kFirstPage || page1 > kLastPage) return 0;

  const auto word = area.bytes.Le16(AreaOffset(page1, record.offset1));
  // The check word is compared before any CRC is computed.
  if (!word || *word != RecordWord1(record)) return 0;

  const auto crc1 = WindowCrc(area, {page1, record.offset1, record.length1});
  if (!crc1 || *crc1 != record.crc1) return 0;

  const uint8_t page2 = record.page2;
  // When page1 is 6, page2 must be 6. Otherwise page2 must be 1..5. A page2 outside these leaves
  // crc2 at 0, and that 0 is compared with the record's value.
  const bool page2_allowed = page1 == kLastPage ? page2 == kLastPage : page2 >= kFirstPage && page2 <= kLastLowPage;
  uint32_t crc2 = 0;
  if (page2_allowed) {
    const auto computed = WindowCrc(area, {page2, record.offset2, record.length2});
    if (!computed) return 0;
    crc2 = *computed;
  }

  const uint8_t kind = record.kind;
  // Kinds 0..3 give statuses 1..4, and a full match of a higher kind gives 0.
  if (crc2 == record.crc2) return kind <= 3 ? kind + 1 : 0;
  return record.length1 > kPartialMinLength && kind != 2 && kind != 3 ? 5 : 0;
}

}  // namespace zarnkit
