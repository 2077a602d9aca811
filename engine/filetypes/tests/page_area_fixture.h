// A page area of pseudo-random bytes and records cut to match its windows.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/api/crc32.h"
#include "engine/filetypes/page_matcher.h"
#include "engine/filetypes/signature_record.h"

namespace zarnkit::testing {

inline std::vector<uint8_t> RandomPages(uint32_t seed = 12345) {
  std::vector<uint8_t> pages(kPageAreaSize);
  for (auto& b : pages) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  return pages;
}

inline uint32_t CrcAt(const std::vector<uint8_t>& pages, uint8_t page, uint16_t offset, uint16_t length) {
  return PageCrc(tuvora::ByteView(pages.data() + (page - 1) * kPageSize + offset, length));
}

// A record whose two checks both hold for `pages` (check 2 left out when page2 is 0).
inline SignatureFields MatchingFields(const std::vector<uint8_t>& pages, uint8_t kind, uint8_t page1, uint16_t offset1,
                                      uint16_t length1, uint8_t page2 = 0, uint16_t offset2 = 0, uint16_t length2 = 0) {
  SignatureFields f;
  f.kind = kind;
  f.type_code = 2;
  f.name = "Test.Record";
  f.page1 = page1;
  f.offset1 = offset1;
  f.length1 = length1;
  const size_t at = (page1 - 1) * kPageSize + offset1;
  f.word1 = static_cast<uint16_t>(pages[at] | pages[at + 1] << 8);
  f.crc1 = CrcAt(pages, page1, offset1, length1);
  f.page2 = page2;
  f.offset2 = offset2;
  f.length2 = length2;
  f.crc2 = page2 ? CrcAt(pages, page2, offset2, length2) : 0;
  return f;
}

}  // namespace zarnkit::testing
