// Every size and count limit of the main program's frame, one comment each.
#pragma once

#include <cstddef>

namespace tuvora::app::limits {

// Longest host name a URL may carry (RFC 1035 text form).
inline constexpr std::size_t kMaxHostName = 253;
// Longest local part of a mailbox (RFC 5321).
inline constexpr std::size_t kMaxMailboxLocalPart = 64;
// Characters of the s_Day value: one per weekday, Sunday first.
inline constexpr std::size_t kScheduleDays = 7;
// Longest path the update folders may give (the classic MAX_PATH, with the NUL).
inline constexpr std::size_t kMaxPath = 260;
// Ticks of the main window's blink timer before it stops.
inline constexpr int kBlinkTicks = 6;

}  // namespace tuvora::app::limits
