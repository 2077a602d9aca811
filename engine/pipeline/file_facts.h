// The small routines the categories share: a scanned object's file facts and
// temporary names (the system's temporary folder and the library's own file
// are in engine/api/engine_paths.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "common/win32/owned_handle.h"
#include "engine/api/engine_paths.h"
#include "engine/api/file_info.h"
#include "engine/api/zarnkit.h"

namespace zarnkit {

// Date and time (DOS form, local), attributes and 64-bit size of the file at the object's
// path, or of the file open on `file` when one is given (read through it, with no lookup of
// the path); left as they are when no file is found there.
void FillFileFacts(IFileInfoInternal* object, HANDLE file = nullptr);

// A path in `temp_folder` (a final separator is added when it has none; an empty folder
// gives no path). A usable
// item name that names no file yet is taken as it is and made empty with
// CREATE_NEW; otherwise the system makes a new empty file named from `prefix`. Names are
// cut to the part after the last '\', '/' or ':' and refused when they are
// "." or "..", a device name, hold control or reserved characters, or are too
// long. Empty when the system cannot make a name.
std::string MakeTempPath(const std::string& temp_folder, const std::string& name, const std::string& prefix);

// A temporary file made as MakeTempPath makes it, and held open from then on, shared with
// every reader, writer and deleter: at the end the file is deleted through the handle, as the
// very file that was made, never what has been put at its path meanwhile. Empty (no path)
// when no file could be made.
//
// What the handle may do is chosen for the one who writes the file:
//   kAttributes  a reader that writes it by name and may share it with no one (the handle
//                reads and sets attributes only, so the reader may open it exclusively);
//                OpenForReading afterwards opens it again for reading and deleting, checked
//                to be the file made.
//   kRead        a reader that writes it by name sharing it for reading and deleting: the
//                handle reads and deletes it from the start.
//   kWrite       the engine itself writes it, through the handle, which also reads and
//                deletes it.
// A handle with delete, write or even read access shuts out a reader that asks for no such
// sharing (most readers of an archive, a program's plain fopen, a storage opened for writing):
// LetReadersOpen keeps attributes access only, and the file is then deleted through a handle
// opened again from it.
//
// `in_folder`, when given, is a handle on the folder `temp_folder` names (HeldTempFolder): a
// usable item name is then made relative to it.
class TempFile final : public HeldItemFile {
 public:
  enum class Access { kAttributes, kRead, kWrite };

  TempFile() = default;
  TempFile(const std::string& temp_folder, const std::string& name, const std::string& prefix,
           Access access = Access::kAttributes, HANDLE in_folder = nullptr);
  ~TempFile() { Remove(); }
  TempFile(TempFile&& other) noexcept { *this = std::move(other); }
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }
  // The held handle, for opening the very file again.
  HANDLE handle() const { return file_.get(); }
  // After a reader wrote the file by name: the handle opened again for reading and deleting,
  // taken only when it is the file made (false: the name leads elsewhere now, and the file is
  // read by nothing).
  bool OpenForReading();
  HANDLE ReadHandle() override { return readable_ ? file_.get() : nullptr; }
  HANDLE WriteHandle() override { return writable_ ? file_.get() : nullptr; }
  void LetReadersOpen() override;
  // Deletes the file (a read-only attribute cleared first when it refuses) and forgets it.
  void Remove();
  // Keeps the file and forgets it: from now on the caller owns it by its path.
  std::string Release();

 private:
  // Takes `handle`, opened again from the held one, when it is on the same file.
  bool TakeReopened(tuvora::win32::KernelHandle handle);

  std::string path_;
  tuvora::win32::KernelHandle file_;
  bool readable_ = false;
  bool writable_ = false;
  bool deletable_ = false;  // the handle itself may delete the file
};

// The temporary folder held open while many files are made in it (a container's members):
// each is made relative to the handle, and Wine then looks up only its name, not every folder
// of the temporary folder's path again (about a tenth of what a small member costs). The
// folder is opened as its path leads (as a file made by path would be reached) and shares
// everything, so it can be renamed or deleted meanwhile like any folder.
class HeldTempFolder {
 public:
  // The handle on the folder `temp_folder` names, opened at the first call and again when the
  // folder asked for changes; nullptr when it cannot be opened (files are then made by path).
  HANDLE For(const std::string& temp_folder);
  void Close();

 private:
  std::string folder_;
  tuvora::win32::KernelHandle handle_;
  bool tried_ = false;
};

}  // namespace zarnkit
