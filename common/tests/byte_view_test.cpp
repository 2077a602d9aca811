/*
 * Tests ByteView, a view over bytes it does not own, which each test builds over a fixed
 * eight-byte array. Fits and Slice must agree on which offset and size pairs lie inside the bytes,
 * including sums that would pass 64 bits. Reads are little-endian and fail rather than run past
 * the end. Sub-views count from their own start, and a null pointer gives an empty view whatever
 * size comes with it.
 */
#include "common/byte_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>

namespace tuvora {
namespace {

// Offsets and sizes near kMax make offset plus size wrap. For example, kMax - 6 plus 8 comes out
// as 1, which a plain sum would take for inside the bytes.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::array<std::uint8_t, 8> kBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

ByteView Eight() { return ByteView(kBytes.data(), kBytes.size()); }

TEST(ByteView, FitsExactlyTheRangesInsideTheBytesAndNoOffsetWrapsAround) {
  struct Row {
    std::uint64_t offset, size;
    bool fits;
  };
  // A pair fits only when offset <= 8 and size <= 8 - offset, so {8, 0} fits and {9, 0} does not.
  // {8, kMax - 7} and {2, kMax - 1} both sum to 0 once wrapped.
  const Row rows[] = {
      {0, 0, true},        {0, 8, true},           {8, 0, true},          {7, 1, true},
      {8, 1, false},       {0, 9, false},          {1, 8, false},         {9, 0, false},
      {kMax, 1, false},    {1, kMax, false},       {kMax, kMax, false},   {kMax, 0, false},
      {kMax - 6, 8, false}, {8, kMax - 7, false},  {2, kMax - 1, false},  {0, kMax, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "offset " << row.offset << ", size " << row.size);
    EXPECT_EQ(Eight().Fits(row.offset, row.size), row.fits);
    EXPECT_EQ(Eight().Slice(row.offset, row.size).has_value(), row.fits);
  }
}

TEST(ByteView, ReadsLittleEndianValuesUpToTheLastByteAndNothingPastIt) {
  const ByteView bytes = Eight();
  EXPECT_EQ(bytes.U8(7), 0x08u);
  // The first byte is the lowest, so bytes 07 08 at offset 6 give 0x0807.
  EXPECT_EQ(bytes.Le16(6), 0x0807u);
  EXPECT_EQ(bytes.Le32(4), 0x08070605u);
  EXPECT_EQ(bytes.Le(0, 8), 0x0807060504030201u);
  EXPECT_EQ(bytes.Le(5, 3), 0x080706u);

  EXPECT_FALSE(bytes.U8(8));
  EXPECT_FALSE(bytes.Le16(7));
  EXPECT_FALSE(bytes.Le32(5));
  EXPECT_FALSE(bytes.Le(1, 8));
  // kMax - 1 plus 4 wraps to 2, which must still fail.
  EXPECT_FALSE(bytes.Le32(kMax - 1));
  EXPECT_FALSE(bytes.Le(0, 9)) << "wider than a 64-bit value";
  EXPECT_FALSE(bytes.Le(0, 0)) << "no width is no value";
}

TEST(ByteView, CutsSubViewsThatReadRelativeToTheirOwnStart) {
  // Offset 2 with size 4 covers bytes 03 to 06.
  const auto middle = Eight().Slice(2, 4);
  ASSERT_TRUE(middle);
  EXPECT_EQ(middle->size(), 4u);
  EXPECT_EQ(middle->Le32(0), 0x06050403u);
  EXPECT_FALSE(middle->U8(4)) << "the byte after the slice belongs to its parent only";

  // Rest and Head clamp rather than fail: Rest past the end is empty, and Head past the size keeps
  // all 8 bytes.
  EXPECT_EQ(Eight().Rest(6).Le16(0), 0x0807u);
  EXPECT_TRUE(Eight().Rest(8).empty());
  EXPECT_TRUE(Eight().Rest(9).empty());
  EXPECT_TRUE(Eight().Rest(kMax).empty());

  EXPECT_EQ(Eight().Head(3).size(), 3u);
  EXPECT_EQ(Eight().Head(100).size(), 8u);
  EXPECT_EQ(Eight().Head(kMax).size(), 8u);
}

TEST(ByteView, ComparesMagicOnlyWhereItFits) {
  const std::uint8_t text[] = {'M', 'Z', 'P', 'E'};
  const ByteView bytes(text, sizeof text);
  EXPECT_TRUE(bytes.Starts(0, "MZ"));
  EXPECT_TRUE(bytes.Starts(2, "PE"));
  EXPECT_FALSE(bytes.Starts(3, "PE")) << "runs past the end";
  EXPECT_FALSE(bytes.Starts(kMax, "P"));
  // An empty magic fits at the end, as Fits(4, 0) would, but not one byte past it.
  EXPECT_TRUE(bytes.Starts(4, ""));
  EXPECT_FALSE(bytes.Starts(5, ""));
  EXPECT_EQ(bytes.Head(2).AsText(), "MZ");
}

TEST(ByteView, ANullViewIsEmptyWhateverSizeItWasGiven) {
  const ByteView none(nullptr, 100);
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(none.U8(0));
  EXPECT_TRUE(none.Fits(0, 0));
  EXPECT_EQ(none.AsText(), "");
  EXPECT_TRUE(ByteView().Rest(0).empty());
  EXPECT_FALSE(ByteView().Starts(0, "x"));
}

TEST(ByteView, ViewsASpan) {
  const std::array<std::uint8_t, 2> two = {0x34, 0x12};
  EXPECT_EQ(ByteView(std::span<const std::uint8_t>(two)).Le16(0), 0x1234u);
}

}  // namespace
}  // namespace tuvora
