#include "plugins/kernel/quarantine.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <cwchar>
#include <vector>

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

// Renames the open file to `target` (a full path), failing when something is there.
bool RenameOpenFile(HANDLE file, const std::wstring& target) {
  // The native form of the name: taken as it is whether or not the call converts it.
  const std::wstring name = L"\\??\\" + target;
  std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.data(), name.size() * sizeof(wchar_t));
  return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != FALSE;
}

// Copies the open file's bytes into a new file at `target`, then deletes the open file
// through its handle (it goes when the handle closes).
bool CopyThenDelete(HANDLE file, const std::wstring& target) {
  tuvora::win32::KernelHandle copy(
      CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!copy.valid()) return false;
  LARGE_INTEGER start{};
  bool ok = SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != FALSE;
  std::vector<std::uint8_t> buffer(64 * 1024);
  for (DWORD got = 0; ok && ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0;) {
    DWORD put = 0;
    ok = WriteFile(copy.get(), buffer.data(), got, &put, nullptr) && put == got;
  }
  ok = ok && FlushFileBuffers(copy.get()) && copy.Close();
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (ok && SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) return true;
  copy.reset();
  DeleteFileW(target.c_str());  // our own new file in the quarantine folder
  return false;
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
  if (folder.empty() || !EnsureFolder(folder)) return kernel_status::kQuarantineFailed;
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
    if (written && (RenameOpenFile(file, body) || (GetLastError() == ERROR_NOT_SAME_DEVICE && CopyThenDelete(file, body)))) {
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
