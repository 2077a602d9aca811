#include "common/win32/files/file_removal.h"

#include <windows.h>

#include "common/win32/files/found_file.h"
#include "common/win32/owned_handle.h"

namespace tuvora {

bool MarkDeleted(HANDLE file) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

FileRemoval DeleteFoundFile(const std::wstring& path) {
  if (path.empty()) return FileRemoval::Missing;
  win32::KernelHandle file(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileRemoval::Missing
                                                                           : FileRemoval::Kept;
  }
  if (!HandleIsAt(file.get(), path, /*folder=*/false) || !MarkDeleted(file.get())) return FileRemoval::Kept;
  // The file goes when its last handle closes (at once unless another
  // program holds it open too).
  return FileRemoval::Deleted;
}

FileRemoval DeleteThroughHandle(HANDLE file) {
  if (MarkDeleted(file)) return FileRemoval::Deleted;
  // Asked only when refused: a reader or a client may have left the file read-only.
  FILE_BASIC_INFO basic = {};
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
      !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
    return FileRemoval::Kept;
  }
  basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
  if (!SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) || !MarkDeleted(file)) {
    return FileRemoval::Kept;
  }
  return FileRemoval::Deleted;
}

FileRemoval DeleteHeldFile(HANDLE held) {
  // Opened again through the handle. Under Wine that opens the name the file had when it was
  // opened, so a link put there meanwhile would lead elsewhere: only the same file is deleted.
  const win32::KernelHandle file(ReOpenFile(held, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            FILE_FLAG_OPEN_REPARSE_POINT));
  if (!file.valid() || !SameFile(file.get(), held)) return FileRemoval::Kept;
  return DeleteThroughHandle(file.get());
}

}  // namespace tuvora
