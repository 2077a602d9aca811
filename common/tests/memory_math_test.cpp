/*
 * Checks the memory arithmetic against worked figures: rounding halves to the even neighbour, and
 * turning a memory status into MiB figures with truncated percentages. It also checks the number
 * of flush blocks for a share of memory, and how free physical memory and the available commit
 * charge bound that number.
 */
#include "common/memory_math.h"

#include <gtest/gtest.h>

#include <limits>

namespace tuvora::memory {
namespace {

constexpr std::uint64_t MiB(std::uint64_t n) { return n * kMiB; }

// Takes MiB figures; a commit limit or available commit of 0 becomes twice the total, so most
// cases need only total and free.
MemoryStatus Status(std::uint64_t totalMB, std::uint64_t freeMB, std::uint64_t commitLimitMB = 0,
                    std::uint64_t availCommitMB = 0) {
  return {MiB(totalMB), MiB(freeMB), MiB(commitLimitMB ? commitLimitMB : 2 * totalMB),
          MiB(availCommitMB ? availCommitMB : 2 * totalMB)};
}

TEST(MemoryMath, RoundsHalvesToTheEvenNeighbour) {
  const struct {
    double value;
    std::int64_t rounded;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {802.4, 802}, {802.6, 803}, {49.5, 50},
               // Past the 64-bit range: its ends, never an overflowing conversion.
               {-6.8e19, std::numeric_limits<std::int64_t>::min()},
               {9223372036854775808.0, std::numeric_limits<std::int64_t>::max()},
               {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
               {std::numeric_limits<double>::infinity(), std::numeric_limits<std::int64_t>::max()},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  // Values outside the 64-bit range clamp to its nearest end, and NaN gives 0.
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

TEST(MemoryMath, MemInfoIn64BitsWithTruncatingPercentages) {
  const struct {
    MemoryStatus status;
    MemInfo info;
  } cases[] = {
      {Status(1024, 512), {1024, 512, 512, 50, 50}},
      {Status(1000, 333), {1000, 333, 667, 67, 33}},
      // Above 4 GiB: the 32-bit status would wrap.
      {Status(16384, 6000), {16384, 6000, 10384, 64, 36}},
      {{MiB(1024) + 1000, MiB(3) + 999, 0, 0}, {1024, 3, 1021, 100, 0}},
      {{}, {0, 0, 0, 0, 0}},
  };
  // Bytes short of a whole MiB are dropped. freePercent is truncated and usedPercent is 100 minus
  // it: 333 of 1000 gives 33 and 67, and 3 of 1024 gives 0 and 100. An empty status gives zeros
  // rather than dividing by zero.
  for (const auto& c : cases) {
    const MemInfo got = ComputeMemInfo(c.status);
    EXPECT_EQ(got.totalMB, c.info.totalMB);
    EXPECT_EQ(got.freeMB, c.info.freeMB);
    EXPECT_EQ(got.usedMB, c.info.usedMB);
    EXPECT_EQ(got.usedPercent, c.info.usedPercent) << c.info.totalMB;
    EXPECT_EQ(got.freePercent, c.info.freePercent) << c.info.totalMB;
  }
}

TEST(MemoryMath, FlushBlockCounts) {
  const struct {
    std::int64_t totalMB;
    std::int32_t percent;
    std::int64_t blocks;
  } cases[] = {{1000, 80, 800}, {1003, 80, 802}, {1004, 80, 803}, {2000, 50, 1000}, {1001, 50, 500},
               {1003, 50, 502}, {0, 80, 0}, {1000, 0, 0}, {65536, 80, 52429}};
  // The count is totalMB * percent / 100, rounded half to even. For example, 1003 * 80% is 802.4,
  // giving 802, and 1001 * 50% is 500.5, giving 500. 1003 * 50% is 501.5, giving 502, and 65536 *
  // 80% is 52428.8, giving 52429.
  for (const auto& c : cases) EXPECT_EQ(FlushBlockCount(c.totalMB, c.percent), c.blocks) << c.totalMB;
}

TEST(MemoryMath, FlushesAreBoundedByWhatTheMachineCanSpare) {
  const struct {
    MemoryStatus status;
    std::int32_t percent;
    std::int64_t blocks;
  } cases[] = {
      // Plenty free: the plain count.
      {Status(4000, 3900, 8000, 8000), 80, 3200},
      {Status(4003, 4003, 8000, 8000), 50, 2002},  // 2001.5
      // Free physical memory above the 512 MiB floor.
      {Status(1000, 990, 4000, 4000), 80, 990 - 512},
      {Status(8192, 2048, 16384, 16384), 80, 1228},  // floor: 5 % of 16384 = 819.2 MiB
      {Status(4096, 1536, 8192, 8192), 50, 1536 - 512},
      // Nothing above the floor: no flush at all.
      {Status(4096, 512, 8192, 8192), 80, 0},
      {Status(4096, 100, 8192, 8192), 80, 0},
      // Commit nearly exhausted: the commit charge bounds it.
      {Status(4096, 3000, 8192, 700), 80, 700 - 512},
  };
  for (const auto& c : cases) {
    // Each case matches the smallest of three figures: the plain count, free physical memory less
    // a floor, and available commit less that floor. The floor is 512 MiB or 5 % of the commit
    // limit, whichever is larger. With a 16384 MiB limit the floor is 819.2, and 2048 free leaves
    // 1228.8, given as 1228. The result is never below 0.
    EXPECT_EQ(BoundedFlushBlocks(c.status, c.percent), c.blocks) << (c.status.availPhys >> 20);
  }
}

}  // namespace
}  // namespace tuvora::memory
