#include "engine/archives/cabinet_unpacker.h"

#include <windows.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "common/win32/files/file_removal.h"
#include "engine/api/engine_paths.h"
#include "engine/api/file_info.h"
#include "engine/api/limits.h"
#include "engine/api/win_text.h"
#include "engine/archives/reader_calls.h"

namespace zarnkit {
namespace {

using namespace reader_calls;  // ReaderLoaded, CloseQuietly
namespace flag = unmscab::open_flag;

// Blocks handed to FDI live from the library's load to its unload; the ones FDI never gave
// back are freed with the list. They come zeroed: a damaged member may make FDI copy bytes of
// a window it never filled, which must then be the same zeros every time, never what the
// memory held before.
class BlockList {
 public:
  ~BlockList() {
    for (void* block : blocks_) std::free(block);
  }
  void* Allocate(ULONG size) {
    void* block = std::calloc(size ? size : 1, 1);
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

// Each file FDI writes: the bytes written to it (a member past the member bound stops FDI, its
// write answering -1, instead of filling the disk), and whether the callbacks opened it (a
// member's file held by the archive category is written through the category's handle, which
// the close callback leaves open).
struct WrittenFile {
  std::uint64_t bytes = 0;
  bool opened_here = true;
};
std::map<INT_PTR, WrittenFile>& WrittenFiles() {
  static std::map<INT_PTR, WrittenFile> files;
  return files;
}
// A write was refused at the member bound since the copy began (FDI then gives up).
bool& WritePastBound() {
  static bool past = false;
  return past;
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
  if (write) WrittenFiles()[handle] = WrittenFile{};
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
    if (count > limits::kMaxMemberBytes - std::min(written->second.bytes, limits::kMaxMemberBytes)) {
      WritePastBound() = true;
      return static_cast<UINT>(-1);
    }
    written->second.bytes += count;
  }
  DWORD put = 0;
  if (!WriteFile(reinterpret_cast<HANDLE>(handle), buffer, count, &put, nullptr)) return static_cast<UINT>(-1);
  return put;
}

int DIAMONDAPI CabClose(INT_PTR handle) {
  const auto written = WrittenFiles().find(handle);
  const bool opened_here = written == WrittenFiles().end() || written->second.opened_here;
  if (written != WrittenFiles().end()) WrittenFiles().erase(written);
  if (opened_here) CloseHandle(reinterpret_cast<HANDLE>(handle));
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
  if (!ReaderLoaded(ArchiveReader::kCab)) return status::kReaderNotLoaded;
  const auto create = entry::cab_reader.create;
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
  const std::size_t split = archive_path_.find_last_of("\\/");
  const std::string name = split == std::string::npos ? archive_path_ : archive_path_.substr(split + 1);
  const std::string folder = split == std::string::npos ? std::string() : archive_path_.substr(0, split + 1);
  const auto copy = entry::cab_reader.copy;
  if (!copy) return status::kReaderNotLoaded;
  notify_ = notify;
  aborted_ = false;
  fault_ = nullptr;
  naming_only_ = false;
  named_ = 0;
  std::int32_t answer = status::kClean;
  const bool whole = Copy(copy, name, folder);
  if (!whole && !aborted_ && !fault_ && !given_up_) {
    // FDI gave up inside the cabinet (damaged data, a cut, a member past the member bound):
    // the member it was writing is reported so, and every member it named no more is lost. A
    // second run names them all (it writes nothing), and each one the first run never reached
    // is reported as lost. The cabinet says why FDI gave up.
    const bool past_bound = current_ && WritePastBound();
    const std::int32_t why = past_bound ? status::kContainerLimit : TranslateError(error_.erfOper);
    answer = why != status::kClean ? why : status::kContainerBadData;
    if (current_) Report(past_bound ? status::kContainerLimit : status::kContainerBadData);
    named_before_ = named_;
    naming_only_ = true;
    named_ = 0;
    Copy(copy, name, folder);
  }
  if (current_) {
    DropMemberFile();
    current_.Reset();
  }
  notify_ = nullptr;
  naming_only_ = false;
  if (fault_) std::rethrow_exception(std::exchange(fault_, nullptr));
  return aborted_ ? status::kAborted : answer;
}

bool TUnMSCab::Copy(unmscab::FdiCopyFn copy, const std::string& name, const std::string& folder) {
  current_.Reset();
  member_file_ = -1;
  given_up_ = false;
  error_ = {};
  WritePastBound() = false;
  std::string cabinet = name, path = folder;
  BOOL whole = FALSE;
  try {
    whole = CallPlugIn(copy, context_, cabinet.data(), path.data(), 0, &TUnMSCab::Notify,
                       static_cast<PFNFDIDECRYPT>(nullptr), static_cast<void*>(this));
  } catch (...) {
    if (!fault_) fault_ = std::current_exception();
  }
  if (given_up_ && current_) {
    DropMemberFile();
    current_.Reset();
  }
  return whole && !fault_;
}

// Reports the current member, closing the file FDI was writing for it first; the category
// deletes the file.
void TUnMSCab::Report(std::int32_t status) {
  if (member_file_ != -1 && WrittenFiles().count(member_file_)) CabClose(member_file_);
  member_file_ = -1;
  const Ref<IFileInfoInternal> member = std::move(current_);
  member->SetStatus(status);
  notify_->ItemExtracted(this, member.Get());
}

// The partly written file of a member FDI gave up on: closed when FDI left it open, then
// its attributes cleared and deleted.
void TUnMSCab::DropMemberFile() {
  if (member_file_ != -1 && WrittenFiles().count(member_file_)) CabClose(member_file_);
  member_file_ = -1;
  if (HeldFileOf(current_.Get())) return;  // the archive category deletes the file it holds
  const std::wstring path = AnsiToWide(Text(current_->GetPath()));
  if (path.empty()) return;
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
  tuvora::DeleteFoundFile(path);  // the very file, never a link put in its place
}

INT_PTR DIAMONDAPI TUnMSCab::Notify(FDINOTIFICATIONTYPE type, PFDINOTIFICATION record) {
  if (!record || !record->pv) return -1;
  TUnMSCab& self = *static_cast<TUnMSCab*>(record->pv);
  if (self.fault_ || self.aborted_) return -1;
  // Nothing may unwind through the system's decompressor: a fault stops the copy instead, and
  // Extract raises it again once FDI has returned.
  try {
    switch (type) {
      case fdintCOPY_FILE: return self.OnCopyFile(*record);
      case fdintCLOSE_FILE_INFO: return self.OnCloseFile(*record);
      case fdintNEXT_CABINET: return self.OnNextCabinet(*record);
      case fdintPARTIAL_FILE:  // began in an earlier cabinet: not reported
      default: return 0;
    }
  } catch (...) {
    self.fault_ = std::current_exception();
    return -1;
  }
}

INT_PTR TUnMSCab::OnCopyFile(const FDINOTIFICATION& record) {
  const std::uint32_t index = named_++;
  if (naming_only_ && index < named_before_) return 0;  // handled by the first run
  const std::uint32_t date_time = static_cast<std::uint32_t>(record.date) << 16 | static_cast<std::uint32_t>(record.time);
  const std::uint32_t size = static_cast<std::uint32_t>(record.cb);
  current_ = NewMember(Text(record.psz1), static_cast<std::int64_t>(size), record.attribs, date_time, 0);
  current_->SetStatus(TranslateError(record.fdie));
  member_file_ = -1;
  given_up_ = false;
  // A folder holds no bytes; a member with the folder attribute that holds some is written.
  if ((record.attribs & kAttributeDirectory) && size == 0) {
    current_.Reset();
    return 0;
  }
  const std::int32_t answer = notify_->ExtractQuery(this, current_.Get());
  if (answer == extract_query::kSkip) {
    current_.Reset();
    return 0;
  }
  if (answer == extract_query::kAbort) {
    aborted_ = true;
    current_.Reset();
    return -1;
  }
  if (naming_only_) {
    Report(status::kContainerBadData);  // lost with the data FDI could not read
    return 0;
  }
  if (HeldItemFile* held = HeldFileOf(current_.Get()); held && held->WriteHandle()) {
    // Written through the handle the category made the file with: no second open by name.
    member_file_ = reinterpret_cast<INT_PTR>(held->WriteHandle());
    WrittenFiles()[member_file_] = WrittenFile{0, /*opened_here=*/false};
  } else {
    member_file_ = OpenFile(Text(current_->GetPath()), flag::kCreate | flag::kWriteOnly | flag::kExclusive);
  }
  if (member_file_ == -1) {
    // No file for it (a temp folder that is not there): reported so, and FDI goes on.
    Report(status::kContainerWriteError);
    return 0;
  }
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
  if (context_) CloseQuietly(entry::cab_reader.destroy, context_);
  context_ = nullptr;
  TCommonUnpacker::Close();
}

}  // namespace zarnkit
