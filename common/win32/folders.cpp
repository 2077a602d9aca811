/*
 * Fills the folder globals from the system, the shell or registry values, and supplies the path
 * utilities with the system's upper-casing and file checks. InitPaths and InitSchedulerPaths both
 * take AppDir from ProgramFolder, which prefers a folder given to SetProgramFolder over the
 * executable's own. Both then build UndoDir under AppDataDir and create it with EnsureFolder,
 * falling back to AppDir. CurrentFolders, SystemPathProbe and the two path wrappers copy the
 * globals at each call, so they see whichever set-up ran last.
 */
#include "common/win32/folders.h"

#include <shlobj.h>

#include "common/limits.h"
#include "common/win32/reg_unit.h"
#include "common/win32/text_file.h"

namespace tuvora {

std::wstring AppDir;
std::wstring UpdateDir;
std::wstring BaseDir;
std::wstring WinDir;
std::wstring SysDir;
std::wstring ProgramFilesDir;
std::wstring ProgramFilesX86Dir;
std::wstring CommonFilesDir;
std::wstring AppDataDir;
std::wstring UserProfileDir;
std::wstring InternetCacheDir;
std::wstring UndoDir;
std::wstring UserStartupDir;
std::wstring CommonStartupDir;
int WindowsMajorVersion = 0;

namespace {

// Appended straight to AppDataDir, which ends in a backslash, so no separator is needed; it has no
// final backslash, matching UndoDir's form.
constexpr wchar_t kUndoSubFolder[] = L"Brivane Labs\\Tuvora\\Undo";

std::wstring& ProgramFolderOverride() {
  // Function-local static: it stays empty until SetProgramFolder fills it, and empty means the
  // executable's folder.
  static std::wstring folder;
  return folder;
}

// A folder from a system call that fills a buffer and answers the length.
template <typename Call>
std::wstring SystemFolder(Call call) {
  // One character more than the size passed to the call, so even a full-length answer is followed
  // by a null.
  wchar_t buffer[limits::kMaxPathChars + 1] = {};
  const UINT length = call(buffer, static_cast<UINT>(limits::kMaxPathChars));
  // These calls answer 0 on failure and, when the buffer is too small, a length larger than it;
  // both cases give empty rather than a cut-off path.
  if (length == 0 || length > limits::kMaxPathChars) return std::wstring();
  return WithFinalBackslash(std::wstring(buffer, length));
}

std::wstring WithoutFinalBackslash(std::wstring folder) {
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder;
}

}  // namespace

std::wstring ShellFolder(int csidl) {
  wchar_t buffer[limits::kMaxPathChars] = {};
  // Any answer but S_OK gives empty, so no folder is built from an unfilled buffer.
  if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK) return std::wstring();
  return WithFinalBackslash(buffer);
}

std::wstring RegistryFolder(HKEY root, const std::wstring& keyPath, const std::wstring& name) {
  const std::wstring value = RegReadStr(root, keyPath, name);
  // A value that IsLocalAbsolutePath rejects gives empty, keeping relative or unusable values out
  // of the globals.
  return IsLocalAbsolutePath(value) ? WithFinalBackslash(value) : std::wstring();
}

std::wstring ExecutableFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    // A result equal to the buffer size means the name was cut short, so the buffer doubles (260,
    // 520, 1040, ...) until the length is smaller.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return UpToLastBackslash(path);
}

std::wstring ProgramFolder() {
  const std::wstring& given = ProgramFolderOverride();
  return given.empty() ? ExecutableFolder() : WithFinalBackslash(given);
}

void SetProgramFolder(std::wstring folder) { ProgramFolderOverride() = std::move(folder); }

bool EnsureFolder(const std::wstring& folder) {
  // Without the final backslash, "C:\A\B\" becomes "C:\A\B", and the parent derived below is then
  // "C:\A".
  const std::wstring path = WithoutFinalBackslash(folder);
  if (path.empty()) return false;
  if (FolderExists(path)) return true;
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  // Another program (or test) may have made it in the meantime.
  if (GetLastError() == ERROR_ALREADY_EXISTS) return FolderExists(path);
  // Only a missing parent is worth climbing for (a UNC share or a drive
  // root cannot be made).
  if (GetLastError() != ERROR_PATH_NOT_FOUND) return false;
  const std::wstring parent = WithoutFinalBackslash(UpToLastBackslash(path));
  // The length check ends the climb when stripping yields no shorter parent, so the recursion
  // cannot loop on a root.
  if (parent.empty() || parent.size() >= path.size() || !EnsureFolder(parent)) return false;
  // A second try once the parents exist; ERROR_ALREADY_EXISTS also arises for a file of that name,
  // hence the FolderExists check.
  return (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) &&
         FolderExists(path);
}

void InitPaths() {
  AppDir = ProgramFolder();
  // With no AppDir these stay empty, so no path is built relative to the working directory.
  UpdateDir = AppDir.empty() ? std::wstring() : AppDir + L"Update\\";
  BaseDir = AppDir.empty() ? std::wstring() : AppDir + L"Base\\";
  WinDir = SystemFolder([](wchar_t* buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); });
  SysDir = SystemFolder([](wchar_t* buffer, UINT size) { return GetSystemDirectoryW(buffer, size); });
  ProgramFilesDir = ShellFolder(CSIDL_PROGRAM_FILES);
  ProgramFilesX86Dir = ShellFolder(CSIDL_PROGRAM_FILESX86);
  CommonFilesDir = ShellFolder(CSIDL_PROGRAM_FILES_COMMON);
  AppDataDir = ShellFolder(CSIDL_APPDATA);
  UserProfileDir = ShellFolder(CSIDL_PROFILE);
  InternetCacheDir = ShellFolder(CSIDL_INTERNET_CACHE);
  UndoDir = AppDataDir.empty() ? std::wstring() : AppDataDir + kUndoSubFolder;

  // Each fallback keeps its global's form: UndoDir gets no final backslash, the others keep
  // AppDir's.
  if (!EnsureFolder(UndoDir)) UndoDir = WithoutFinalBackslash(AppDir);
  if (!EnsureFolder(BaseDir)) BaseDir = AppDir;
  if (!EnsureFolder(UpdateDir)) UpdateDir = AppDir;
}

void InitSchedulerPaths() {
  static const wchar_t kVersionKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  static const wchar_t kShellFoldersKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  static const wchar_t kCachePathsKey[] =
      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\Paths";
  AppDir = ProgramFolder();
  // Cleared, so scheduler steps that need these folders are skipped.
  UpdateDir.clear();
  BaseDir.clear();
  WinDir = SystemFolder([](wchar_t* buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); });
  SysDir = SystemFolder([](wchar_t* buffer, UINT size) { return GetSystemDirectoryW(buffer, size); });
  ProgramFilesDir = RegistryFolder(HKEY_LOCAL_MACHINE, kVersionKey, L"ProgramFilesDir");
  ProgramFilesX86Dir = RegistryFolder(HKEY_LOCAL_MACHINE, kVersionKey, L"ProgramFilesDir (x86)");
  CommonFilesDir = RegistryFolder(HKEY_LOCAL_MACHINE, kVersionKey, L"CommonFilesDir");
  AppDataDir = RegistryFolder(HKEY_CURRENT_USER, kShellFoldersKey, L"AppData");
  // Read before the shell is asked for the profile: asking may rewrite the
  // Shell Folders values.
  const std::wstring cacheValue = RegReadStr(HKEY_CURRENT_USER, kShellFoldersKey, L"Cache");
  UserProfileDir = ShellFolder(CSIDL_PROFILE);
  // A value too short to name a folder means the machine-wide one.
  if (cacheValue.size() >= 3) {
    const std::wstring cache = IsLocalAbsolutePath(cacheValue) ? WithFinalBackslash(cacheValue) : std::wstring();
    InternetCacheDir = cache.empty() ? std::wstring() : cache + L"Content.IE5\\";
  } else {
    // CommandToFilePath reads the globals through CurrentFolders, so only the folders set above
    // take part in expanding this value.
    const std::wstring directory = CommandToFilePath(RegReadStr(HKEY_LOCAL_MACHINE, kCachePathsKey, L"Directory"));
    InternetCacheDir = IsLocalAbsolutePath(directory) ? WithFinalBackslash(directory) : std::wstring();
  }
  UndoDir = AppDataDir.empty() ? std::wstring() : AppDataDir + kUndoSubFolder;
  if (!EnsureFolder(UndoDir)) UndoDir = WithoutFinalBackslash(AppDir);
}

FolderSet CurrentFolders() {
  FolderSet folders;
  folders.windows = WinDir;
  folders.system = SysDir;
  folders.programFiles = ProgramFilesDir;
  folders.programFilesX86 = ProgramFilesX86Dir;
  folders.commonFiles = CommonFilesDir;
  folders.userProfile = UserProfileDir;
  return folders;
}

std::wstring UpperCaseSystem(const std::wstring& text) {
  std::wstring upper = text;
  // Upper-cases in place over an explicit length; an empty string is never passed to the call.
  if (!upper.empty()) CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  return upper;
}

bool SystemFileExists(const std::wstring& path, const std::wstring& windowsDir,
                      bool (*fileExists)(const std::wstring& path)) {
  // Wrapping the pointer in std::function selects the overload declared in path_text.h instead of
  // calling this one again.
  return SystemFileExists(path, windowsDir, std::function<bool(const std::wstring&)>(fileExists));
}

PathProbe SystemPathProbe() {
  PathProbe probe;
  probe.folders = CurrentFolders();
  probe.upperCase = UpperCaseSystem;
  probe.fileExists = [](const std::wstring& path) { return FileExists(path); };
  probe.folderExists = [](const std::wstring& path) { return FolderExists(path); };
  probe.isFixedDrive = [](wchar_t drive) {
    // The drive root, for example "C:\", built fresh for each question, so a drive's type is asked
    // every time.
    const wchar_t root[] = {drive, L':', L'\\', L'\0'};
    return GetDriveTypeW(root) == DRIVE_FIXED;
  };
  return probe;
}

std::wstring ExpandPathVariables(const std::wstring& text) {
  // Takes the globals as they are at this call, not at set-up.
  return ExpandPathVariables(text, CurrentFolders());
}

std::wstring CommandToFilePath(const std::wstring& text) {
  return CommandToFilePath(text, CurrentFolders(), UpperCaseSystem);
}

}  // namespace tuvora
