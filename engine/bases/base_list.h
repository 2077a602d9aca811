// Base list file ("zarn.set"): plain ANSI text, one base file per line; lines
// end CR, LF or CR LF. A line whose first character is ':' or ';' is a
// comment. Nothing else is trimmed or skipped: spaces stay part of a name and
// an empty line is an entry. A line with neither a backslash nor a colon
// names a file in the list's own folder; any other line is used unchanged
// (a forward slash is no folder separator here, so "Base/x.AVB" lies in the
// list folder's Base sub-folder).
//
// The list's signature line (signature_trailer.h) is a comment; after the
// online update has put "Base/" in front of every line it is still skipped.
#pragma once

#include <string>
#include <vector>

#include "common/byte_view.h"

namespace zarnkit {

// Every line of the text, without its line end (a final line end starts no line).
std::vector<std::string> SplitListLines(tuvora::ByteView text);

// The lines that name bases, comments dropped, at most limits::kMaxBaseListLines.
std::vector<std::string> ReadBaseList(tuvora::ByteView text);

// The base file a line names: list_folder (ending in a backslash) in front of a line without a folder part.
std::string BaseNameForLine(const std::string& list_folder, const std::string& line);

}  // namespace zarnkit
