// The processor load the booster reads every tick, from two samples of the
// system's counters. No windows.h: the samples come in as plain numbers.
#pragma once

#include <cstdint>

namespace tuvora::booster {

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
