// Attachment names are outside input: before one becomes part of a temp-file
// name it is cut to its last path element and cleaned of everything Windows
// would read as something other than a plain file name.
#pragma once

#include <string>
#include <string_view>

namespace tuvora::mail {

// The safe name, or "" when nothing safe is left (the caller then uses a
// plain temp name): the part after the last '\', '/' or ':'; control, non-ASCII
// and reserved characters (<>:"/\|?*) become '_'; no leading blanks or dots,
// no trailing blanks or dots; "", ".", ".." and device names (CON, PRN, AUX,
// NUL, COM1-9, LPT1-9, with any extension) give ""; at most
// limits::kMaxTempNameHintBytes, keeping the end (the extension).
std::string SanitizeAttachmentName(std::string_view name);

}  // namespace tuvora::mail
