#include "booster/core/load_meter.h"

#include <gtest/gtest.h>

namespace tuvora::booster {
namespace {

TEST(LoadMeter, LoadOverSeveralProcessorsIsClampedAndZeroElapsedIsIdle) {
  const struct {
    std::uint32_t processors;
    std::uint64_t idle0, time0, idle1, time1;
    std::int32_t load;
  } cases[] = {
      // One processor, idle for a quarter of the time: 75 % (+0.5 of the formula, ties to even).
      {1, 1000, 5000, 1250, 6000, 76},
      {1, 1000, 5000, 2000, 6000, 0},
      // Four processors, each idle half the time: the summed idle time is twice the elapsed time.
      {4, 1000, 5000, 3000, 6000, 50},
      // Four processors all busy.
      {4, 1000, 5000, 1000, 6000, 100},
      // No time elapsed: counts as idle.
      {4, 1000, 5000, 1000, 5000, 0},
      {1, 1000, 5000, 1000, 5000, 0},
      // Idle time running ahead of the clock (a summed count on one processor's view): never negative.
      {1, 1000, 5000, 9000, 6000, 0},
      // A counter that jumps by 6.8e17 in one tick: a load of -6.8e19 before the clamp.
      {1, 1, 0, 680'000'000'000'000'001, 1, 0},
  };
  for (const auto& c : cases) {
    LoadMeter meter(c.processors);
    EXPECT_EQ(meter.Sample(c.idle0, c.time0), 0) << "the first sample";
    EXPECT_EQ(meter.Sample(c.idle1, c.time1), c.load) << c.processors << " " << c.idle1;
    EXPECT_EQ(meter.lastIdleTime(), c.idle1);
    EXPECT_EQ(meter.lastSystemTime(), c.time1);
  }
}

}  // namespace
}  // namespace tuvora::booster
