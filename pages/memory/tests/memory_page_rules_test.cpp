/*
 * Table tests of the memory page's figures: the truncated used share with its bar width, and
 * half-to-even rounding of progress steps and released shares. Zero totals give 0.
 */
#include "pages/memory/logic/memory_page_rules.h"

#include <gtest/gtest.h>

namespace tuvora::pages {
namespace {

TEST(MemoryPageRules, UsedBarWidths) {
  const struct {
    std::int64_t used, total;
    std::int32_t percent, width;
  } cases[] = {{512, 1024, 50, 192}, {1, 1024, 0, 0}, {1024, 1024, 100, 384}, {1023, 1024, 99, 380},
               {333, 1000, 33, 127}, {10, 0, 0, 0}};
  for (const auto& c : cases) {
    const std::int32_t p = UsedSharePercent(c.used, c.total);
    EXPECT_EQ(p, c.percent) << c.used << "/" << c.total;
    EXPECT_EQ(UsedBarWidth(p), c.width) << p;
  }
}

TEST(MemoryPageRules, ProgressStepsAndReleasedPercentRoundTiesToEven) {
  EXPECT_EQ(ProgressStep(0, 800), 0);
  EXPECT_EQ(ProgressStep(4, 800), 0);    // 0.5
  EXPECT_EQ(ProgressStep(12, 800), 2);   // 1.5
  EXPECT_EQ(ProgressStep(20, 800), 2);   // 2.5
  EXPECT_EQ(ProgressStep(799, 800), 100);
  EXPECT_EQ(ProgressStep(3, 0), 0);
  const struct {
    std::int64_t before, after, total;
    std::int32_t released;
  } cases[] = {{100, 150, 1000, 5}, {100, 105, 1000, 0} /* 0.5 */, {100, 115, 1000, 2} /* 1.5 */,
               {100, 125, 1000, 2} /* 2.5 */, {100, 135, 1000, 4} /* 3.5 */, {300, 200, 1000, -10},
               {100, 95, 1000, 0} /* -0.5 */, {100, 85, 1000, -2} /* -1.5 */, {1, 2, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(ReleasedPercent(c.before, c.after, c.total), c.released) << c.after;
}

}  // namespace
}  // namespace tuvora::pages
