#include "plugins/kernel/quarantine.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "common/path_text.h"
#include "common/win32/files/file_io.h"
#include "common/win32/files/file_placement.h"
#include "common/win32/files/file_removal.h"
#include "common/win32/files/found_file.h"
#include "common/win32/owned_handle.h"
#include "engine/api/limits.h"
#include "engine/api/plugin_abi.h"
#include "engine/api/win_text.h"

namespace zarnkit::kernel {

namespace {

constexpr wchar_t kSection[] = L"Quarantine";

// Makes every missing folder of a path that ends with a backslash. Each folder on the way must
// be a plain folder at exactly its path before anything is made or written inside it: a link
// there (under Wine one looks like a plain folder) would carry the file and its record elsewhere.
bool EnsurePlainFolder(const std::wstring& folder) {
  for (std::size_t i = 3; i < folder.size(); ++i) {
    if (folder[i] != L'\\') continue;
    const std::wstring part = folder.substr(0, i);
    if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    if (!tuvora::IsPlainFolder(part)) return false;
  }
  return true;
}

// A record value on one line: control characters (a line break would start another key) become '?'.
std::wstring OneLine(std::wstring text) {
  for (wchar_t& c : text)
    if (c < L' ') c = L'?';
  return text;
}

// The record's text as the profile functions read it back: UTF-16LE with its byte-order mark.
std::vector<std::uint8_t> RecordBytes(const std::wstring& original, const std::string& detection,
                                      const wchar_t* time_text) {
  const std::wstring text = L"\xFEFF[" + std::wstring(kSection) + L"]\r\nOriginalPath=" + OneLine(original) +
                            L"\r\nDetection=" + OneLine(AnsiToWide(detection)) + L"\r\nTime=" + time_text + L"\r\n";
  std::vector<std::uint8_t> bytes(text.size() * sizeof(wchar_t));
  std::memcpy(bytes.data(), text.data(), bytes.size());
  return bytes;
}

bool WriteFlushed(HANDLE file, const std::vector<std::uint8_t>& bytes) {
  return tuvora::WriteAll(file, bytes.data(), bytes.size()) && FlushFileBuffers(file);
}

// Copies the open file's bytes into a new file at `target` (made in a checked folder), then
// deletes the open file through its handle (it goes when the handle closes).
bool CopyThenDelete(HANDLE file, const std::wstring& target) {
  tuvora::win32::KernelHandle copy;
  if (tuvora::CreateFreshFile(target, copy) != tuvora::Placement::kPlaced) return false;
  // A read that fails is no end of the file: the copy would be cut short.
  const bool ok = tuvora::SeekTo(file, 0) && tuvora::CopyUpTo(file, copy.get(), UINT64_MAX).has_value();
  if (ok && FlushFileBuffers(copy.get()) && tuvora::MarkDeleted(file)) return true;
  tuvora::MarkDeleted(copy.get());  // our own new copy, through its handle
  return false;
}

// Moves the open file to `target` through its handle: renamed into the checked folder, or
// copied across volumes and deleted. Nothing may stand at the target.
bool MoveHeldFile(HANDLE file, const std::wstring& target) {
  switch (tuvora::RenameHeldFile(file, target, /*replace=*/false)) {
    case tuvora::Placement::kPlaced:
      return true;
    case tuvora::Placement::kRefused:
      return false;  // also when a link took the file's place (the handle may lead elsewhere now)
    case tuvora::Placement::kFailed:
      break;
  }
  return GetLastError() == ERROR_NOT_SAME_DEVICE && CopyThenDelete(file, target);
}

std::wstring ReadValue(const std::wstring& ini, const wchar_t* key) {
  wchar_t buffer[MAX_PATH * 2];
  GetPrivateProfileStringW(kSection, key, L"", buffer, static_cast<DWORD>(std::size(buffer)), ini.c_str());
  return buffer;
}

}  // namespace

std::wstring QuarantineFolder() {
  wchar_t override_folder[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"ZARNKIT_QUARANTINE_DIR", override_folder, MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    std::wstring folder(override_folder, length);
    if (folder.back() != L'\\') folder += L'\\';
    return folder;
  }
  wchar_t local[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local))) return {};
  return std::wstring(local) + L"\\Brivane Labs\\Zarnkit4\\Quarantine\\";
}

std::uint16_t QuarantineFile(HANDLE file, const std::wstring& path, const std::string& detection_name) {
  const std::wstring folder = QuarantineFolder();
  if (folder.empty() || !EnsurePlainFolder(folder)) return kernel_status::kQuarantineFailed;
  wchar_t full[MAX_PATH * 2];
  const DWORD full_length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(std::size(full)), full, nullptr);
  if (full_length == 0 || full_length >= std::size(full)) return kernel_status::kBadArgument;

  SYSTEMTIME now;
  GetSystemTime(&now);
  wchar_t stamp[32], time_text[32];
  std::swprintf(stamp, std::size(stamp), L"%04u%02u%02u-%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  std::swprintf(time_text, std::size(time_text), L"%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond);
  for (int attempt = 0; attempt < limits::kMaxQuarantineNameAttempts; ++attempt) {
    const std::wstring id = folder + stamp + L"-" + std::to_wstring(attempt);
    const std::wstring record = id + L".ini", body = id + L".qnt";
    // Made new in the checked folder and checked by handle to be there; written through that handle.
    tuvora::win32::KernelHandle claim;
    const tuvora::Placement claimed = tuvora::CreateFreshFile(record, claim);
    if (claimed == tuvora::Placement::kRefused && GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES &&
        tuvora::IsPlainFolder(folder)) {
      continue;  // the name is taken
    }
    if (claimed != tuvora::Placement::kPlaced) return kernel_status::kQuarantineFailed;
    // The record first, so that a moved file is never without its way back.
    if (WriteFlushed(claim.get(), RecordBytes(std::wstring(full, full_length), detection_name, time_text)) &&
        MoveHeldFile(file, body)) {
      return kernel_status::kOk;
    }
    tuvora::MarkDeleted(claim.get());
    return kernel_status::kQuarantineFailed;
  }
  return kernel_status::kQuarantineFailed;
}

std::uint16_t RestoreQuarantined(const std::wstring& record_path) {
  if (record_path.size() < 5 || record_path.compare(record_path.size() - 4, 4, L".ini") != 0) {
    return kernel_status::kBadArgument;
  }
  // Only a record of a plain quarantine folder, never one reached through a link.
  if (!tuvora::IsPlainFolder(tuvora::UpToLastBackslash(record_path))) return kernel_status::kFileNotFound;
  const std::wstring original = ReadValue(record_path, L"OriginalPath");
  if (original.empty()) return kernel_status::kFileNotFound;
  const std::wstring body = record_path.substr(0, record_path.size() - 4) + L".qnt";
  // The quarantined file itself, not what a link at its name leads to, moves back through its handle.
  tuvora::win32::KernelHandle held(CreateFileW(body.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!held.valid()) return kernel_status::kFileNotFound;
  if (!tuvora::HandleIsAt(held.get(), body, /*folder=*/false)) return kernel_status::kNotTheFileNamed;
  // Also refused when something now lives at the original path, or its folder is a link.
  if (!MoveHeldFile(held.get(), original)) return kernel_status::kWriteError;
  held.reset();
  tuvora::DeleteFoundFile(record_path);
  return kernel_status::kOk;
}

}  // namespace zarnkit::kernel
