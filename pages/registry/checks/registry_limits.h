// Every depth, size and time limit of the registry checks, one comment each.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tuvora::registry::limits {

// Folder levels the file index descends below one indexed root; deeper
// trees are not indexed (they are not a program's own folder).
inline constexpr int kMaxFolderDepth = 64;

// Key levels the value counter descends (the registry allows 512).
inline constexpr int kMaxKeyDepth = 512;

// Files and class keys a scan remembers as found or not, each (about 100
// bytes an entry); past it that memory starts afresh. A machine's
// registrations name far fewer.
inline constexpr size_t kMaxRememberedLookups = 200000;

// Longest pause between two message pumps of a long loop: the window stays
// responsive and a Stop click is seen well within 200 ms, while an item costs
// no pump of its own (a pump per item halves a scan's speed under Wine).
inline constexpr uint32_t kPumpSliceMs = 40;

// Width of a full progress bar as the checks compute it (not the bar
// picture's 378 pixels: the fill may run up to 6 pixels past it).
inline constexpr int kProgressWidth = 384;

}  // namespace tuvora::registry::limits
