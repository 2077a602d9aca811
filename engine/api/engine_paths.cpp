/*
 * Wraps Win32 calls that locate the engine library and the temp folder, read a file's fixed
 * version block, and test or measure a file at a path. A failed or truncated system answer becomes
 * an empty string, false or -1; the ANSI overloads convert through AnsiToWide first.
 */
#include "engine/api/engine_paths.h"

#include <cstdio>
#include <vector>

#include "engine/api/win_text.h"

namespace zarnkit {

namespace {
// An address inside this library, to find the module that holds it.
void Anchor() {}
}  // namespace

HMODULE EngineModule() {
  HMODULE module = nullptr;
  // The address of Anchor selects the module that holds this code rather than the process's
  // executable; with the unchanged-refcount flag the handle needs no FreeLibrary.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&Anchor), &module);
  return module;
}

std::wstring GetEngineFileName() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(EngineModule(), path, MAX_PATH);
  // A length of MAX_PATH means the path was cut to fit, so it counts as failure.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::wstring(path, length);
}

std::wstring GetEngineFolder() {
  const std::wstring file = GetEngineFileName();
  const std::size_t slash = file.find_last_of(L'\\');
  // Keeps the trailing backslash, so a file name such as kMalwareNameFile can be appended
  // directly.
  return slash == std::wstring::npos ? std::wstring() : file.substr(0, slash + 1);
}

std::wstring GetSystemTempFolder() {
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, path);
  // When the path does not fit, GetTempPathW returns the size it needs, which exceeds MAX_PATH.
  if (length == 0 || length > MAX_PATH) return {};
  return std::wstring(path, length);
}

std::string FileVersionText(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<std::uint8_t> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT info_size = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &info_size) || info == nullptr ||
      info_size < sizeof(VS_FIXEDFILEINFO)) {
    return {};
  }
  char text[64];
  // The high and low words of the two version fields, high first: MS holds the first two parts, LS
  // the last two.
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
  return text;
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::string& ansi_path) { return FileExists(AnsiToWide(ansi_path)); }

std::int64_t FileSizeAt(const std::string& ansi_path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(AnsiToWide(ansi_path).c_str(), GetFileExInfoStandard, &data)) return -1;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
}

}  // namespace zarnkit
