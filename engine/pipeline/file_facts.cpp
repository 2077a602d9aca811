#include "engine/pipeline/file_facts.h"

#include <windows.h>

#include <utility>

#include "common/win32/file_removal.h"
#include "common/win32/found_file.h"
#include "common/win32/owned_handle.h"
#include "engine/api/win_text.h"
#include "engine/archives/unpackers.h"
#include "engine/pipeline/temp_names.h"

namespace zarnkit {
namespace {

// A reader that takes its destination in the OEM code page (RAR's) must be handed the same
// name the file was made under.
bool UsableItemName(const std::string& name) { return IsPlainItemName(name) && OemKeepsName(name); }

}  // namespace

void FillFileFacts(IFileInfoInternal* object) {
  const std::wstring path = AnsiToWide(object->GetPath());
  // The entry's own facts first: a folder search costs twenty times as much under Wine,
  // which every archive member pays. A file the system holds open (a paging file) answers
  // only the search, so that stays the fallback.
  WIN32_FILE_ATTRIBUTE_DATA facts;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &facts)) {
    WIN32_FIND_DATAW found;
    // Only the entry is wanted: the search closes at once.
    if (!tuvora::win32::FindHandle(FindFirstFileW(path.c_str(), &found)).valid()) return;
    facts.dwFileAttributes = found.dwFileAttributes;
    facts.ftLastWriteTime = found.ftLastWriteTime;
    facts.nFileSizeHigh = found.nFileSizeHigh;
    facts.nFileSizeLow = found.nFileSizeLow;
  }
  FILETIME local;
  WORD dos_date = 0, dos_time = 0;
  if (FileTimeToLocalFileTime(&facts.ftLastWriteTime, &local) && FileTimeToDosDateTime(&local, &dos_date, &dos_time))
    object->SetDateTime(static_cast<uint32_t>(dos_date) << 16 | dos_time);
  object->SetAttributes(facts.dwFileAttributes);
  object->SetSize(static_cast<int64_t>(static_cast<uint64_t>(facts.nFileSizeHigh) << 32 | facts.nFileSizeLow));
}

std::string MakeTempPath(const std::string& temp_folder, const std::string& name, const std::string& prefix) {
  return TempFile(temp_folder, name, prefix).Release();
}

TempFile::TempFile(const std::string& temp_folder, const std::string& name, const std::string& prefix) {
  // Attributes only: the handle takes no part in sharing, so the writer it is made for may
  // open the file exclusively.
  constexpr DWORD kAccess = FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // Always inside the folder: one given without its final separator still holds the files
  // (run together, "C:\tmpz" and "x.com" would name "C:\tmpzx.com" beside it); without a
  // folder nothing is made.
  if (temp_folder.empty()) return;
  const std::string folder = temp_folder.back() == '\\' || temp_folder.back() == '/' ? temp_folder : temp_folder + '\\';
  const std::string item(ItemNamePart(name));
  if (UsableItemName(item)) {
    // Made at once with CREATE_NEW, so that nothing already there (a file, a planted link) is
    // ever written through or deleted by the caller.
    const std::string path = folder + item;
    file_.reset(CreateFileW(AnsiToWide(path).c_str(), kAccess, kShare, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (file_.valid()) {
      path_ = path;
      return;
    }
  }
  wchar_t made[MAX_PATH + 1] = {};
  if (GetTempFileNameW(AnsiToWide(folder).c_str(), AnsiToWide(prefix).c_str(), 0, made) == 0) return;
  // The system made the file and closed it: taken only when it is still that plain file.
  file_.reset(CreateFileW(made, kAccess, kShare, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file_.valid() && tuvora::HandleIsAt(file_.get(), made, /*folder=*/false))
    path_ = WideToAnsi(made);
  else
    file_.reset();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::exchange(other.path_, {});
    file_ = std::move(other.file_);
  }
  return *this;
}

void TempFile::Remove() {
  if (file_.valid()) tuvora::DeleteHeldFile(file_.get());
  file_.reset();
  path_.clear();
}

std::string TempFile::Release() {
  file_.reset();
  return std::exchange(path_, std::string());
}

}  // namespace zarnkit
