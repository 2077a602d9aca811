#include "plugins/kernel/quarantine.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>

#include "engine/api/plugin_abi.h"
#include "engine/api/limits.h"
#include "common/win32/owned_handle.h"
#include "engine/api/win_text.h"

namespace zarnkit::kernel {

namespace {

constexpr wchar_t kSection[] = L"Quarantine";

// Makes every missing folder of a path that ends with a backslash.
bool EnsureFolder(const std::wstring& folder) {
  for (std::size_t i = 3; i < folder.size(); ++i) {
    if (folder[i] != L'\\') continue;
    const std::wstring part = folder.substr(0, i);
    if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return true;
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

std::uint16_t QuarantineFile(const std::wstring& path, const std::string& detection_name) {
  const std::wstring folder = QuarantineFolder();
  if (folder.empty() || !EnsureFolder(folder)) return kernel_status::kQuarantineFailed;
  wchar_t full[MAX_PATH * 2];
  const DWORD full_length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(std::size(full)), full, nullptr);
  if (full_length == 0 || full_length >= std::size(full)) return kernel_status::kBadArgument;
  if (GetFileAttributesW(full) == INVALID_FILE_ATTRIBUTES) return kernel_status::kFileNotFound;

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
    tuvora::win32::KernelHandle claim(
        CreateFileW(record.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!claim.valid()) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return kernel_status::kQuarantineFailed;
    }
    claim.Close();
    // The record first, so that a moved file is never without its way back.
    const bool written = WritePrivateProfileStringW(kSection, L"OriginalPath", full, record.c_str()) &&
                         WritePrivateProfileStringW(kSection, L"Detection", AnsiToWide(detection_name).c_str(), record.c_str()) &&
                         WritePrivateProfileStringW(kSection, L"Time", time_text, record.c_str());
    if (written && MoveFileExW(full, body.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
      return kernel_status::kOk;
    }
    DeleteFileW(record.c_str());
    return kernel_status::kQuarantineFailed;
  }
  return kernel_status::kQuarantineFailed;
}

std::uint16_t RestoreQuarantined(const std::wstring& record_path) {
  if (record_path.size() < 5 || record_path.compare(record_path.size() - 4, 4, L".ini") != 0) {
    return kernel_status::kBadArgument;
  }
  const std::wstring original = ReadValue(record_path, L"OriginalPath");
  if (original.empty()) return kernel_status::kFileNotFound;
  const std::wstring body = record_path.substr(0, record_path.size() - 4) + L".qnt";
  if (!MoveFileExW(body.c_str(), original.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
    return kernel_status::kWriteError;  // also when something now lives at the original path
  }
  DeleteFileW(record_path.c_str());
  return kernel_status::kOk;
}

}  // namespace zarnkit::kernel
