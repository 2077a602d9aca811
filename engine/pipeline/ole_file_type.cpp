#include "engine/pipeline/ole_file_type.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/win32/files/file_io.h"
#include "common/win32/files/found_file.h"
#include "common/win32/owned_handle.h"
#include "engine/api/file_identity.h"
#include "engine/api/file_info.h"
#include "engine/api/limits.h"
#include "engine/api/plugin_abi.h"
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

// The storage's bytes are the file open on a handle: every read and write goes to the very
// file opened and checked, never to a name that may lead elsewhere by then. Lives on the
// stack; the storages over it are released before it.
class HandleLockBytes final : public ILockBytes {
 public:
  explicit HandleLockBytes(HANDLE file) : file_(file) {}
  HandleLockBytes(const HandleLockBytes&) = delete;
  HandleLockBytes& operator=(const HandleLockBytes&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ILockBytes) {
      *out = static_cast<ILockBytes*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }

  HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG size, ULONG* read) override {
    OVERLAPPED at = At(offset);
    DWORD got = 0;
    const bool ok = ReadFile(file_, buffer, size, &got, &at) || GetLastError() == ERROR_HANDLE_EOF;
    if (read) *read = ok ? got : 0;
    return ok ? S_OK : STG_E_READFAULT;
  }
  HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG size, ULONG* written) override {
    OVERLAPPED at = At(offset);
    DWORD put = 0;
    const bool ok = WriteFile(file_, buffer, size, &put, &at) != FALSE;
    if (written) *written = ok ? put : 0;
    return ok ? S_OK : STG_E_WRITEFAULT;
  }
  HRESULT STDMETHODCALLTYPE Flush() override { return FlushFileBuffers(file_) ? S_OK : STG_E_WRITEFAULT; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size.QuadPart);
    return SetFileInformationByHandle(file_, FileEndOfFileInfo, &end, sizeof end) ? S_OK : STG_E_MEDIUMFULL;
  }
  // The handle itself is exclusive: no byte ranges are locked besides.
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_LOCKBYTES;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file_, &size)) return STG_E_ACCESSDENIED;
    stat->cbSize.QuadPart = static_cast<ULONGLONG>(size.QuadPart);
    return S_OK;
  }

 private:
  static OVERLAPPED At(ULARGE_INTEGER offset) {
    OVERLAPPED at{};
    at.Offset = offset.LowPart;
    at.OffsetHigh = offset.HighPart;
    return at;
  }

  HANDLE file_;
  ULONG references_ = 1;
};

// The document's attributes, read through the handle held on it from the first step to the
// last, and put back through it however the macro scan ends (never by name: the name may
// lead to another file by then).
class AttributeKeeper {
 public:
  explicit AttributeKeeper(HANDLE file) : file_(file) {
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(file_, FileBasicInfo, &basic, sizeof basic)) saved_ = basic.FileAttributes;
  }
  // Put back only when they were changed: a write of the same attributes is still a change
  // of the file (its change time), and a scan changes nothing.
  ~AttributeKeeper() {
    if (changed_) Set(saved_);
  }
  AttributeKeeper(const AttributeKeeper&) = delete;
  AttributeKeeper& operator=(const AttributeKeeper&) = delete;

  bool read() const { return saved_ != 0; }
  // The archive attribute alone (so that a read-only document opens for writing).
  void ArchiveOnly() {
    changed_ = true;
    Set(FILE_ATTRIBUTE_ARCHIVE);
  }

 private:
  void Set(DWORD attributes) const {
    FILE_BASIC_INFO basic{};  // times left as they are (0)
    basic.FileAttributes = attributes;
    SetFileInformationByHandle(file_, FileBasicInfo, &basic, sizeof basic);
  }

  HANDLE file_;
  DWORD saved_ = 0;
  bool changed_ = false;
};

// Whether the storage system reports the file open on a handle as a structured-storage file.
bool IsStorageFile(HANDLE file) {
  HandleLockBytes bytes(file);
  return StgIsStorageILockBytes(&bytes) == S_OK;
}

// The status of a document whose file could not be opened for the storage (as opening its root would give).
int32_t OpenFailureStatus(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return StorageStatus(StorageCall::kOpenRoot, STG_E_SHAREVIOLATION);
    case ERROR_ACCESS_DENIED:
      return StorageStatus(StorageCall::kOpenRoot, STG_E_ACCESSDENIED);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return StorageStatus(StorageCall::kOpenRoot, STG_E_FILENOTFOUND);
    case ERROR_TOO_MANY_OPEN_FILES:
      return StorageStatus(StorageCall::kOpenRoot, STG_E_TOOMANYOPENFILES);
    default:
      return StorageStatus(StorageCall::kOpenRoot, E_FAIL);
  }
}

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
  if (object->GetStatus() != status::kClean) return;
  // The storage is opened by the document's path for writing, shared with no one.
  if (HeldItemFile* held = HeldFileOf(object)) held->LetReadersOpen();
  ScanMacroStorage(object, notifier, Mode::kScan);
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
  const bool disinfect = mode == Mode::kDisinfect;
  // The document is opened once here, and everything after goes through handles on that very
  // file, checked to be it, whatever its name leads to meanwhile (a client may swap it from its
  // notifier). A scan reads what the name leads to, as the kernel's detection does. Macros are
  // removed in place, so only from the very file scanned: not through a link (under Wine one looks
  // like a plain file, and the change and the attribute reset before it would reach its target),
  // not in another file put at the name since the scan. Nothing is touched then, and the answer is
  // the kernel's for the same case.
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const DWORD flags = disinfect ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
  // Attributes only: this handle takes no part in sharing, so the storage's own stays exclusive.
  const tuvora::win32::KernelHandle held(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                                     kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
  if (disinfect && (!held.valid() || !tuvora::HandleIsAt(held.get(), path, /*folder=*/false) ||
                    !IsFileScanned(document, held.get()))) {
    document->SetStatus(kernel_status::kNotTheFileNamed);
    return;
  }
  if (!held.valid()) return;
  // Opens the document by name again, taken only when it is the file held. When the name leads
  // to another file by then, a disinfection answers as for any file not the one scanned.
  bool elsewhere = false;
  const auto reopen = [&](DWORD access, DWORD share) {
    tuvora::win32::KernelHandle file(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr));
    if (file.valid() && !tuvora::SameFile(file.get(), held.get())) {
      file.reset();
      elsewhere = true;
      SetLastError(ERROR_FILE_NOT_FOUND);
    }
    return file;
  };
  AttributeKeeper keeper(held.get());
  {
    const tuvora::win32::KernelHandle reader = reopen(GENERIC_READ, kShareAll);
    if (disinfect && elsewhere) {
      document->SetStatus(kernel_status::kNotTheFileNamed);
      return;
    }
    if (!keeper.read() || !reader.valid() || !IsStorageFile(reader.get())) return;
  }
  try {
    keeper.ArchiveOnly();
    bool ask_kernel = false;
    {
      // Read-write with exclusive sharing: a document another program holds is not opened.
      const tuvora::win32::KernelHandle file = reopen(GENERIC_READ | GENERIC_WRITE, 0);
      if (!file.valid()) {
        document->SetStatus(disinfect && elsewhere ? kernel_status::kNotTheFileNamed
                                                   : OpenFailureStatus(GetLastError()));
        return;
      }
      HandleLockBytes bytes(file.get());
      ask_kernel = WalkMacroStreams(document, notifier, mode, bytes);
    }
    // The storages and their handle are closed. A removal is reported only while the name still
    // leads to the file changed: a client may have put another file there meanwhile.
    if (disinfect && document->GetStatus() == status::kClean && !reopen(FILE_READ_ATTRIBUTES, kShareAll).valid()) {
      document->SetStatus(kernel_status::kNotTheFileNamed);
      return;
    }
    if (!ask_kernel) return;
    // The file as changed (read through the held handle, its last write stamped) is the one the
    // kernel checks next.
    SignatureRecord record;
    document->GetRecord(&record);
    document->SetStatus(ExecDisinfectMethod(document->GetName(), record, IdentityOf(held.get())));
  } catch (...) {
    document->SetStatus(status::kMacroScanException);
  }
}

bool TOLEFileType::WalkMacroStreams(IFileInfoInternal* document, IZarnNotifier* notifier, Mode mode,
                                    ILockBytes& bytes) {
  ComRef<IStorage> root, macros, vba;
  ComRef<IEnumSTATSTG> elements;
  document->SetStatus(StorageStatus(StorageCall::kOpenRoot,
                                    StgOpenStorageOnILockBytes(&bytes, nullptr, kOpenMode, nullptr, 0, root.Put())));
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

    // Written, read and deleted through one handle, however its scan ends.
    TempFile temp(Context().settings->GetTempFolder(), std::string(), "MACRO", TempFile::Access::kWrite);
    const Ref<IFileInfoInternal> item = CreateFileInfo();
    item->SetPath(temp.path().c_str());
    item->SetName((std::string(document->GetName()) + separator + WideToAnsi(element_name)).c_str());
    if (notifier && IsTrue(notifier->Terminated())) {
      document->SetStatus(status::kAborted);
      return false;
    }
    // A stream that cannot be written out ends the walk; the document keeps status 0.
    if (temp.path().empty() || !tuvora::WriteAll(temp.WriteHandle(), ReadStream(stream.Get()))) return false;
    stream.Reset();
    if (!Context().scan_object) throw std::logic_error("the OLE category has no dispatcher");
    {
      const HeldFileScope held(item.Get(), &temp);
      Context().scan_object(item.Get(), nullptr);
    }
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
