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
// Largest string value the settings walk reads (settings strings are short; more is damage).
inline constexpr std::size_t kMaxSettingStringBytes = 64 * 1024;
// Ticks of the main window's blink timer before it stops.
inline constexpr int kBlinkTicks = 6;

}  // namespace tuvora::app::limits
