// Every size and count limit of the startup pages, one comment each.
#pragma once

#include <cstddef>

namespace tuvora::startup::limits {

// Characters of the logon name asked of the system (its buffer of 259).
inline constexpr unsigned long kUserNameChars = 259;

// Largest version resource read for the detail wizard: a bigger one reads
// as missing ("Not specified").
inline constexpr unsigned long kMaxVersionInfoBytes = 1u << 20;

// Disinfection requests nested inside the engine's after-scan callbacks (a
// rescan that finds the file again asks again): one more than the engine's
// own chain of two, so the engine's answer decides unless it never stops.
inline constexpr int kMaxNestedDisinfections = 3;

}  // namespace tuvora::startup::limits
