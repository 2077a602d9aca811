// Temporary files of the items a container category hands to the dispatcher:
// filled once, then deleted only as the very file that was made (never a link
// put in its place, nor what it leads to).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/win32/owned_handle.h"
#include "engine/pipeline/file_facts.h"

namespace zarnkit {

// Writes `bytes` into the empty file at `path` (made by MakeTempPath); false when
// it cannot be opened or not all bytes are written.
bool WriteBytesFile(const std::string& path, std::string_view bytes);
// Copies up to `count` bytes of `source` from `offset` into the empty file at
// `path`; the number of bytes copied, or -1 when a file fails.
std::int64_t CopyFileRange(const std::string& source, std::uint64_t offset, std::uint64_t count,
                           const std::string& path);
// Deletes an item's temporary file (empty path: nothing).
void DeleteItemFile(const std::string& path);

// One temporary file that holds item after item of one container scan (the bodies of its
// messages, say): made once with CREATE_NEW and held from then on, written only through a
// handle reopened from the held one (the scan may read it meanwhile) and deleted through it
// with the object. Each item costs one rewrite, not a file made, opened and deleted again.
class ReusedItemFile {
 public:
  ReusedItemFile(std::string temp_folder, std::string prefix);
  ReusedItemFile(const ReusedItemFile&) = delete;
  ReusedItemFile& operator=(const ReusedItemFile&) = delete;

  // The file's path, made at the first call; empty when it cannot be made.
  const std::string& Path();
  // Makes the file hold exactly `lines`, each followed by CR LF; false when that fails.
  bool Write(const std::vector<std::string>& lines);
  // Empties the file (an item that was declined leaves nothing of the one before).
  void Clear();

 private:
  std::string temp_folder_;
  std::string prefix_;
  TempFile file_;
  tuvora::win32::KernelHandle writer_;
  std::uint64_t size_ = 0;  // bytes the file holds
  bool made_ = false;
};

}  // namespace zarnkit
