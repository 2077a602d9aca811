#include "engine/pipeline/ole_file_type.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/win32/found_file.h"
#include "common/win32/owned_handle.h"
#include "engine/api/file_info.h"
#include "engine/api/plugin_abi.h"
#include "engine/api/limits.h"
#include "engine/api/win_text.h"
#include "engine/pipeline/file_facts.h"
#include "engine/pipeline/item_files.h"

namespace zarnkit {
namespace {

constexpr DWORD kOpenMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr std::size_t kStreamChunk = 64 * 1024;

// Releases a COM interface pointer at scope end.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() { Reset(); }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  T** Put() {
    Reset();
    return &p_;
  }
  T* operator->() const { return p_; }
  T* Get() const { return p_; }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

// Puts the document's attributes back however the macro scan ends.
class AttributeKeeper {
 public:
  AttributeKeeper(std::wstring path, DWORD saved) : path_(std::move(path)), saved_(saved) {}
  ~AttributeKeeper() {
    if (saved_ != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(path_.c_str(), saved_);
  }
  AttributeKeeper(const AttributeKeeper&) = delete;
  AttributeKeeper& operator=(const AttributeKeeper&) = delete;

 private:
  std::wstring path_;
  DWORD saved_;
};

// Deletes a stream's temp file however its scan ends.
struct TempFileOwner {
  std::string path;
  ~TempFileOwner() { DeleteItemFile(path); }
};

// The stream's bytes, read until its end but never more than the cap, whatever size the
// storage declares for it.
std::string ReadStream(IStream* stream) {
  std::string bytes;
  std::string chunk(kStreamChunk, '\0');
  while (bytes.size() < limits::kMaxMacroStreamBytes) {
    const ULONG want = static_cast<ULONG>(std::min<std::uint64_t>(chunk.size(), limits::kMaxMacroStreamBytes - bytes.size()));
    ULONG got = 0;
    const HRESULT result = stream->Read(chunk.data(), want, &got);
    if (FAILED(result)) throw std::runtime_error("macro stream read failed");
    if (got == 0) break;
    bytes.append(chunk.data(), std::min(got, want));
  }
  return bytes;
}

}  // namespace

int32_t StorageStatus(StorageCall call, HRESULT result, bool* missing) {
  if (missing) *missing = false;
  if (result == S_OK) return status::kClean;
  switch (call) {
    case StorageCall::kOpenRoot:
      // A document another program holds open answers a sharing or lock violation.
      if (result == STG_E_FILENOTFOUND || result == STG_E_TOOMANYOPENFILES || result == STG_E_ACCESSDENIED ||
          result == STG_E_INVALIDNAME || result == STG_E_SHAREVIOLATION || result == STG_E_LOCKVIOLATION)
        return status::kStorageNotOpened;
      return status::kStorageError;
    case StorageCall::kOpenMacros:
    case StorageCall::kOpenVba:
      if (result == STG_E_FILENOTFOUND) {
        if (missing) *missing = true;
        return status::kClean;
      }
      if (result == STG_E_TOOMANYOPENFILES || result == STG_E_ACCESSDENIED || result == STG_E_INVALIDNAME)
        return status::kStorageNotOpened;
      return status::kStorageError;
    case StorageCall::kDestroyMacros:
      if (result == STG_E_FILENOTFOUND || result == STG_E_TOOMANYOPENFILES || result == STG_E_ACCESSDENIED ||
          result == STG_E_INSUFFICIENTMEMORY || result == STG_E_INVALIDPOINTER || result == STG_E_INVALIDPARAMETER ||
          result == STG_E_INVALIDNAME || result == STG_E_REVERTED)
        return status::kMacrosDestroyFailed;
      return status::kCannotDisinfect;
  }
  return status::kStorageError;
}

void TOLEFileType::Scan(IFileInfoInternal* object, uint8_t file_type, IZarnNotifier* notifier) {
  TFileType::Scan(object, file_type, notifier);
  if (object->GetStatus() == status::kClean) ScanMacroStorage(object, notifier, Mode::kScan);
}

void TOLEFileType::Disinfect(IFileInfoInternal* object, IZarnNotifier* notifier) {
  const int32_t found = object->GetStatus();
  if (object->GetContainerFlags() == 0 && (found == status::kFoundKind0 || found == status::kFoundKind1))
    ScanMacroStorage(object, notifier, Mode::kDisinfect);
  else
    object->SetStatus(status::kCannotDisinfect);
}

void TOLEFileType::ScanMacroStorage(IFileInfoInternal* document, IZarnNotifier* notifier, Mode mode) {
  const std::wstring path = AnsiToWide(document->GetPath());
  // Macros are removed in place, so only from the very file scanned: a link (under Wine one
  // looks like a plain file) would carry the change, and the attribute reset before it, to
  // its target. Nothing is touched then, and the answer is the kernel's for the same case.
  // The storage is still opened by path after the check: a link swapped in between is not caught.
  tuvora::win32::KernelHandle checked;
  if (mode == Mode::kDisinfect) {
    checked.reset(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!checked.valid() || !tuvora::HandleIsAt(checked.get(), path, /*folder=*/false)) {
      document->SetStatus(kernel_status::kNotTheFileNamed);
      return;
    }
  }
  const DWORD saved = GetFileAttributesW(path.c_str());
  const AttributeKeeper keeper(path, saved);
  if (StgIsStorageFile(path.c_str()) != S_OK) return;
  try {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);  // a read-only document opens for writing too
    if (WalkMacroStreams(document, notifier, mode)) {
      // The storages are closed: the kernel checks the document without its macros.
      SignatureRecord record;
      document->GetRecord(&record);
      document->SetStatus(ExecDisinfectMethod(document->GetName(), record));
    }
  } catch (...) {
    document->SetStatus(status::kMacroScanException);
  }
}

bool TOLEFileType::WalkMacroStreams(IFileInfoInternal* document, IZarnNotifier* notifier, Mode mode) {
  const std::wstring path = AnsiToWide(document->GetPath());
  ComRef<IStorage> root, macros, vba;
  ComRef<IEnumSTATSTG> elements;
  document->SetStatus(StorageStatus(StorageCall::kOpenRoot,
                                    StgOpenStorage(path.c_str(), nullptr, kOpenMode, nullptr, 0, root.Put())));
  if (document->GetStatus() != status::kClean) return false;
  bool missing = false;
  document->SetStatus(StorageStatus(StorageCall::kOpenMacros,
                                    root->OpenStorage(L"Macros", nullptr, kOpenMode, nullptr, 0, macros.Put()), &missing));
  if (missing || document->GetStatus() != status::kClean) return false;
  document->SetStatus(
      StorageStatus(StorageCall::kOpenVba, macros->OpenStorage(L"VBA", nullptr, kOpenMode, nullptr, 0, vba.Put()), &missing));
  if (missing || document->GetStatus() != status::kClean) return false;
  if (FAILED(vba->EnumElements(0, nullptr, 0, elements.Put()))) {
    document->SetStatus(status::kMacroEnumFailed);
    return false;
  }
  const std::string separator = Context().settings->GetNameSeparator();
  for (;;) {
    STATSTG element{};
    ULONG fetched = 0;
    const HRESULT next = elements->Next(1, &element, &fetched);
    if (FAILED(next)) {
      document->SetStatus(status::kMacroEnumFailed);
      return false;
    }
    if (next != S_OK || fetched == 0) return false;
    const std::wstring element_name = element.pwcsName ? element.pwcsName : L"";
    CoTaskMemFree(element.pwcsName);
    ComRef<IStream> stream;
    if (FAILED(vba->OpenStream(element_name.c_str(), nullptr, kOpenMode, 0, stream.Put())))
      throw std::runtime_error("a macro storage element is not a stream");

    const TempFileOwner temp{MakeTempPath(Context().settings->GetTempFolder(), std::string(), "MACRO")};
    const Ref<IFileInfoInternal> item = CreateFileInfo();
    item->SetPath(temp.path.c_str());
    item->SetName((std::string(document->GetName()) + separator + WideToAnsi(element_name)).c_str());
    if (notifier && IsTrue(notifier->Terminated())) {
      document->SetStatus(status::kAborted);
      return false;
    }
    // A stream that cannot be written out ends the walk; the document keeps status 0.
    if (temp.path.empty() || !WriteBytesFile(temp.path, ReadStream(stream.Get()))) return false;
    stream.Reset();
    if (!Context().scan_object) throw std::logic_error("the OLE category has no dispatcher");
    Context().scan_object(item.Get(), nullptr);
    const int32_t found = item->GetStatus();
    if (!status::IsVerdict(found)) continue;
    SignatureRecord record;
    item->GetRecord(&record);
    document->SetRecord(record);
    if (mode == Mode::kScan || found == status::kFoundKind2) {
      document->SetStatus(found);
      return false;
    }
    if (record.method != disinfect_method::kMacrosRemoved && record.method != disinfect_method::kQuarantine) {
      document->SetStatus(status::kCannotDisinfect);
      return false;
    }
    // Nothing of "Macros" may stay open while it is destroyed.
    elements.Reset();
    vba.Reset();
    macros.Reset();
    document->SetStatus(StorageStatus(StorageCall::kDestroyMacros, root->DestroyElement(L"Macros")));
    // The kernel's check after method 12 only follows a destruction that took place: its
    // answer must not hide macros that are still there.
    return record.method == disinfect_method::kMacrosRemoved && document->GetStatus() == status::kClean;
  }
}

void TMacroFileType::Disinfect(IFileInfoInternal* object, IZarnNotifier* notifier) {
  SignatureRecord record;
  object->GetRecord(&record);
  if (record.method == disinfect_method::kMacrosRemoved) {
    // The code itself cannot lose its macros storage: the kernel's own method applies.
    record.method = disinfect_method::kQuarantine;
    object->SetRecord(record);
  }
  TFileType::Disinfect(object, notifier);
}

}  // namespace zarnkit
