/*
 * Runs MatchSignature against a table of hand-made records over pseudo-random pages, once without
 * a page CRC cache and once with one. The records are built by the fixture so that both checks
 * hold, then spoiled one field at a time. Further tests check that a short or empty area gives no
 * match, which slots ComputePageCrcCache fills for type codes 2 and 36, and that a valid cached
 * CRC is used in place of the computed one.
 */
#include "engine/filetypes/page_matcher.h"

#include <gtest/gtest.h>

#include "engine/filetypes/tests/page_area_fixture.h"

namespace zarnkit {
namespace {

using testing::MatchingFields;
using testing::RandomPages;

// One table row: a label, a builder that makes record fields for the given pages, and the status
// MatchSignature should answer.
struct MatchCase {
  const char* what;
  SignatureFields (*make)(const std::vector<uint8_t>& pages);
  int expected;
};

// Flipping the low bit spoils check 2 while check 1 still holds, which sets up the partial-match
// rows.
SignatureFields WithWrongCrc2(SignatureFields f) {
  f.crc2 ^= 1;
  return f;
}

// The rows expect a full match to answer 1, 2, 3 or 4 for kinds 0 to 3 and 0 for kind 7. With
// check 2 wrong, they expect a partial (5) only for kinds 0 and 1 with length1 17, and 0 with
// length1 16.
const MatchCase kMatchCases[] = {
    {"both checks right, kind 0", [](auto& p) { return MatchingFields(p, 0, 1, 100, 40, 2, 7, 30); }, 1},
    {"both checks right, kind 1", [](auto& p) { return MatchingFields(p, 1, 3, 9000, 2000, 5, 0, 10240); }, 2},
    {"both checks right, kind 2", [](auto& p) { return MatchingFields(p, 2, 4, 5, 20, 1, 1, 1); }, 3},
    {"kind 3 full match answers 4", [](auto& p) { return MatchingFields(p, 3, 2, 0, 16); }, 4},
    {"kind 7 full match gives no verdict", [](auto& p) { return MatchingFields(p, 7, 2, 0, 16); }, 0},
    {"check 1 alone decides when page2 and crc2 are 0", [](auto& p) { return MatchingFields(p, 0, 6, 50, 100); }, 1},
    {"page1 0 never matches",
     [](auto& p) {
       auto f = MatchingFields(p, 0, 1, 0, 30);
       // Page numbers count from 1 in the fixture (page p starts at (p - 1) * kPageSize), so 0
       // here and 7 below name no page.
       f.page1 = 0;
       return f;
     },
     0},
    {"page1 7 never matches",
     [](auto& p) {
       auto f = MatchingFields(p, 0, 1, 0, 30);
       f.page1 = 7;
       return f;
     },
     0},
    {"word mismatch with both CRCs right",
     [](auto& p) {
       auto f = MatchingFields(p, 0, 1, 100, 40, 2, 7, 30);
       // Only word1 is altered while crc1 and crc2 still fit the pages, so the expected 0 has to
       // come from the word check.
       f.word1 = static_cast<uint16_t>(f.word1 >> 8 | f.word1 << 8) ^ 0x0101;
       return f;
     },
     0},
    {"crc1 wrong", [](auto& p) {
       auto f = MatchingFields(p, 0, 1, 100, 40);
       f.crc1 ^= 0x80000000u;
       return f;
     }, 0},
    {"check 2 wrong, length1 17, kind 0: partial",
     [](auto& p) { return WithWrongCrc2(MatchingFields(p, 0, 1, 100, 17, 2, 7, 30)); }, 5},
    {"check 2 wrong, length1 17, kind 1: partial",
     [](auto& p) { return WithWrongCrc2(MatchingFields(p, 1, 1, 100, 17, 2, 7, 30)); }, 5},
    {"check 2 wrong, length1 16: nothing",
     [](auto& p) { return WithWrongCrc2(MatchingFields(p, 0, 1, 100, 16, 2, 7, 30)); }, 0},
    {"check 2 wrong, kind 2: nothing",
     [](auto& p) { return WithWrongCrc2(MatchingFields(p, 2, 1, 100, 40, 2, 7, 30)); }, 0},
    {"check 2 wrong, kind 3: nothing",
     [](auto& p) { return WithWrongCrc2(MatchingFields(p, 3, 1, 100, 40, 2, 7, 30)); }, 0},
    {"page1 6 with page2 3 and crc2 0: crc2 counts as 0",
     [](auto& p) {
       auto f = MatchingFields(p, 0, 6, 10, 20, 3, 0, 100);
       // Per this row and the next, with page1 6 and page2 3 a crc2 of 0 gives a full match, while
       // the window's real crc2 gives only a partial.
       f.crc2 = 0;
       return f;
     },
     1},
    {"page1 6 with page2 3 and the real crc2: partial",
     [](auto& p) { return MatchingFields(p, 0, 6, 10, 20, 3, 0, 100); }, 5},
    {"page1 3 with page2 6 and crc2 0",
     [](auto& p) {
       auto f = MatchingFields(p, 0, 3, 10, 20, 6, 0, 100);
       f.crc2 = 0;
       return f;
     },
     1},
    {"page1 6 with page2 6", [](auto& p) { return MatchingFields(p, 1, 6, 10, 20, 6, 500, 100); }, 2},
    {"window 1 running into the next page", [](auto& p) { return MatchingFields(p, 0, 1, 10200, 100); }, 1},
    {"window 1 of length 0 has CRC 0",
     [](auto& p) {
       // A window of length 0 is expected to have CRC 0, so crc1 is set to it by hand.
       auto f = MatchingFields(p, 0, 1, 100, 0);
       f.crc1 = 0;
       return f;
     },
     1},
    {"window 2 ending past 65535 is empty",
     [](auto& p) {
       // 0xFFF0 plus 0x20 is 0x10010, past 65535, so window 2 counts as empty; crc2 is still 0
       // from the fixture, and check 1 decides alone.
       auto f = MatchingFields(p, 0, 1, 100, 40);
       f.page2 = 2;
       f.offset2 = 0xFFF0;
       f.length2 = 0x20;
       return f;
     },
     1},
    {"window 1 past the page area: no match",
     [](auto& p) {
       auto f = MatchingFields(p, 0, 6, 10000, 200);
       // length1 is raised after crc1 was taken for 200 bytes, so the window now runs past the end
       // of the page area.
       f.length1 = 300;
       return f;
     },
     0},
    {"check word past the page area: no match",
     [](auto&) {
       // Only the window fields are set: offset 60000 in page 6 puts the check word past the area,
       // and the answer must be 0 rather than a read past the end.
       SignatureFields f;
       f.page1 = 6;
       f.offset1 = 60000;
       f.length1 = 1;
       return f;
     },
     0},
    {"window 2 past the page area: no match",
     [](auto& p) {
       auto f = MatchingFields(p, 0, 5, 10, 20);
       f.page2 = 5;
       f.offset2 = 30000;
       f.length2 = 100;
       return f;
     },
     0},
};

TEST(MatchSignature, AnswersTheTabledStatusWithAndWithoutTheCache) {
  const auto pages = RandomPages();
  // Type codes 2 and 36 fill the cache differently, so each row is run against both caches and
  // without one, and all answers must agree.
  for (uint8_t type : {uint8_t{2}, uint8_t{36}}) {
    const PageCrcCache cache = ComputePageCrcCache(tuvora::ByteView(pages.data(), pages.size()), type);
    for (const auto& c : kMatchCases) {
      SCOPED_TRACE(c.what);
      const SignatureRecord record = MakeSignatureRecord(c.make(pages));
      EXPECT_EQ(MatchSignature(record, {tuvora::ByteView(pages.data(), pages.size()), nullptr}), c.expected);
      EXPECT_EQ(MatchSignature(record, {tuvora::ByteView(pages.data(), pages.size()), &cache}), c.expected);
    }
  }
}

TEST(MatchSignature, ShortOrMissingPageAreaGivesNoMatchWithoutReadingPastIt) {
  const auto pages = RandomPages();
  const SignatureRecord record = MakeSignatureRecord(MatchingFields(pages, 0, 1, 100, 40));
  // The cut area ends at byte 120, inside window 1 (bytes 100 to 139).
  std::vector<uint8_t> short_area(pages.begin(), pages.begin() + 120);
  EXPECT_EQ(MatchSignature(record, {tuvora::ByteView(short_area.data(), short_area.size()), nullptr}), 0);
  EXPECT_EQ(MatchSignature(record, {tuvora::ByteView(), nullptr}), 0);
}

TEST(PageCrcCache, HoldsWholePagesOnlyForTypeCode2) {
  const auto pages = RandomPages();
  const tuvora::ByteView area(pages.data(), pages.size());
  const PageCrcCache win32 = ComputePageCrcCache(area, 2);
  const PageCrcCache zero_ep = ComputePageCrcCache(area, 36);
  // All six slot bits are set for type 2 and only the low four for type 36, so slots 4 and 5
  // (whole pages 1 and 2) are filled only for type 2.
  EXPECT_EQ(win32.valid_mask, 0x3F);
  EXPECT_EQ(zero_ep.valid_mask, 0x0F);
  EXPECT_EQ(win32.crc[4], testing::CrcAt(pages, 1, 0, 10240));
  EXPECT_EQ(win32.crc[5], testing::CrcAt(pages, 2, 0, 10240));
  // Each slot covers a fixed window: slot 1 is 128 bytes at offset 4096 of page 1, and slot 3 is
  // the first 240 bytes of page 2.
  EXPECT_EQ(win32.crc[1], testing::CrcAt(pages, 1, 4096, 128));
  EXPECT_EQ(zero_ep.crc[3], testing::CrcAt(pages, 2, 0, 240));
}

TEST(PageCrcCache, ACachedValueIsWhatTheMatcherUses) {
  // A cache that disagrees with the pages shows that the cached value is taken.
  const auto pages = RandomPages();
  const tuvora::ByteView area(pages.data(), pages.size());
  PageCrcCache cache = ComputePageCrcCache(area, 36);
  auto fields = MatchingFields(pages, 0, 1, 2304, 16);
  // The record's window (page 1, offset 2304, 16 bytes) is read from slot 0, so the spoiled slot
  // makes the cached run fail while the uncached run matches.
  cache.crc[0] = fields.crc1 ^ 1;
  const SignatureRecord record = MakeSignatureRecord(fields);
  EXPECT_EQ(MatchSignature(record, {area, nullptr}), 1);
  EXPECT_EQ(MatchSignature(record, {area, &cache}), 0);
  // Whole-page windows of a cache filled for another type are computed.
  auto whole = MatchingFields(pages, 0, 1, 0, 10240);
  // Slot 4 is not valid in a type-36 cache (mask 0x0F), so its spoiled value is ignored and the
  // whole page is computed.
  cache.crc[4] = whole.crc1 ^ 1;
  EXPECT_EQ(MatchSignature(MakeSignatureRecord(whole), {area, &cache}), 1);
}

}  // namespace
}  // namespace zarnkit
