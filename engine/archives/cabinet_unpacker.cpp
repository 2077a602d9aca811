#include "engine/archives/cabinet_unpacker.h"

#include <windows.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "common/win32/file_removal.h"
#include "engine/api/engine_paths.h"
#include "engine/api/limits.h"
#include "engine/api/win_text.h"
#include "engine/archives/reader_calls.h"

namespace zarnkit {
namespace {

using entry::Reader;
using namespace reader_calls;  // Bound, ReaderLoaded, CloseQuietly
namespace flag = unmscab::open_flag;

// Blocks handed to FDI live from the library's load to its unload; the ones FDI never gave
// back are freed with the list.
class BlockList {
 public:
  ~BlockList() {
    for (void* block : blocks_) std::free(block);
  }
  void* Allocate(ULONG size) {
    void* block = std::malloc(size ? size : 1);
    if (block) blocks_.insert(block);
    return block;
  }
  void Free(void* block) {
    if (blocks_.erase(block)) std::free(block);
  }

 private:
  std::set<void*> blocks_;
};

BlockList& Blocks() {
  static BlockList blocks;
  return blocks;
}

// Bytes written to each file the callbacks opened for writing: a member past the member bound
// stops FDI (its write answers -1) instead of filling the disk.
std::map<INT_PTR, std::uint64_t>& WrittenFiles() {
  static std::map<INT_PTR, std::uint64_t> files;
  return files;
}

void* DIAMONDAPI CabAlloc(ULONG size) { return Blocks().Allocate(size); }
void DIAMONDAPI CabFree(void* block) { Blocks().Free(block); }

INT_PTR OpenFile(const std::string& ansi_path, int flags) {
  const bool create = flags & flag::kCreate;
  const bool write = create || (flags & (flag::kWriteOnly | flag::kReadWrite));
  const DWORD access = write ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
  const DWORD share = (flags & flag::kExclusive) ? 0 : (FILE_SHARE_READ | FILE_SHARE_WRITE);
  HANDLE file = CreateFileW(AnsiToWide(ansi_path).c_str(), access, share, nullptr,
                            create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  const INT_PTR handle = reinterpret_cast<INT_PTR>(file);
  if (write) WrittenFiles()[handle] = 0;
  return handle;
}

INT_PTR DIAMONDAPI CabOpen(char* name, int flags, int) { return name ? OpenFile(name, flags) : -1; }

UINT DIAMONDAPI CabRead(INT_PTR handle, void* buffer, UINT count) {
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle), buffer, count, &got, nullptr)) return static_cast<UINT>(-1);
  return got;
}

UINT DIAMONDAPI CabWrite(INT_PTR handle, void* buffer, UINT count) {
  const auto written = WrittenFiles().find(handle);
  if (written != WrittenFiles().end()) {
    if (count > limits::kMaxMemberBytes - std::min(written->second, limits::kMaxMemberBytes))
      return static_cast<UINT>(-1);
    written->second += count;
  }
  DWORD put = 0;
  if (!WriteFile(reinterpret_cast<HANDLE>(handle), buffer, count, &put, nullptr)) return static_cast<UINT>(-1);
  return put;
}

int DIAMONDAPI CabClose(INT_PTR handle) {
  WrittenFiles().erase(handle);
  CloseHandle(reinterpret_cast<HANDLE>(handle));
  return 0;
}

LONG DIAMONDAPI CabSeek(INT_PTR handle, LONG offset, int origin) {
  const DWORD method = origin == SEEK_CUR ? FILE_CURRENT : origin == SEEK_END ? FILE_END : FILE_BEGIN;
  const DWORD at = SetFilePointer(reinterpret_cast<HANDLE>(handle), offset, nullptr, method);
  return at == INVALID_SET_FILE_POINTER ? -1 : static_cast<LONG>(at);
}

std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

TUnMSCab::~TUnMSCab() {
  if (open_ || context_) Close();
}

std::int32_t TUnMSCab::Open() {
  if (!ReaderLoaded(Reader::kUnMsCab)) return status::kReaderNotLoaded;
  const auto create = Bound<unmscab::FdiCreateFn>(Reader::kUnMsCab, "FDICreate");
  if (!create) return status::kReaderNotLoaded;
  try {
    context_ = CallPlugIn(create, &CabAlloc, &CabFree, &CabOpen, &CabRead, &CabWrite, &CabClose, &CabSeek,
                          unmscab::kCpuUnknown, &error_);
  } catch (...) {
    context_ = nullptr;
  }
  open_ = context_ != nullptr;
  return open_ ? status::kClean : status::kContainerDamaged;
}

std::int32_t TUnMSCab::Extract(IUnpackerNotify* notify) {
  if (!open_) return status::kContainerDamaged;
  const auto copy = Bound<unmscab::FdiCopyFn>(Reader::kUnMsCab, "FDICopy");
  if (!copy) return status::kReaderNotLoaded;
  current_.Reset();
  notify_ = notify;
  faulted_ = false;
  given_up_ = false;
  const std::size_t split = archive_path_.find_last_of("\\/");
  std::string name = split == std::string::npos ? archive_path_ : archive_path_.substr(split + 1);
  std::string folder = split == std::string::npos ? std::string() : archive_path_.substr(0, split + 1);
  std::int32_t answer = status::kClean;
  try {
    const BOOL whole = CallPlugIn(copy, context_, name.data(), folder.data(), 0, &TUnMSCab::Notify,
                                  static_cast<PFNFDIDECRYPT>(nullptr), static_cast<void*>(this));
    if ((!whole || given_up_) && current_) DropMemberFile();
  } catch (...) {
    answer = status::kContainerOutOfMemory;
    if (current_) DropMemberFile();
  }
  if (faulted_) answer = status::kContainerOutOfMemory;
  notify_ = nullptr;
  current_.Reset();
  return answer;
}

// The partly written file of a member FDI gave up on: closed when FDI left it open, then
// its attributes cleared and deleted.
void TUnMSCab::DropMemberFile() {
  if (member_file_ != -1 && WrittenFiles().count(member_file_)) CabClose(member_file_);
  member_file_ = -1;
  const std::wstring path = AnsiToWide(Text(current_->GetPath()));
  if (path.empty()) return;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
  tuvora::DeleteFoundFile(path);  // the very file, never a link put in its place
}

INT_PTR DIAMONDAPI TUnMSCab::Notify(FDINOTIFICATIONTYPE type, PFDINOTIFICATION record) {
  if (!record || !record->pv) return -1;
  TUnMSCab& self = *static_cast<TUnMSCab*>(record->pv);
  // Nothing may unwind through the system's decompressor: a fault stops the copy instead.
  try {
    switch (type) {
      case fdintCOPY_FILE: return self.OnCopyFile(*record);
      case fdintCLOSE_FILE_INFO: return self.OnCloseFile(*record);
      case fdintNEXT_CABINET: return self.OnNextCabinet(*record);
      case fdintPARTIAL_FILE:  // began in an earlier cabinet: not reported
      default: return 0;
    }
  } catch (...) {
    self.faulted_ = true;
    return -1;
  }
}

INT_PTR TUnMSCab::OnCopyFile(const FDINOTIFICATION& record) {
  const std::uint32_t date_time = static_cast<std::uint32_t>(record.date) << 16 | static_cast<std::uint32_t>(record.time);
  current_ = NewMember(Text(record.psz1), static_cast<std::int64_t>(static_cast<std::uint32_t>(record.cb)),
                       record.attribs, date_time, 0);
  current_->SetStatus(TranslateError(record.fdie));
  member_file_ = -1;
  given_up_ = false;
  if (record.attribs & kAttributeDirectory) return 0;
  const std::int32_t answer = notify_->ExtractQuery(this, current_.Get());
  if (answer == extract_query::kSkip) {
    current_.Reset();
    return 0;
  }
  if (answer == extract_query::kAbort) return -1;
  member_file_ = OpenFile(Text(current_->GetPath()), flag::kCreate | flag::kWriteOnly | flag::kExclusive);
  return member_file_;
}

INT_PTR TUnMSCab::OnCloseFile(const FDINOTIFICATION& record) {
  if (record.hf != -1) CabClose(record.hf);
  member_file_ = -1;
  if (!current_ || given_up_) return 1;
  const Ref<IFileInfoInternal> member = current_;
  current_.Reset();
  member->SetStatus(TranslateError(record.fdie));
  notify_->ItemExtracted(this, member.Get());
  return 1;
}

INT_PTR TUnMSCab::OnNextCabinet(const FDINOTIFICATION& record) {
  if (FileExists(Text(record.psz3) + Text(record.psz1))) return 0;
  if (current_) {
    current_->SetStatus(status::kContainerBadData);
    given_up_ = true;
    notify_->ItemExtracted(this, current_.Get());
  }
  return -1;
}

void TUnMSCab::Close() {
  if (context_) CloseQuietly(Bound<unmscab::FdiDestroyFn>(Reader::kUnMsCab, "FDIDestroy"), context_);
  context_ = nullptr;
  TCommonUnpacker::Close();
}

}  // namespace zarnkit
