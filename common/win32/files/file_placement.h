// Reading and writing files in the program folder and in its update and base
// folders, where a downloaded file or a planted link could otherwise carry a
// write, or a copy, to a file outside them.
//
// A file is never written in place: it is written into a new file beside its
// target (created, never opened through a link, and checked by handle to be
// where it was asked for) and then renamed over the target within the same
// folder, so no reader ever sees half of it and no link at the target is
// followed. The rename goes through the handle the file was written with, never
// by name: under Wine a link put at the new file's name meanwhile looks like a
// plain file, and a rename by name moves what it leads to. A target that is
// there but is no plain file at exactly its path (a link, a folder, a file
// reached through a folder link) is left alone, and so is a folder that is a
// link or is reached through one. The handle checks are those of found_file.h.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/win32/owned_handle.h"

namespace tuvora {

enum class Placement {
  kPlaced,   // the file stands at its path
  kRefused,  // a link or a folder is in the way (or the folder is one): nothing was written there
  kFailed,   // the system refused the write or the rename
};

// Whether the folder is a plain folder at exactly this path (a final
// backslash is allowed): not a link, not reached through one.
bool IsPlainFolder(const std::wstring& folder);

// A new file at path, opened for writing: kRefused when anything stands at
// path (a link included) or its folder is no plain folder.
Placement CreateFreshFile(const std::wstring& path, win32::KernelHandle& file);

// Renames the file open on `file` (opened with DELETE access) to `to`, through
// that handle and into to's folder as held open and checked, whatever the paths
// name by then; replace: a plain file at `to` is replaced (else it refuses).
// kRefused when the folder is no plain folder, when what stands at `to` is no
// plain file at exactly that path, or when afterwards the handle's file is not
// at `to`: under Wine a rename through a handle renames whatever its old name
// holds, so a link swapped in there moves (itself, not what it leads to) in the
// file's stead, and the handle then leads to the link's target. After kRefused
// nothing but closing may be done through the handle. kFailed leaves the
// system's reason as the last error (ERROR_NOT_SAME_DEVICE for another volume).
Placement RenameHeldFile(HANDLE file, const std::wstring& to, bool replace);

// A new file named `name` in the folder `folder` is open on, made as CreateFileW's CREATE_NEW
// makes it (nothing already there, a link included, is ever opened), with the given access
// (SYNCHRONIZE and FILE_READ_ATTRIBUTES added) and sharing, for synchronous I/O. The name is
// taken relative to that handle, so the folder's own path is not looked up again (under Wine
// each lookup walks every folder above it); a name with a separator or a colon, "." and ".."
// are refused.
// The last error is ERROR_FILE_EXISTS when something stands at the name.
win32::KernelHandle CreateNewFileIn(HANDLE folder, const std::wstring& name, DWORD access, DWORD share);

// Puts bytes in place as the file at path, as told above.
Placement PlaceFile(const std::wstring& path, std::string_view bytes);

// The bytes of the plain file at exactly this path, read through a handle
// checked to be it while writers are shut out; nothing when it is no such
// file, cannot be read, or is larger than maxBytes.
std::optional<std::string> ReadFoundFile(const std::wstring& path, std::size_t maxBytes);

}  // namespace tuvora
