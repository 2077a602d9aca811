// Sizes and ids of the window layer's own making, one comment each (its limits are in
// common/limits.h with the programs' others).
#pragma once

namespace tuvora::ui {

// Border band of every skinned window but the main window, and of the main window.
inline constexpr int kSkinBand = 5;
inline constexpr int kSkinBandWide = 68;

// Timer ids of the windowed timers start here so they never meet a control id.
inline constexpr unsigned kFirstTimerId = 0x7000;

// Pixels past a label's measured text width that its glyphs may reach: Wine's
// anti-aliased text runs up to 3 pixels wider than its measured extent (an
// underlined Arial 11 "Alle ausw\u00e4hlen"); the label paints and repaints so far.
inline constexpr int kLabelInkOverhang = 4;

// Child-window ids of windowed controls start here.
inline constexpr int kFirstControlId = 0x100;

}  // namespace tuvora::ui
