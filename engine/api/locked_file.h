// A file held open for reading while writers, renames and deletion are shut out (share
// mode: read only). Whatever is checked while the object lives (by path, or over the bytes
// read through it) stays what is read or loaded afterwards: the path keeps naming the same
// unchanged file until the object is gone.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/win32/owned_handle.h"

namespace zarnkit {

class ReadLockedFile {
 public:
  explicit ReadLockedFile(const std::wstring& path);

  // False when the file could not be opened so (missing, a folder, already open for writing).
  bool valid() const { return handle_.valid(); }
  // The whole file from its start; nullopt when it cannot be read or is larger than limit.
  std::optional<std::vector<std::uint8_t>> ReadAll(std::size_t limit) const;

 private:
  tuvora::win32::KernelHandle handle_;
};

}  // namespace zarnkit
