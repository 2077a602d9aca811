// Drag band and windowless-control hit rules.
#include <vector>

#include <gtest/gtest.h>

#include "ui/skin/hit_test.h"

namespace tuvora::ui {
namespace {

TEST(DragBandHitTest, AnswersCaptionOnlyAboveTheBandAndLeftOfTheColumnLimit) {
  const Point origin{100, 50};
  struct Row {
    Point cursor;
    std::optional<int> limit;
    int expected;
  } rows[] = {
      {{150, 50}, std::nullopt, kHitCaption},   // first row of the window
      {{150, 89}, std::nullopt, kHitCaption},   // last row of a 40-pixel band
      {{150, 90}, std::nullopt, kHitClient},    // first row below it
      {{598, 60}, 499, kHitCaption},            // just left of the limit
      {{599, 60}, 499, kHitClient},             // at the limit: the Help image's strip stays clickable
      {{150, 95}, 499, kHitClient},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cursor.x * 1000 + row.cursor.y);
    EXPECT_EQ(DragBandHitTest(kHitClient, row.cursor, origin, 40, row.limit), row.expected);
  }
  // Above the band the rule wins over whatever the default answered.
  EXPECT_EQ(DragBandHitTest(0, {150, 60}, origin, 40), kHitCaption);
}

TEST(TopBoxAt, PicksTheTopmostVisibleEnabledBox) {
  std::vector<HitBox> boxes = {
      {0, 0, 100, 100, true, true},   // 0: the skin
      {10, 10, 20, 20, true, true},   // 1: button A picture
      {10, 10, 20, 20, false, true},  // 2: button B picture, hidden
      {12, 12, 10, 10, true, false},  // 3: a disabled label on top
  };
  EXPECT_EQ(TopBoxAt(boxes, {15, 15}), 1);  // through the disabled label and the hidden picture
  EXPECT_EQ(TopBoxAt(boxes, {5, 5}), 0);
  EXPECT_EQ(TopBoxAt(boxes, {29, 29}), 1);
  EXPECT_EQ(TopBoxAt(boxes, {30, 30}), 0);  // right and bottom edges are outside
  EXPECT_EQ(TopBoxAt(boxes, {150, 5}), -1);
  boxes[2].visible = true;
  EXPECT_EQ(TopBoxAt(boxes, {15, 15}), 2);
}

}  // namespace
}  // namespace tuvora::ui
