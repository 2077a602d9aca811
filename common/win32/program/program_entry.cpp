/*
 * Runs the start-up checks: the platform test and its warning, the library search restriction, the
 * compatibility-layer value that asks for elevation, and the named-mutex guard against a second
 * instance. StartOnThisPlatform restricts the library search before it asks about the platform.
 */
#include "common/win32/program/program_entry.h"

#include "common/win32/proc_address.h"
#include "common/win32/registry/reg_unit.h"

namespace tuvora {

bool IsNtPlatform() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  // The platform id is what is asked; the version numbers do not matter here.
  if (!GetVersionExW(&info)) return true;
  // A failed query has already answered true, so the program goes on rather than stopping.
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

void ShowNotNtWarning() {
  MessageBoxW(GetActiveWindow(), L"The program work under WinNT/XP/2003/Vista/Windows 7!", L"Warning",
              MB_OK | MB_ICONERROR);
}

void RestrictDllSearch() {
  using SetDirs = BOOL(WINAPI*)(DWORD);
  // Present from Windows 7 with KB2533623 on; without it the classic order stays.
  if (auto set = ProcAddress<SetDirs>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")) {
    set(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  }
}

bool StartOnThisPlatform() {
  RestrictDllSearch();
  if (IsNtPlatform()) return true;
  ShowNotNtWarning();
  return false;
}

namespace {

constexpr wchar_t kLayersKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
constexpr wchar_t kRunAsAdminLayer[] = L"RUNASADMIN ELEVATECREATEPROCESS";

std::wstring RunningExecutable() {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A result equal to MAX_PATH means the path was cut, so it gives empty and no layer is written.
  return (n > 0 && n < MAX_PATH) ? std::wstring(path, n) : std::wstring();
}

}  // namespace

int SystemMajorVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  return GetVersionExW(&info) ? static_cast<int>(info.dwMajorVersion) : 0;
}

void WriteRunAsAdminLayer(int majorVersion) {
  if (majorVersion <= 5) return;
  const std::wstring exe = RunningExecutable();
  // A value the executable already has is left as it is, whatever layers it names.
  if (exe.empty() || RegValueExists(HKEY_CURRENT_USER, kLayersKey, exe)) return;
  RegWriteStr(HKEY_CURRENT_USER, kLayersKey, exe, kRunAsAdminLayer);
}

SingleInstance::SingleInstance(const wchar_t* name) {
  mutex_.reset(CreateMutexW(nullptr, FALSE, name));
  // Read at once after CreateMutexW: an existing mutex is opened with ERROR_ALREADY_EXISTS, and
  // one with rights this process lacks gives no handle and ERROR_ACCESS_DENIED; any other failure
  // leaves first_ true.
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) first_ = false;
}

}  // namespace tuvora
