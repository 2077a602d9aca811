// kernel40.dll: the engine's kernel. Detects a file's content type, keeps its six pages for
// the matcher, matches records by their kernel data and disinfects files by method number.
// Entry points, page map, kernel data, methods and statuses: engine/api/plugin_abi.h.
//
// Every handle is closed before an entry point returns; no entry point lets an exception
// out (an unexpected one answers kInternalError). In-place repairs write a temporary copy
// beside the file and swap it in with ReplaceFile, so a failed repair leaves the file whole.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/api/malware_name.h"
#include "engine/api/plugin_abi.h"
#include "common/win32/owned_handle.h"
#include "engine/api/win_text.h"
#include "plugins/kernel/detect.h"
#include "plugins/kernel/quarantine.h"

namespace zarnkit::kernel {
namespace {

// Version 4.1.2 (top byte, second byte, low 16 bits), build 1.
constexpr std::uint32_t kVersion = (4u << 24) | (1u << 16) | 2u;
constexpr std::uint16_t kBuild = 1;

struct TypedFile {
  std::wstring path;
  std::uint64_t size = 0;
  Detection detection;
  std::array<std::uint8_t, kPageAreaSize> pages{};
};

// The file last passed to _GetFileType4 (single-threaded by the engine's contract).
std::optional<TypedFile> g_current;

// Reads up to size bytes at offset; answers the count read (short at the end of the file).
std::optional<std::size_t> ReadAt(HANDLE file, std::uint64_t offset, std::uint8_t* buffer, std::size_t size) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return std::nullopt;
  std::size_t done = 0;
  while (done < size) {
    DWORD got = 0;
    if (!ReadFile(file, buffer + done, static_cast<DWORD>(size - done), &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    done += got;
  }
  return done;
}

// Opens, detects and reads the pages of one file; nullopt with a kernel status on failure.
std::optional<TypedFile> TypeFile(const std::wstring& path, std::uint16_t& status) {
  tuvora::win32::KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    status = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
                 ? kernel_status::kFileNotFound
                 : kernel_status::kReadError;
    return std::nullopt;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) {
    status = kernel_status::kReadError;
    return std::nullopt;
  }
  TypedFile typed;
  typed.path = path;
  typed.size = static_cast<std::uint64_t>(size.QuadPart);
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(typed.size, kHeadSize)));
  const auto head_read = ReadAt(file.get(), 0, head.data(), head.size());
  if (!head_read) {
    status = kernel_status::kReadError;
    return std::nullopt;
  }
  head.resize(*head_read);
  const std::string narrow_extension = WideToAnsi(std::wstring(FileExtension(path)));
  typed.detection = Detect({head, typed.size, narrow_extension});
  for (std::size_t page = 0; page < kPageCount; ++page) {
    const auto origin = typed.detection.page_origin[page];
    if (!origin || *origin >= typed.size) continue;
    if (!ReadAt(file.get(), *origin, typed.pages.data() + page * kPageSize, kPageSize)) {
      status = kernel_status::kReadError;
      return std::nullopt;
    }
  }
  status = kernel_status::kOk;
  return typed;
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
  const std::uint8_t* page_start = g_current->pages.data() + (page - 1) * kPageSize;
  bool found = false;
  if (mode == kernel_match::kPatternAtOffset) {
    const std::size_t offset = data[kernel_match::kOffsetBytes] | data[kernel_match::kOffsetBytes + 1] << 8;
    found = offset <= kPageSize - length && std::memcmp(page_start + offset, pattern, length) == 0;
  } else {
    found = std::search(page_start, page_start + kPageSize, pattern, pattern + length) != page_start + kPageSize;
  }
  return found && record.kind <= 3 ? static_cast<std::uint16_t>(record.kind + 1) : 0;
}

// Writes bytes [0, keep) of the file, with the given patch, into a temporary copy beside it
// and swaps it in.
std::uint16_t RewriteFile(const std::wstring& path, std::uint64_t keep, std::uint64_t patch_offset,
                          std::uint64_t patch_length) {
  const std::size_t slash = path.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash);
  wchar_t temp[MAX_PATH];
  if (GetTempFileNameW(folder.c_str(), L"zk", 0, temp) == 0) return kernel_status::kWriteError;
  bool ok = false;
  {
    tuvora::win32::KernelHandle source(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    tuvora::win32::KernelHandle target(
        CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (source.valid() && target.valid()) {
      std::vector<std::uint8_t> buffer(64 * 1024);
      ok = true;
      for (std::uint64_t at = 0; ok && at < keep;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), keep - at));
        const auto got = ReadAt(source.get(), at, buffer.data(), want);
        if (!got || *got != want) {
          ok = false;
          break;
        }
        for (std::size_t i = 0; i < want; ++i) {
          if (at + i >= patch_offset && at + i - patch_offset < patch_length) buffer[i] = 0;
        }
        DWORD written = 0;
        ok = WriteFile(target.get(), buffer.data(), static_cast<DWORD>(want), &written, nullptr) && written == want;
        at += want;
      }
      ok = ok && FlushFileBuffers(target.get());
    }
  }
  if (ok && ReplaceFileW(path.c_str(), temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return kernel_status::kOk;
  }
  DeleteFileW(temp);
  return kernel_status::kWriteError;
}

std::uint16_t Disinfect(const std::wstring& path, const SignatureRecord& record) {
  std::uint16_t status = kernel_status::kOk;
  const auto typed = TypeFile(path, status);
  if (!typed) return status;
  switch (record.method) {
    case disinfect_method::kQuarantine:
      return QuarantineFile(path, RecordDetectionName(record));
    case disinfect_method::kCutAppended: {
      const bool executable = typed->detection.type_code == type_code::kWin32Exe ||
                              typed->detection.type_code == type_code::kWin32ExeZeroEntry;
      if (!executable || !typed->detection.overlay_start) return kernel_status::kMethodNotApplicable;
      return RewriteFile(path, *typed->detection.overlay_start, 0, 0);
    }
    case disinfect_method::kZeroWindow: {
      const auto origin = record.page1 >= 1 && record.page1 <= kPageCount
                              ? typed->detection.page_origin[record.page1 - 1]
                              : std::nullopt;
      if (!origin || record.length1 == 0 || record.offset1 + record.length1 > kPageSize ||
          *origin + record.offset1 + record.length1 > typed->size) {
        return kernel_status::kMethodNotApplicable;
      }
      return RewriteFile(path, typed->size, *origin + record.offset1, record.length1);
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
  std::uint16_t result = kernel_status::kInternalError;
  try {
    g_current.reset();
    if (path == nullptr || type == nullptr) {
      result = kernel_status::kBadArgument;
    } else if (auto typed = TypeFile(AnsiToWide(path), result)) {
      *type = typed->detection.type_code;
      if (size_low) *size_low = static_cast<std::uint32_t>(typed->size);
      g_current = std::move(typed);
    } else {
      *type = type_code::kBinary;
    }
  } catch (...) {
    result = kernel_status::kInternalError;
  }
  if (reserved) *reserved = 0;
  if (status) *status = result;
  return result;
}

std::int32_t KernelCopyPages(std::uint8_t* page_area) {
  if (page_area == nullptr) return kernel_status::kBadArgument;
  if (!g_current) {
    std::memset(page_area, 0, kPageAreaSize);
    return kernel_status::kNoFileTyped;
  }
  std::memcpy(page_area, g_current->pages.data(), kPageAreaSize);
  return 0;
}

std::int32_t KernelMatchRecord(const SignatureRecord* record, std::uint32_t* reserved, std::uint16_t* status) {
  const std::uint16_t result = record ? MatchKernelData(*record) : kernel_status::kBadArgument;
  if (reserved) *reserved = 0;
  if (status) *status = result;
  return result;
}

std::int32_t KernelDisinfect(const char* path, const SignatureRecord* record, std::uint16_t* status) {
  std::uint16_t result = kernel_status::kInternalError;
  try {
    result = path && record ? Disinfect(AnsiToWide(path), *record) : kernel_status::kBadArgument;
  } catch (...) {
    result = kernel_status::kInternalError;
  }
  if (status) *status = result;
  return result;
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
