// Hit-test rules of the skinned windows. Platform-free.
#pragma once

#include <optional>
#include <span>

namespace tuvora::ui {

// Answers of the system's non-client hit test that the rules use.
inline constexpr int kHitClient = 1;
inline constexpr int kHitCaption = 2;

struct Point {
  int x = 0, y = 0;
};

// The drag band: the default answer, or "caption" when the cursor's screen row lies
// above the window's top plus band_height and, when a column limit is given (an
// offset from the window's left), its screen column lies left of it.
int DragBandHitTest(int default_hit, Point cursor, Point window_origin, int band_height,
                    std::optional<int> column_limit = std::nullopt);

// One windowless control as the mouse sees it.
struct HitBox {
  int left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
  bool enabled = true;
};

// The control that takes a mouse event at point: the last (topmost) visible, enabled
// box containing it, or -1 (the form itself). A disabled control lets the event
// fall through to what lies beneath it.
int TopBoxAt(std::span<const HitBox> boxes, Point point);

}  // namespace tuvora::ui
