/*
 * Checks date serial numbers: DateValue counts whole days from 30 December 1899 whatever the clock
 * reads, and TimeOfDayValue gives the part of the day gone.
 */
#include "common/date_time.h"

#include <gtest/gtest.h>

namespace tuvora {
namespace {

TEST(DateTimeValues, CountDaysFromThe30thOfDecember1899AndTimeAsAFraction) {
  EXPECT_EQ(DateValue({1899, 12, 30}), 0);
  // 30 and 31 December are days 0 and 1, so 1 January 1900 is day 2.
  EXPECT_EQ(DateValue({1900, 1, 1}), 2);
  EXPECT_EQ(DateValue({1899, 12, 29}), -1);
  EXPECT_EQ(DateValue({2010, 5, 17, 23, 59}), 40315) << "the time of day does not count";
  EXPECT_EQ(DateValue({2000, 3, 1}), 36586) << "2000 was a leap year";
  EXPECT_EQ(TimeOfDayValue({2010, 5, 17, 12, 0, 0}), 0.5);
  EXPECT_EQ(TimeOfDayValue({2010, 5, 17, 18, 0, 0}), 0.75);
  EXPECT_NEAR(TimeOfDayValue({1, 1, 1, 23, 59, 59, 999}), 1.0, 1e-7);
  EXPECT_LT(TimeOfDayValue({1, 1, 1, 23, 59, 59, 999}), 1.0);
}

}  // namespace
}  // namespace tuvora
