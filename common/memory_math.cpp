/*
 * Turns a memory status in bytes into MiB figures and whole percentages, and sizes a flush in 1
 * MiB blocks. ComputeMemInfo gives the total MiB, and FlushBlockCount takes a rounded share of
 * that total. SpareBlockCount finds what free physical memory and free commit leave above a floor,
 * and BoundedFlushBlocks caps the wanted count by it.
 */
#include "common/memory_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/limits.h"

namespace tuvora::memory {

std::int64_t RoundHalfEven(double value) {
  // Only a value inside the 64-bit range converts without overflow; 2^63 itself does not.
  constexpr double kLimit = 9223372036854775808.0;
  if (std::isnan(value)) return 0;
  if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (value < -kLimit) return std::numeric_limits<std::int64_t>::min();
  // Under the default rounding mode nearbyint rounds halves to even: 2.5 gives 2 and 3.5 gives 4.
  return static_cast<std::int64_t>(std::nearbyint(value));
}

MemInfo ComputeMemInfo(const MemoryStatus& status) {
  MemInfo info;
  info.totalMB = static_cast<std::int64_t>(status.totalPhys >> 20);
  // Free memory is clamped to the total, so usedMB is never negative.
  info.freeMB = static_cast<std::int64_t>(std::min(status.availPhys, status.totalPhys) >> 20);
  info.usedMB = info.totalMB - info.freeMB;
  if (info.totalMB > 0) {
    // Truncates: 1023 free of 4095 MiB gives 102300 / 4095 = 24, so usedPercent is 76.
    info.freePercent = static_cast<std::int32_t>(info.freeMB * 100 / info.totalMB);
    info.usedPercent = 100 - info.freePercent;
  }
  return info;
}

std::int64_t FlushBlockCount(std::int64_t totalMB, std::int32_t percent) {
  if (totalMB <= 0 || percent <= 0) return 0;
  // 8191 MiB at 25 percent gives 2047.75, which rounds to 2048 blocks.
  return RoundHalfEven(static_cast<double>(totalMB * percent) / 100.0);
}

std::int64_t SpareBlockCount(const MemoryStatus& status) {
  const std::uint64_t floor =
      std::max(limits::kFlushFloorBytes, status.commitLimit / 100 * limits::kFlushFloorCommitPercent);
  const std::uint64_t spare = std::min(status.availPhys, status.availCommit);
  if (spare <= floor) return 0;
  // Any remainder below one MiB is dropped.
  return static_cast<std::int64_t>((spare - floor) / kMiB);
}

std::int64_t BoundedFlushBlocks(const MemoryStatus& status, std::int32_t percent) {
  const std::int64_t wanted = FlushBlockCount(ComputeMemInfo(status).totalMB, percent);
  return std::min(wanted, SpareBlockCount(status));
}

}  // namespace tuvora::memory
