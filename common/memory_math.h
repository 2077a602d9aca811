// The arithmetic of the memory figures, the flush sizes, the progress steps and
// the processor load, shared by the booster and the memory boost page. No
// windows.h: the memory status and the clock come in as plain numbers.
#pragma once

#include <cstdint>

namespace tuvora::booster {

inline constexpr std::uint64_t kMiB = 1u << 20;
// A flush never takes physical memory below this much free (nor the commit
// charge closer to its limit): the larger of 512 MiB and 5 % of the commit limit.
inline constexpr std::uint64_t kFlushFloorBytes = 512 * kMiB;
inline constexpr std::uint64_t kFlushFloorCommitPercent = 5;
inline constexpr std::int32_t kBusyLoadPercent = 75;
inline constexpr std::uint64_t kFlushHoldOffMs = 10000;
inline constexpr std::int32_t kStartThreshold = 50;
inline constexpr std::int32_t kLowMemoryPercent = 10;
inline constexpr std::int32_t kLowMemoryFlushPercent = 80;
inline constexpr std::int32_t kPageFlushPercent = 80;

// The system's memory status in bytes (64 bits: machines above 4 GiB).
struct MemoryStatus {
  std::uint64_t totalPhys = 0;
  std::uint64_t availPhys = 0;
  std::uint64_t commitLimit = 0;  // total page file: the commit limit
  std::uint64_t availCommit = 0;  // what can still be committed
};

struct MemInfo {
  std::int64_t totalMB = 0;
  std::int64_t freeMB = 0;
  std::int64_t usedMB = 0;
  std::int32_t usedPercent = 0;
  std::int32_t freePercent = 0;
};

// Rounds to the nearest integer, halves to the even neighbour; a value past
// the 64-bit range gives that end of it, NaN gives 0.
std::int64_t RoundHalfEven(double value);

// MiB figures (bytes shifted right by 20) and whole percentages (truncating);
// an empty status gives zero everywhere.
MemInfo ComputeMemInfo(const MemoryStatus& status);

// Blocks of 1 MiB a flush of percent of totalMB asks for: totalMB x percent / 100, rounded.
std::int64_t FlushBlockCount(std::int64_t totalMB, std::int32_t percent);
// What the machine can spare: the blocks that fit into the free physical memory
// and the free commit above the floor; never negative.
std::int64_t SpareBlockCount(const MemoryStatus& status);
// The blocks a flush of percent really commits: the wanted count, bounded by the spare count.
std::int64_t BoundedFlushBlocks(const MemoryStatus& status, std::int32_t percent);

// The page's bar: the used share in whole percent (truncating) and the filled
// width, 384 pixels at 100 percent, rounded.
std::int32_t UsedSharePercent(std::int64_t usedMB, std::int64_t totalMB);
std::int32_t UsedBarWidth(std::int32_t percent);
inline constexpr int kUsedBarFullWidth = 384;

// The progress step of block i of n: i x 100 / n, rounded.
std::int32_t ProgressStep(std::int64_t i, std::int64_t n);

// The percentage of the whole memory that a flush freed: (after - before) / total x 100,
// rounded; negative when less is free than before.
std::int32_t ReleasedPercent(std::int64_t freeBeforeMB, std::int64_t freeAfterMB, std::int64_t totalMB);

// The booster's threshold after a flush that left freePercent free: it follows the
// result upwards, and downwards by less than 10 points.
std::int32_t NextThreshold(std::int32_t threshold, std::int32_t freePercent);
// The share a flush takes: the threshold, or 80 when memory is nearly gone.
std::int32_t FlushPercent(std::int32_t freePercent, std::int32_t threshold);

// The processor load between two samples of the system's idle time (summed over
// all processors) and its clock, in percent 0..100. The first sample answers 0;
// no elapsed time counts as idle.
class LoadMeter {
 public:
  explicit LoadMeter(std::uint32_t processors) : processors_(processors == 0 ? 1 : processors) {}
  std::int32_t Sample(std::uint64_t idleTime, std::uint64_t systemTime);
  std::uint64_t lastIdleTime() const { return lastIdle_; }
  std::uint64_t lastSystemTime() const { return lastSystem_; }

 private:
  std::uint32_t processors_;
  std::uint64_t lastIdle_ = 0;
  std::uint64_t lastSystem_ = 0;
};

}  // namespace tuvora::booster
