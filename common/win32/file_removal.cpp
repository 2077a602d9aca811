#include "common/win32/file_removal.h"

#include <windows.h>

#include <vector>

#include "common/path_text.h"
#include "common/win32/owned_handle.h"

namespace tuvora {
namespace {

// Answers what a path-taking call writes into a buffer it sizes itself
// (length without the NUL on success, the size needed otherwise); empty on
// failure.
template <typename Call>
std::wstring GrowingBuffer(Call call) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length + 1);
  }
  return std::wstring();
}

// The path as the system spells the file it names: absolute, long names for
// short ones, no "\\?\" prefix. Links are not followed.
std::wstring SpelledOut(const std::wstring& path) {
  const std::wstring full = GrowingBuffer(
      [&](wchar_t* out, DWORD size) { return GetFullPathNameW(path.c_str(), size, out, nullptr); });
  if (full.empty()) return std::wstring();
  // A generated short name always holds a "~"; looking up long names costs a
  // folder search per component, so only such a path pays for it.
  if (full.find(L'~') == std::wstring::npos) return WithoutLongPathPrefix(full);
  const std::wstring longName =
      GrowingBuffer([&](wchar_t* out, DWORD size) { return GetLongPathNameW(full.c_str(), out, size); });
  return WithoutLongPathPrefix(longName.empty() ? full : longName);
}

// The path of the file the handle is open on, links resolved.
std::wstring FinalPath(HANDLE file) {
  return WithoutLongPathPrefix(GrowingBuffer([&](wchar_t* out, DWORD size) {
    return GetFinalPathNameByHandleW(file, out, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }));
}

bool SamePathIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                            static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool MarkDeleted(HANDLE file) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

}  // namespace

bool IsTheFileNamed(HANDLE file, const std::wstring& path) {
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) return false;
  if (tag.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return false;
  return SamePathIgnoringCase(FinalPath(file), SpelledOut(path));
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
  if (!IsTheFileNamed(file.get(), path) || !MarkDeleted(file.get())) return FileRemoval::Kept;
  // The file goes when its last handle closes (at once unless another
  // program holds it open too).
  return FileRemoval::Deleted;
}

FileRemoval DeleteHeldFile(HANDLE held) {
  // Opened again through the handle, not by name: the same file, whatever its path names now.
  const win32::KernelHandle file(ReOpenFile(held, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            FILE_FLAG_OPEN_REPARSE_POINT));
  if (!file.valid()) return FileRemoval::Kept;
  if (MarkDeleted(file.get())) return FileRemoval::Deleted;
  // Asked only when refused: a reader or a client may have left the file read-only.
  FILE_BASIC_INFO basic = {};
  if (!GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) ||
      !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
    return FileRemoval::Kept;
  }
  basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
  if (!SetFileInformationByHandle(file.get(), FileBasicInfo, &basic, sizeof basic) || !MarkDeleted(file.get())) {
    return FileRemoval::Kept;
  }
  return FileRemoval::Deleted;
}

}  // namespace tuvora
