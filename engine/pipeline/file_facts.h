// The small routines the categories share: a scanned object's file facts and
// temporary names (the system's temporary folder and the library's own file
// are in engine/api/engine_paths.h).
#pragma once

#include <string>

#include "engine/api/zarnkit.h"

namespace zarnkit {

// Date and time (DOS form, local), attributes and 64-bit size of the file at
// the object's path; left as they are when no file is found there.
void FillFileFacts(IFileInfoInternal* object);

// A path in `temp_folder` (used unchanged: it ends with a backslash). A usable
// item name that names no file yet is taken as it is and made empty with
// CREATE_NEW; otherwise the system makes a new empty file named from `prefix`. Names are
// cut to the part after the last '\', '/' or ':' and refused when they are
// "." or "..", a device name, hold control or reserved characters, or are too
// long. Empty when the system cannot make a name.
std::string MakeTempPath(const std::string& temp_folder, const std::string& name, const std::string& prefix);

// Does a file (not a folder) exist at the ANSI path?
bool FileExists(const std::string& path);

}  // namespace zarnkit
