// Whether an open handle is on the very file or folder a path names: the
// check that deleting, reading and writing found files all rest on.
//
// On Windows a link is a reparse point; under Wine a Unix link looks like a
// plain file or folder, and a name opened through it reaches its target. So a
// path is opened without following links (FILE_FLAG_OPEN_REPARSE_POINT) and
// the handle must then be neither a reparse point nor of the other kind, and
// its final path (links resolved) must be the path as the system spells it:
// a link, or anything reached through a folder link, has another final path.
#pragma once

#include <windows.h>

#include <string>

namespace tuvora {

// folder: the handle must be a folder (opened with FILE_FLAG_BACKUP_SEMANTICS);
// otherwise a file.
bool HandleIsAt(HANDLE handle, const std::wstring& path, bool folder);

// Whether two handles are open on one and the same file (volume and file index): a second
// handle opened by name is checked so, as the name may lead elsewhere by then.
bool SameFile(HANDLE a, HANDLE b);

// Whether the name the handle was opened by still leads to the handle's own file: false when
// something else (a link to another file, say) has been put at that name since.
bool StillAtItsName(HANDLE handle);

}  // namespace tuvora
