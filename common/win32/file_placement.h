// Reading and writing files in the program folder and in its update and base
// folders, where a downloaded file or a planted link could otherwise carry a
// write, or a copy, to a file outside them.
//
// A file is never written in place: it is written into a new file beside its
// target (created, never opened through a link, and checked by handle to be
// where it was asked for) and then renamed over the target within the same
// folder, so no reader ever sees half of it and no link at the target is
// followed. A target that is there but is no plain file at exactly its path
// (a link, a folder, a file reached through a folder link) is left alone, and
// so is a folder that is a link or is reached through one. The handle checks
// are those of found_file.h.
#pragma once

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

// Renames the file from over to, in the same folder (from's folder must be
// to's): kRefused when what stands at to is no plain file at exactly that
// path, or the folder is no plain folder.
Placement RenameOver(const std::wstring& from, const std::wstring& to);

// Puts bytes in place as the file at path, as told above.
Placement PlaceFile(const std::wstring& path, std::string_view bytes);

// The bytes of the plain file at exactly this path, read through a handle
// checked to be it while writers are shut out; nothing when it is no such
// file, cannot be read, or is larger than maxBytes.
std::optional<std::string> ReadFoundFile(const std::wstring& path, std::size_t maxBytes);

}  // namespace tuvora
