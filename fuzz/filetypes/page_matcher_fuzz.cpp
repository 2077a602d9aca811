// Differential: the matcher with the window-CRC cache must answer exactly as
// without it. Input: a 103-byte record, a selector byte, then page bytes
// (repeated over the area). The selector aims the record's windows at the
// cached windows and gives them the real CRCs, so that matches happen.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/api/crc32.h"
#include "engine/filetypes/page_matcher.h"

namespace {

void Put16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
  Put16(at, static_cast<uint16_t>(v));
  Put16(at + 2, static_cast<uint16_t>(v >> 16));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < zarnkit::kSignatureRecordSize + 2) return 0;
  auto record = *zarnkit::RecordFromBytes(tuvora::ByteView(data, size));
  const uint8_t selector = data[zarnkit::kSignatureRecordSize];
  const uint8_t* fill = data + zarnkit::kSignatureRecordSize + 1;
  const size_t fillSize = size - zarnkit::kSignatureRecordSize - 1;
  std::vector<uint8_t> pages(zarnkit::kPageAreaSize);
  for (size_t i = 0; i < pages.size(); ++i) pages[i] = fill[i % fillSize];
  const tuvora::ByteView area(pages.data(), pages.size());
  const zarnkit::PageArea plain{area, nullptr};

  auto* b = reinterpret_cast<uint8_t*>(&record);
  if (const unsigned first = selector & 7; first < zarnkit::kCachedWindows.size()) {
    const auto& w = zarnkit::kCachedWindows[first];
    b[32] = w.page;
    Put16(b + 33, w.offset);
    Put16(b + 35, w.length);
    Put32(b + 37, *zarnkit::WindowCrc(plain, w));
    const size_t at = (w.page - 1) * zarnkit::kPageSize + w.offset;
    b[41] = pages[at + 1];
    b[42] = pages[at];
  }
  if (const unsigned second = selector >> 3 & 7; second < zarnkit::kCachedWindows.size()) {
    const auto& w = zarnkit::kCachedWindows[second];
    b[43] = w.page;
    Put16(b + 44, w.offset);
    Put16(b + 46, w.length);
    Put32(b + 48, *zarnkit::WindowCrc(plain, w) ^ (selector >> 6 & 1));
  }
  const int expected = zarnkit::MatchSignature(record, plain);
  for (uint8_t type : {uint8_t{2}, uint8_t{36}}) {
    const zarnkit::PageCrcCache cache = zarnkit::ComputePageCrcCache(area, type);
    if (zarnkit::MatchSignature(record, {area, &cache}) != expected) abort();
  }
  return 0;
}
