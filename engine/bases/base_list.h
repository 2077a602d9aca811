// Base list file ("zarn.set"): plain ANSI text, one base file per line; lines
// end CR, LF or CR LF. A line whose first character is ':' or ';' is a
// comment. Nothing else is trimmed or skipped: spaces stay part of a name and
// an empty line is an entry. A line with neither a backslash nor a colon
// names a file in the list's own folder; any other line is used unchanged
// (a forward slash is no folder separator here, so "Base/x.AVB" lies in the
// list folder's Base sub-folder).
//
// The list's signature covers its canonical form: every line (comments
// included) with one leading "Base/" removed, each ended by LF. The online
// update writes the prefix in front of every line, so its rewritten list
// keeps the signature of the list it came from.
#pragma once

#include <string>
#include <vector>

#include "engine/filetypes/byte_view.h"

namespace zarn {

// Every line of the text, without its line end (a final line end starts no line).
std::vector<std::string> SplitListLines(ByteView text);

// The lines that name bases, comments dropped, at most kMaxBaseListLines.
std::vector<std::string> ReadBaseList(ByteView text);

// The base file a line names: listFolder (ending in a backslash) in front of a line without a folder part.
std::string BaseNameForLine(const std::string& listFolder, const std::string& line);

// The bytes the list's signature covers.
std::string CanonicalBaseList(ByteView text);

}  // namespace zarn
