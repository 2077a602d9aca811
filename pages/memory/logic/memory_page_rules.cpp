/*
 * Turns the page's memory figures into what it draws. The used share is whole percent, truncated
 * and kept within 0 to 100. Bar widths, progress steps and released shares are rounded half to
 * even. A zero or negative total gives 0.
 */
#include "pages/memory/logic/memory_page_rules.h"

#include <algorithm>

#include "common/memory_math.h"

namespace tuvora::pages {

using memory::RoundHalfEven;

std::int32_t UsedSharePercent(std::int64_t usedMB, std::int64_t totalMB) {
  if (totalMB <= 0) return 0;
  // Used 1023 of 1024 gives 102300 / 1024 = 99, truncated from 99.9. The clamp holds a used figure
  // above the total at 100.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(usedMB * 100 / totalMB, 0, 100));
}

std::int32_t UsedBarWidth(std::int32_t percent) {
  // 99 percent gives 99 × 384 / 100 = 380.16, which rounds to 380 pixels.
  return static_cast<std::int32_t>(RoundHalfEven(percent * static_cast<double>(kUsedBarFullWidth) / 100.0));
}

std::int32_t ProgressStep(std::int64_t i, std::int64_t n) {
  if (n <= 0) return 0;
  return static_cast<std::int32_t>(RoundHalfEven(static_cast<double>(i) * 100.0 / static_cast<double>(n)));
}

std::int32_t ReleasedPercent(std::int64_t freeBeforeMB, std::int64_t freeAfterMB, std::int64_t totalMB) {
  if (totalMB <= 0) return 0;
  // Before 100, after 85, total 1000 gives −15 / 1000 × 100 = −1.5, which rounds to −2.
  return static_cast<std::int32_t>(
      RoundHalfEven(static_cast<double>(freeAfterMB - freeBeforeMB) / static_cast<double>(totalMB) * 100.0));
}

}  // namespace tuvora::pages
