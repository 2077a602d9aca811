// The wizard's totals as every page adds to them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "pages/kit/wizard_contract.h"

namespace tuvora::kit {
namespace {

TEST(WizardTotals, AddUpToTheEndsOfTheirRangeAndNoFurther) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  struct Row {
    std::int32_t total;
    std::int64_t more;
    std::int32_t sum;
  } const rows[] = {
      {0, 0, 0},
      {5, 7, 12},
      {12, -5, 7},  // memory released can be negative: free memory fell meanwhile
      {kMax - 1, 1, kMax},
      {kMax - 1, 2, kMax},
      {kMax, std::numeric_limits<std::int64_t>::max(), kMax},
      {1, int64_t{1} << 40, kMax},  // a count of more than 2^31 items
      {kMin + 1, -2, kMin},
      {0, std::numeric_limits<std::int64_t>::min(), kMin},
      {kMin, kMax, -1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(AddSaturated(row.total, row.more), row.sum) << row.total << " + " << row.more;
  }
}

}  // namespace
}  // namespace tuvora::kit
