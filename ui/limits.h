// Every size and count limit of the window layer, one comment each.
#pragma once

#include <cstddef>

namespace tuvora::ui {

// Widest and tallest bitmap the skin decoder accepts; the largest window is 594 pixels wide.
inline constexpr int kMaxBitmapSide = 4096;

// Border band of every skinned window but the main window, and of the main window.
inline constexpr int kSkinBand = 5;
inline constexpr int kSkinBandWide = 68;

// Longest text read from a language file; longer values are cut there.
inline constexpr std::size_t kMaxLanguageText = 32 * 1024;

// Deepest nesting of modal forms; a deeper ShowModal is refused (a runaway loop, never a real dialog chain).
inline constexpr int kMaxModalDepth = 32;

// Timer ids of the windowed timers start here so they never meet a control id.
inline constexpr unsigned kFirstTimerId = 0x7000;

// Pixels past a label's measured text width that its glyphs may reach: Wine's
// anti-aliased text runs up to 3 pixels wider than its measured extent (an
// underlined Arial 11 "Alle ausw\u00e4hlen"); the label paints and repaints so far.
inline constexpr int kLabelInkOverhang = 4;

// Child-window ids of windowed controls start here.
inline constexpr int kFirstControlId = 0x100;

}  // namespace tuvora::ui
