// The names a container member's temporary file may take from the member's own
// name (file_facts.h makes the file). Platform-free: no windows.h.
#pragma once

#include <string>
#include <string_view>

namespace zarnkit {

// The part of a member name after its last '\', '/' or ':'.
std::string_view ItemNamePart(std::string_view name);

// Whether that part may name a file in the temporary folder as it stands: not
// empty, at most limits::kMaxTempItemName bytes, not "." or "..", no control
// or reserved character (<>:"/\|?*), no trailing dot or blank, and no device
// name, with or without an extension ("CON", "com1.txt"). The code page the
// readers take names in is the caller's to check.
bool IsPlainItemName(std::string_view name);

}  // namespace zarnkit
