#include "engine/pipeline/file_facts.h"

#include <windows.h>

#include <utility>

#include "common/win32/files/file_placement.h"
#include "common/win32/files/file_removal.h"
#include "common/win32/files/found_file.h"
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

void FillFileFacts(IFileInfoInternal* object, HANDLE file) {
  WIN32_FILE_ATTRIBUTE_DATA facts;
  FILE_BASIC_INFO basic;
  LARGE_INTEGER size;
  if (file && GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) && GetFileSizeEx(file, &size)) {
    facts.dwFileAttributes = basic.FileAttributes;
    facts.ftLastWriteTime.dwLowDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart);
    facts.ftLastWriteTime.dwHighDateTime = static_cast<DWORD>(basic.LastWriteTime.QuadPart >> 32);
    facts.nFileSizeLow = size.LowPart;
    facts.nFileSizeHigh = static_cast<DWORD>(size.HighPart);
  } else {
    const std::wstring path = AnsiToWide(object->GetPath());
    // The entry's own facts first: a folder search costs twenty times as much under Wine,
    // which every archive member pays. A file the system holds open (a paging file) answers
    // only the search, so that stays the fallback.
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &facts)) {
      WIN32_FIND_DATAW found;
      // Only the entry is wanted: the search closes at once.
      if (!tuvora::win32::FindHandle(FindFirstFileW(path.c_str(), &found)).valid()) return;
      facts.dwFileAttributes = found.dwFileAttributes;
      facts.ftLastWriteTime = found.ftLastWriteTime;
      facts.nFileSizeHigh = found.nFileSizeHigh;
      facts.nFileSizeLow = found.nFileSizeLow;
    }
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

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Attributes are always read and set through the handle (a read-only attribute that refuses the
// deletion is cleared so); they take no part in sharing.
constexpr DWORD kAttributeAccess = FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;

DWORD AccessFor(TempFile::Access access) {
  switch (access) {
    case TempFile::Access::kRead: return kAttributeAccess | GENERIC_READ | DELETE;
    case TempFile::Access::kWrite: return kAttributeAccess | GENERIC_READ | GENERIC_WRITE | DELETE;
    default: return kAttributeAccess;
  }
}

}  // namespace

TempFile::TempFile(const std::string& temp_folder, const std::string& name, const std::string& prefix,
                   Access access, HANDLE in_folder) {
  const DWORD rights = AccessFor(access);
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
    if (in_folder)
      file_ = tuvora::CreateNewFileIn(in_folder, AnsiToWide(item), rights, kShareAll);
    else
      file_.reset(CreateFileW(AnsiToWide(path).c_str(), rights, kShareAll, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file_.valid()) path_ = path;
  }
  if (!file_.valid()) {
    wchar_t made[MAX_PATH + 1] = {};
    if (GetTempFileNameW(AnsiToWide(folder).c_str(), AnsiToWide(prefix).c_str(), 0, made) == 0) return;
    // The system made the file and closed it: taken only when it is still that plain file.
    file_.reset(CreateFileW(made, rights, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file_.valid() || !tuvora::HandleIsAt(file_.get(), made, /*folder=*/false)) {
      file_.reset();
      return;
    }
    path_ = WideToAnsi(made);
  }
  readable_ = access != Access::kAttributes;
  writable_ = access == Access::kWrite;
  deletable_ = access != Access::kAttributes;
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::exchange(other.path_, {});
    file_ = std::move(other.file_);
    readable_ = std::exchange(other.readable_, false);
    writable_ = std::exchange(other.writable_, false);
    deletable_ = std::exchange(other.deletable_, false);
  }
  return *this;
}

bool TempFile::TakeReopened(tuvora::win32::KernelHandle handle) {
  // Under Wine a handle is opened again by the name its file had: a link put there meanwhile
  // would lead to another file.
  if (!handle.valid() || !tuvora::SameFile(handle.get(), file_.get())) return false;
  file_ = std::move(handle);
  return true;
}

bool TempFile::OpenForReading() {
  if (readable_) return true;
  if (!file_.valid()) return false;
  if (!TakeReopened(tuvora::win32::KernelHandle(ReOpenFile(file_.get(), AccessFor(Access::kRead), kShareAll, 0))))
    return false;
  readable_ = deletable_ = true;
  return true;
}

void TempFile::LetReadersOpen() {
  if (!readable_ && !writable_ && !deletable_) return;
  // Even read access keeps out a reader that shares nothing (a document's storage opened for
  // writing): what is kept takes no part in sharing.
  if (!TakeReopened(tuvora::win32::KernelHandle(ReOpenFile(file_.get(), kAttributeAccess, kShareAll, 0))))
    return;  // kept as it is: a reader that cannot open the file says so
  readable_ = writable_ = deletable_ = false;
}

void TempFile::Remove() {
  if (file_.valid()) deletable_ ? tuvora::DeleteThroughHandle(file_.get()) : tuvora::DeleteHeldFile(file_.get());
  file_.reset();
  path_.clear();
  readable_ = writable_ = deletable_ = false;
}

HANDLE HeldTempFolder::For(const std::string& temp_folder) {
  if (tried_ && temp_folder == folder_) return handle_.get();
  folder_ = temp_folder;
  tried_ = true;
  handle_.reset();
  if (!temp_folder.empty())
    handle_.reset(CreateFileW(AnsiToWide(temp_folder).c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                              kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return handle_.valid() ? handle_.get() : nullptr;
}

void HeldTempFolder::Close() {
  handle_.reset();
  folder_.clear();
  tried_ = false;
}

std::string TempFile::Release() {
  file_.reset();
  readable_ = writable_ = deletable_ = false;
  return std::exchange(path_, std::string());
}

}  // namespace zarnkit
