/*
 * Two window-free hit rules. DragBandHitTest turns a strip at the window's top, optionally cut at
 * a column, into the caption answer. TopBoxAt picks the last visible, enabled box that holds a
 * point.
 */
#include "ui/skin/hit_test.h"

namespace tuvora::ui {

int DragBandHitTest(int default_hit, Point cursor, Point window_origin, int band_height,
                    std::optional<int> column_limit) {
  if (cursor.y >= window_origin.y + band_height) return default_hit;
  if (column_limit && cursor.x >= window_origin.x + *column_limit) return default_hit;
  return kHitCaption;
}

int TopBoxAt(std::span<const HitBox> boxes, Point point) {
  for (int i = static_cast<int>(boxes.size()) - 1; i >= 0; --i) {
    const HitBox& box = boxes[static_cast<std::size_t>(i)];
    if (!box.visible || !box.enabled) continue;
    if (point.x >= box.left && point.x < box.left + box.width && point.y >= box.top &&
        point.y < box.top + box.height)
      return i;
  }
  return -1;
}

}  // namespace tuvora::ui
