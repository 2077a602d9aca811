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

#include <cstdint>
#include <optional>
#include <string>

namespace tuvora {

// folder: the handle must be a folder (opened with FILE_FLAG_BACKUP_SEMANTICS);
// otherwise a file.
bool HandleIsAt(HANDLE handle, const std::wstring& path, bool folder);

// What tells one file from another through a handle open on it: its file index (unique on
// its volume), its change time (set by the system on every change of the file or its
// metadata, and never the same for two files made one after another), size and last write.
// The volume's serial number is left out: under Wine each query of it is a round trip to the
// mount manager (about fifteen requests to the wineserver), and the change time already tells
// apart two files of one index on two volumes. Read with no round trip once the handle's
// file is known to the process (its first read, write or query made it so).
struct FileStamp {
  std::uint64_t index = 0;
  std::uint64_t change_time = 0;
  std::uint64_t size = 0;
  std::uint64_t last_write = 0;
  bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> StampOf(HANDLE file);

// Whether two handles are open on one and the same file (their stamps agree): a second
// handle opened by name is checked so, as the name may lead elsewhere by then.
bool SameFile(HANDLE a, HANDLE b);

// Whether the name the handle was opened by still leads to the handle's own file: false when
// something else (a link to another file, say) has been put at that name since.
bool StillAtItsName(HANDLE handle);

}  // namespace tuvora
