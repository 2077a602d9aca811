// The memory figures and the flush sizes the booster and the memory boost page
// both compute: MiB figures and percentages of the memory status, and how many
// blocks a flush of a share of the memory commits. No windows.h: the memory
// status comes in as plain numbers.
#pragma once

#include <cstdint>

namespace tuvora::memory {

inline constexpr std::uint64_t kMiB = 1u << 20;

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

}  // namespace tuvora::memory
