// The small routines the categories share: a scanned object's file facts and
// temporary names (the system's temporary folder and the library's own file
// are in engine/api/engine_paths.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "common/win32/owned_handle.h"
#include "engine/api/engine_paths.h"
#include "engine/api/zarnkit.h"

namespace zarnkit {

// Date and time (DOS form, local), attributes and 64-bit size of the file at
// the object's path; left as they are when no file is found there.
void FillFileFacts(IFileInfoInternal* object);

// A path in `temp_folder` (a final separator is added when it has none; an empty folder
// gives no path). A usable
// item name that names no file yet is taken as it is and made empty with
// CREATE_NEW; otherwise the system makes a new empty file named from `prefix`. Names are
// cut to the part after the last '\', '/' or ':' and refused when they are
// "." or "..", a device name, hold control or reserved characters, or are too
// long. Empty when the system cannot make a name.
std::string MakeTempPath(const std::string& temp_folder, const std::string& name, const std::string& prefix);

// A temporary file made as MakeTempPath makes it, and held open from then on. The handle
// reads and sets attributes only, so a reader may still open the file for writing with any
// sharing; at the end the file is deleted through it, as the very file that was made, never
// what has been put at its path meanwhile. Empty (no path) when no file could be made.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const std::string& temp_folder, const std::string& name, const std::string& prefix);
  ~TempFile() { Remove(); }
  TempFile(TempFile&& other) noexcept : path_(std::exchange(other.path_, {})), file_(std::move(other.file_)) {}
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }
  // The held handle (attributes only), for opening the very file again.
  HANDLE handle() const { return file_.get(); }
  // Deletes the file (a read-only attribute cleared first when it refuses) and forgets it.
  void Remove();
  // Keeps the file and forgets it: from now on the caller owns it by its path.
  std::string Release();

 private:
  std::string path_;
  tuvora::win32::KernelHandle file_;
};

}  // namespace zarnkit
