// The mode the schedule dialog shows and writes for any stored value.
#include "pages/schedule/logic/schedule_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tuvora::schedule {
namespace {

TEST(DialogMode, TheListsModesStandAndEveryOtherValueIsSystemStartup) {
  const struct {
    int32_t value;
    int32_t shown;
  } cases[] = {
      {kModeStartup, kModeStartup}, {kModeOnce, kModeOnce}, {kModeDaily, kModeDaily}, {kModeWeekly, kModeWeekly},
      {kModeTimeOnly, kModeStartup},  // the scheduler takes it, the list has no item for it
      {99, kModeStartup},             // planted by hand
      {-1, kModeStartup},             // nothing chosen in the list
      {std::numeric_limits<int32_t>::min(), kModeStartup},
      {std::numeric_limits<int32_t>::max(), kModeStartup},
  };
  for (const auto& c : cases) EXPECT_EQ(DialogMode(c.value), c.shown) << c.value;
}

}  // namespace
}  // namespace tuvora::schedule
