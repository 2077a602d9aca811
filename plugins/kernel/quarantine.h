// The kernel's quarantine: method 2 moves a detected file into a folder of the user's
// local application data, with a small ini record beside it, so that it can be restored.
//
//   <LocalAppData>\Brivane Labs\Zarnkit4\Quarantine\<id>.qnt   the file's bytes, unchanged
//   <LocalAppData>\Brivane Labs\Zarnkit4\Quarantine\<id>.ini   [Quarantine]
//                                                              OriginalPath=<full path>
//                                                              Detection=<record name>
//                                                              Time=<UTC yyyy-mm-dd hh:mm:ss>
// <id> is the UTC time "yyyymmdd-hhmmss" and a counter; names are made with CREATE_NEW, so
// two files never share one. The record is UTF-16LE text with a byte-order mark (as the profile
// functions read it). Every folder on the way is made or opened only when it is a plain folder
// at exactly its path (no link, nor reached through one), and the record is written and the file
// moved only through handles checked to be in it: otherwise nothing is written and the answer is
// kQuarantineFailed, the file kept. The environment variable ZARNKIT_QUARANTINE_DIR, when set,
// replaces the folder (tests use it).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace zarnkit::kernel {

// Moves the file open on `file` (opened without following links, with read, write and
// delete access, and checked to be the plain file at `path`) into the quarantine through that
// handle: renamed, or copied and then deleted when the quarantine lies on another volume.
// Answers a kernel status (0 on success).
std::uint16_t QuarantineFile(HANDLE file, const std::wstring& path, const std::string& detection_name);

// Moves the quarantined file of a record (<id>.ini) back to its original path, which must
// not exist and whose folder must be a plain folder, through a handle checked to be the
// quarantined file; removes the record. Answers a kernel status.
std::uint16_t RestoreQuarantined(const std::wstring& record_path);

std::wstring QuarantineFolder();

}  // namespace zarnkit::kernel
