#include "booster/core/load_meter.h"

#include <algorithm>

#include "common/memory_math.h"

namespace tuvora::booster {

std::int32_t LoadMeter::Sample(std::uint64_t idleTime, std::uint64_t systemTime) {
  std::int32_t load = 0;
  if (lastIdle_ != 0) {
    // The idle time counts every processor's idle time together.
    const double idle =
        (static_cast<double>(idleTime) - static_cast<double>(lastIdle_)) / static_cast<double>(processors_);
    const double elapsed = static_cast<double>(systemTime) - static_cast<double>(lastSystem_);
    const double ratio = elapsed == 0 ? 1.0 : idle / elapsed;
    // Counters that jump (a wrapped or reset count) give any ratio: the load is
    // clamped before it is rounded.
    load = static_cast<std::int32_t>(memory::RoundHalfEven(std::clamp(100.0 - ratio * 100.0 + 0.5, 0.0, 100.0)));
  }
  lastIdle_ = idleTime;
  lastSystem_ = systemTime;
  return load;
}

}  // namespace tuvora::booster
