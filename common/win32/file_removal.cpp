#include "common/win32/file_removal.h"

#include <windows.h>

#include "common/win32/found_file.h"
#include "common/win32/owned_handle.h"

namespace tuvora {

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
  if (!HandleIsAt(file.get(), path, /*folder=*/false)) return FileRemoval::Kept;
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = TRUE;
  if (!SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition)) {
    return FileRemoval::Kept;
  }
  // The file goes when its last handle closes (at once unless another
  // program holds it open too).
  return FileRemoval::Deleted;
}

}  // namespace tuvora
