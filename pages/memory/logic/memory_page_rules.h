// What the memory boost page makes of the memory figures: the share a flush
// takes, the used-memory bar, the flush bar's progress steps and the share of
// the memory a flush freed, which the wizard adds up. Platform-free.
#pragma once

#include <cstdint>

namespace tuvora::pages {

// The share of the physical memory the page's flush takes.
inline constexpr std::int32_t kPageFlushPercent = 80;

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

}  // namespace tuvora::pages
