// The identity of the file a handle is open on (plugin_abi.h's FileIdentity), as the kernel
// records it for the file it types and as a disinfection compares it before acting.
#pragma once

#include <windows.h>

#include <optional>

#include "engine/api/plugin_abi.h"

namespace zarnkit {

inline std::optional<FileIdentity> IdentityOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
  FileIdentity identity = {};
  identity.volume_serial = info.dwVolumeSerialNumber;
  identity.file_index = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  identity.size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  identity.last_write =
      static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime;
  return identity;
}

}  // namespace zarnkit
