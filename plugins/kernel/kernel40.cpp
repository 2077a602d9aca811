// kernel40.dll: the engine's kernel. Detects a file's content type, keeps its six pages for
// the matcher, matches records by their kernel data and disinfects files by method number.
// Entry points, page map, kernel data, methods and statuses: engine/api/plugin_abi.h.
//
// Every handle is closed before an entry point returns; no entry point lets an exception
// out (an unexpected one answers kInternalError). A disinfection opens the file once, without
// following links, checks through that handle that it is the very file named (no link, no
// folder: under Wine a link to a file looks like a plain one, and acting on its name acts on
// its target) and the file scanned (the identity recorded when it was typed for the scan:
// a client may have put another file at the name since), types it through the handle and
// repairs or moves it through the same handle; anything else is left as it is and answered
// kNotTheFileNamed.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/win32/files/file_io.h"
#include "common/win32/files/file_removal.h"
#include "common/win32/files/found_file.h"
#include "common/win32/owned_handle.h"
#include "engine/api/file_identity.h"
#include "engine/api/malware_name.h"
#include "engine/api/plugin_abi.h"
#include "engine/api/win_text.h"
#include "plugins/kernel/detect.h"
#include "plugins/kernel/quarantine.h"
#include "plugins/reader_io/reader_io.h"
#include "plugins/unzip/zip_reader.h"

namespace zarnkit::kernel {
namespace {

// Version 4.1.2 (top byte, second byte, low 16 bits), build 1.
constexpr std::uint32_t kVersion = (4u << 24) | (1u << 16) | 2u;
constexpr std::uint16_t kBuild = 1;

struct TypedFile {
  std::wstring path;
  std::optional<FileIdentity> identity;  // of the file the handle that read it was open on
  std::uint64_t size = 0;
  Detection detection;
  // Zero where the file gives a page no bytes; held apart so that handing the typed file on
  // moves a pointer, not the whole area.
  std::unique_ptr<std::array<std::uint8_t, kPageAreaSize>> pages = std::make_unique<std::array<std::uint8_t, kPageAreaSize>>();
};

// The file last passed to _GetFileType4 (single-threaded by the engine's contract).
std::optional<TypedFile> g_current;

// The open file as the ZIP reader reads it; what the head already holds is not read again.
class HandleSource final : public reader::Source {
 public:
  HandleSource(HANDLE file, std::uint64_t size, const std::vector<std::uint8_t>& head)
      : file_(file), size_(size), head_(head) {}
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override {
    if (offset <= head_.size() && size <= head_.size() - offset) {
      if (size) std::memcpy(out, head_.data() + offset, size);
      return true;
    }
    return offset <= size_ && size <= size_ - offset && tuvora::ReadAllAt(file_, offset, out, size);
  }

 private:
  HANDLE file_;
  std::uint64_t size_;
  const std::vector<std::uint8_t>& head_;
};

std::uint16_t OpenFailure() {
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
             ? kernel_status::kFileNotFound
             : kernel_status::kReadError;
}

// Detects and reads the pages of the file open on `file` (named path), with the identity of
// that file unless told not to; nullopt with a kernel status on failure. The file is read
// once where the head holds it: a page or the end of a ZIP inside the head is taken from it,
// so a small file costs one read.
std::optional<TypedFile> TypeOpenFile(HANDLE file, const std::wstring& path, std::uint16_t& status,
                                      bool record_identity = true) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) {
    status = kernel_status::kReadError;
    return std::nullopt;
  }
  TypedFile typed;
  typed.path = path;
  if (record_identity) typed.identity = IdentityOf(file);
  typed.size = static_cast<std::uint64_t>(size.QuadPart);
  std::vector<std::uint8_t> head(
      static_cast<std::size_t>(std::min<std::uint64_t>(typed.size, limits::kDetectHeadSize)));
  const auto head_read = tuvora::ReadUpToAt(file, 0, head.data(), head.size());
  if (!head_read) {
    status = kernel_status::kReadError;
    return std::nullopt;
  }
  head.resize(*head_read);
  const std::string narrow_extension = WideToAnsi(std::wstring(FileExtension(path)));
  typed.detection = Detect({head, typed.size, narrow_extension});
  // A ZIP with bytes before it (a byte, text, another archive) or a split archive's last part
  // is found from its end, as unzip finds it, when its first bytes give it no type of its own
  // (a program with a ZIP appended stays a program).
  const std::uint8_t first_type = typed.detection.type_code;
  if (first_type == type_code::kBinary || first_type == type_code::kNoCategory) {
    HandleSource source(file, typed.size, head);
    if (zip::IsZipFromEnd(source)) typed.detection.type_code = type_code::kZip;
  }
  for (std::size_t page = 0; page < kPageCount; ++page) {
    const auto origin = typed.detection.page_origin[page];
    if (!origin || *origin >= typed.size) continue;
    std::uint8_t* out = typed.pages->data() + page * kPageSize;
    const std::uint64_t length = std::min<std::uint64_t>(kPageSize, typed.size - *origin);
    if (*origin + length <= head.size()) {
      std::memcpy(out, head.data() + *origin, static_cast<std::size_t>(length));
    } else if (!tuvora::ReadUpToAt(file, *origin, out, kPageSize)) {
      status = kernel_status::kReadError;
      return std::nullopt;
    }
  }
  status = kernel_status::kOk;
  return typed;
}

// Opens, detects and reads the pages of one file.
std::optional<TypedFile> TypeFile(const std::wstring& path, std::uint16_t& status) {
  tuvora::win32::KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    status = OpenFailure();
    return std::nullopt;
  }
  return TypeOpenFile(file.get(), path, status);
}

// One typing for _GetFileType4 and _GetFileTypeHeld4: `type_it` types the file, writing the
// kernel's status into its argument; nothing is typed when the arguments are not usable.
template <typename TypeIt>
std::int32_t Typing(bool usable, TypeIt&& type_it, std::uint8_t* type, std::uint32_t* size_low, std::uint8_t* reserved,
                    std::uint16_t* status) {
  g_current.reset();
  std::uint16_t result = kernel_status::kBadArgument;
  if (usable && type) {
    std::optional<TypedFile> typed;
    try {
      typed = type_it(result);
    } catch (...) {
      typed.reset();
      result = kernel_status::kInternalError;
    }
    if (typed) {
      *type = typed->detection.type_code;
      if (size_low) *size_low = static_cast<std::uint32_t>(typed->size);
      g_current = std::move(typed);
    } else {
      *type = type_code::kBinary;
    }
  }
  if (reserved) *reserved = 0;
  if (status) *status = result;
  return result;
}

std::uint16_t MatchKernelData(const SignatureRecord& record) {
  if (!g_current) return kernel_status::kNoFileTyped;
  const std::uint8_t* data = record.kernel_data;
  const std::uint8_t mode = data[kernel_match::kModeByte];
  const std::uint8_t page = data[kernel_match::kPageByte];
  const std::size_t length = data[kernel_match::kLengthByte];
  if ((mode != kernel_match::kPatternAtOffset && mode != kernel_match::kPatternInPage) || page < 1 ||
      page > kPageCount || length == 0 || length > kernel_match::kPatternMax) {
    return 0;  // no kernel rule this kernel knows: no match
  }
  const std::uint8_t* pattern = data + kernel_match::kPatternBytes;
  const std::uint8_t* page_start = g_current->pages->data() + (page - 1) * kPageSize;
  bool found = false;
  if (mode == kernel_match::kPatternAtOffset) {
    const std::size_t offset = data[kernel_match::kOffsetBytes] | data[kernel_match::kOffsetBytes + 1] << 8;
    found = offset <= kPageSize - length && std::memcmp(page_start + offset, pattern, length) == 0;
  } else {
    found = std::search(page_start, page_start + kPageSize, pattern, pattern + length) != page_start + kPageSize;
  }
  return found && record.kind <= 3 ? static_cast<std::uint16_t>(record.kind + 1) : 0;
}

// Cuts the file open on `file` to its first `keep` bytes.
std::uint16_t CutFile(HANDLE file, std::uint64_t keep) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(keep);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file) && FlushFileBuffers(file)
             ? kernel_status::kOk
             : kernel_status::kWriteError;
}

// Overwrites `length` bytes at `offset` of the file open on `file` with zeros (a window of
// one page at most: one write).
std::uint16_t ZeroWindow(HANDLE file, std::uint64_t offset, std::size_t length) {
  const std::vector<std::uint8_t> zeros(length, 0);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD written = 0;
  return WriteFile(file, zeros.data(), static_cast<DWORD>(zeros.size()), &written, &at) && written == length &&
                 FlushFileBuffers(file)
             ? kernel_status::kOk
             : kernel_status::kWriteError;
}

// scanned: the identity of the file the verdict was found in (none: nothing typed yet).
std::uint16_t Disinfect(const std::wstring& path, const SignatureRecord& record,
                        const std::optional<FileIdentity>& scanned) {
  // Not followed if it is a link; shared for reading only while it is changed.
  tuvora::win32::KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                                               nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) return OpenFailure();
  if (!tuvora::HandleIsAt(file.get(), path, /*folder=*/false)) return kernel_status::kNotTheFileNamed;
  std::uint16_t status = kernel_status::kOk;
  const auto typed = TypeOpenFile(file.get(), path, status);
  if (!typed) return status;
  if (!scanned) return kernel_status::kNoFileTyped;
  if (typed->identity != scanned) return kernel_status::kNotTheFileNamed;
  switch (record.method) {
    case disinfect_method::kQuarantine:
      return QuarantineFile(file.get(), path, RecordDetectionName(record));
    case disinfect_method::kCutAppended: {
      const bool executable = typed->detection.type_code == type_code::kWin32Exe ||
                              typed->detection.type_code == type_code::kWin32ExeZeroEntry;
      if (!executable || !typed->detection.overlay_start) return kernel_status::kMethodNotApplicable;
      return CutFile(file.get(), *typed->detection.overlay_start);
    }
    case disinfect_method::kZeroWindow: {
      const auto origin = record.page1 >= 1 && record.page1 <= kPageCount
                              ? typed->detection.page_origin[record.page1 - 1]
                              : std::nullopt;
      if (!origin || record.length1 == 0 || record.offset1 + record.length1 > kPageSize ||
          *origin + record.offset1 + record.length1 > typed->size) {
        return kernel_status::kMethodNotApplicable;
      }
      return ZeroWindow(file.get(), *origin + record.offset1, record.length1);
    }
    case disinfect_method::kMacrosRemoved:
      return kernel_status::kOk;  // the document was just read again above
    default:
      return kernel_status::kUnknownMethod;
  }
}

}  // namespace
}  // namespace zarnkit::kernel

using namespace zarnkit;
using namespace zarnkit::kernel;

extern "C" {

std::int32_t KernelEngineVersion(std::uint32_t* version, std::uint16_t* build) {
  if (version) *version = kVersion;
  if (build) *build = kBuild;
  return 0;
}

std::int32_t KernelFileType(const char* path, std::int32_t /*zero*/, std::uint8_t* type, std::uint32_t* size_low,
                           std::uint8_t* reserved, std::uint16_t* status) {
  return Typing(
      path != nullptr, [&](std::uint16_t& result) { return TypeFile(AnsiToWide(path), result); }, type, size_low,
      reserved, status);
}

// The caller keeps the handle: it is read through and left open.
std::int32_t KernelFileTypeHeld(void* file, const char* path, std::int32_t flags, std::uint8_t* type,
                                std::uint32_t* size_low, std::uint8_t* reserved, std::uint16_t* status) {
  return Typing(
      file != nullptr && file != INVALID_HANDLE_VALUE && path != nullptr,
      [&](std::uint16_t& result) {
        return TypeOpenFile(static_cast<HANDLE>(file), AnsiToWide(path), result,
                            (flags & held_typing::kRecordIdentity) != 0);
      },
      type, size_low, reserved, status);
}

std::int32_t KernelCopyPages(std::uint8_t* page_area) {
  if (page_area == nullptr) return kernel_status::kBadArgument;
  if (!g_current) {
    std::memset(page_area, 0, kPageAreaSize);
    return kernel_status::kNoFileTyped;
  }
  std::memcpy(page_area, g_current->pages->data(), kPageAreaSize);
  return 0;
}

std::int32_t KernelMatchRecord(const SignatureRecord* record, std::uint32_t* reserved, std::uint16_t* status) {
  const std::uint16_t result = record ? MatchKernelData(*record) : kernel_status::kBadArgument;
  if (reserved) *reserved = 0;
  if (status) *status = result;
  return result;
}

// The file acted on must be the one last typed (the engine types it again right before).
std::int32_t KernelDisinfect(const char* path, const SignatureRecord* record, std::uint16_t* status) {
  std::uint16_t result = kernel_status::kInternalError;
  try {
    result = path && record ? Disinfect(AnsiToWide(path), *record, g_current ? g_current->identity : std::nullopt)
                            : kernel_status::kBadArgument;
  } catch (...) {
    result = kernel_status::kInternalError;
  }
  if (status) *status = result;
  return result;
}

std::int32_t KernelDisinfectScanned(const char* path, const SignatureRecord* record, const FileIdentity* scanned,
                                    std::uint16_t* status) {
  std::uint16_t result = kernel_status::kInternalError;
  try {
    result = path && record && scanned ? Disinfect(AnsiToWide(path), *record, *scanned) : kernel_status::kBadArgument;
  } catch (...) {
    result = kernel_status::kInternalError;
  }
  if (status) *status = result;
  return result;
}

std::int32_t KernelFileIdentity(FileIdentity* identity) {
  if (identity == nullptr) return kernel_status::kBadArgument;
  if (!g_current || !g_current->identity) return kernel_status::kNoFileTyped;
  *identity = *g_current->identity;
  return kernel_status::kOk;
}

// Moves a quarantined file back (record: the <id>.ini of the quarantine folder).
std::int32_t KernelRestoreQuarantined(const char* record, std::uint16_t* status) {
  std::uint16_t result = kernel_status::kInternalError;
  try {
    result = record ? RestoreQuarantined(AnsiToWide(record)) : kernel_status::kBadArgument;
  } catch (...) {
    result = kernel_status::kInternalError;
  }
  if (status) *status = result;
  return result;
}

std::int32_t KernelPagesToEditor() { return 0; }
std::int32_t KernelStartScan() { return 0; }

}  // extern "C"
