/*
 * Builds the program's folder set from system calls, shell folders and registry values, and makes
 * the undo, base and update folders on disk. SystemFolder, ShellFolder and RegistryFolder each
 * answer either empty or a path with a final backslash, the form every field of ProgramFolders
 * keeps. InitPaths and InitSchedulerPaths fill the set in order, later fields built from earlier
 * ones, and then EnsureFolder makes the folders they need, climbing to missing parents.
 * ProgramFolder and SetProgramFolder share one function-local string, and the last functions hand
 * the folders to the platform-free path utilities with the system's upper-casing.
 */
#include "common/win32/program/folders.h"

#include <shlobj.h>

#include "common/limits.h"
#include "common/win32/files/text_file.h"
#include "common/win32/registry/reg_unit.h"

namespace tuvora {

namespace {

// Joined straight onto appDataDir, which already ends in a backslash; it has no final backslash
// itself, which gives undoDir its form.
constexpr wchar_t kUndoSubFolder[] = L"Brivane Labs\\Tuvora\\Undo";

// Made on first use; it stays empty until SetProgramFolder stores a folder, and ProgramFolder
// reads empty as the executable's own folder.
std::wstring& ProgramFolderOverride() {
  static std::wstring folder;
  return folder;
}

// A folder from a system call that fills a buffer and answers the length.
template <typename Call>
std::wstring SystemFolder(Call call) {
  // One wide character more than the size passed, so a path of the full length still has room for
  // its terminator.
  wchar_t buffer[limits::kMaxPathChars + 1] = {};
  const UINT length = call(buffer, static_cast<UINT>(limits::kMaxPathChars));
  // Zero is a failed call; a buffer too small gets back the size it would need, which is larger
  // than the size passed, so a path that did not fit gives empty rather than a cut one.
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
  if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK) return std::wstring();
  return WithFinalBackslash(buffer);
}

std::wstring RegistryFolder(HKEY root, const std::wstring& keyPath, const std::wstring& name) {
  const std::wstring value = RegReadStr(root, keyPath, name);
  // A missing value reads as empty and fails IsLocalAbsolutePath, so both a missing value and a
  // relative path give empty.
  return IsLocalAbsolutePath(value) ? WithFinalBackslash(value) : std::wstring();
}

std::wstring ProgramFolder() {
  const std::wstring& given = ProgramFolderOverride();
  return given.empty() ? ExecutableFolder() : WithFinalBackslash(given);
}

void SetProgramFolder(std::wstring folder) { ProgramFolderOverride() = std::move(folder); }

bool EnsureFolder(const std::wstring& folder) {
  const std::wstring path = WithoutFinalBackslash(folder);
  // The backslash is taken off because the system calls below name the folder itself; an empty
  // folder, as an unnamed undoDir gives, counts as not made, so its caller falls back.
  if (path.empty()) return false;
  if (FolderExists(path)) return true;
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  // Another program (or test) may have made it in the meantime.
  if (GetLastError() == ERROR_ALREADY_EXISTS) return FolderExists(path);
  // Only a missing parent is worth climbing for (a UNC share or a drive
  // root cannot be made).
  if (GetLastError() != ERROR_PATH_NOT_FOUND) return false;
  const std::wstring parent = WithoutFinalBackslash(UpToLastBackslash(path));
  // The parent must be shorter than the path, so each climb shortens it and the recursion ends at
  // a root or an empty parent.
  if (parent.empty() || parent.size() >= path.size() || !EnsureFolder(parent)) return false;
  // Once the parent exists the folder is made again; a folder that another process made meanwhile
  // also counts.
  return (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) &&
         FolderExists(path);
}

ProgramFolders InitPaths() {
  ProgramFolders f;
  f.appDir = ProgramFolder();
  f.updateDir = f.appDir.empty() ? std::wstring() : f.appDir + L"Update\\";
  f.baseDir = f.appDir.empty() ? std::wstring() : f.appDir + L"Base\\";
  f.winDir = SystemFolder([](wchar_t* buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); });
  f.sysDir = SystemFolder([](wchar_t* buffer, UINT size) { return GetSystemDirectoryW(buffer, size); });
  f.programFilesDir = ShellFolder(CSIDL_PROGRAM_FILES);
  f.programFilesX86Dir = ShellFolder(CSIDL_PROGRAM_FILESX86);
  f.commonFilesDir = ShellFolder(CSIDL_PROGRAM_FILES_COMMON);
  f.appDataDir = ShellFolder(CSIDL_APPDATA);
  f.userProfileDir = ShellFolder(CSIDL_PROFILE);
  f.internetCacheDir = ShellFolder(CSIDL_INTERNET_CACHE);
  f.undoDir = f.appDataDir.empty() ? std::wstring() : f.appDataDir + kUndoSubFolder;

  if (!EnsureFolder(f.undoDir)) f.undoDir = WithoutFinalBackslash(f.appDir);
  if (!EnsureFolder(f.baseDir)) f.baseDir = f.appDir;
  if (!EnsureFolder(f.updateDir)) f.updateDir = f.appDir;
  return f;
}

ProgramFolders InitSchedulerPaths() {
  static const wchar_t kVersionKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  static const wchar_t kShellFoldersKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  static const wchar_t kCachePathsKey[] =
      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\Paths";
  ProgramFolders f;
  f.appDir = ProgramFolder();
  f.winDir = SystemFolder([](wchar_t* buffer, UINT size) { return GetWindowsDirectoryW(buffer, size); });
  f.sysDir = SystemFolder([](wchar_t* buffer, UINT size) { return GetSystemDirectoryW(buffer, size); });
  f.programFilesDir = RegistryFolder(HKEY_LOCAL_MACHINE, kVersionKey, L"ProgramFilesDir");
  f.programFilesX86Dir = RegistryFolder(HKEY_LOCAL_MACHINE, kVersionKey, L"ProgramFilesDir (x86)");
  f.commonFilesDir = RegistryFolder(HKEY_LOCAL_MACHINE, kVersionKey, L"CommonFilesDir");
  f.appDataDir = RegistryFolder(HKEY_CURRENT_USER, kShellFoldersKey, L"AppData");
  // Read before the shell is asked for the profile: asking may rewrite the
  // Shell Folders values.
  const std::wstring cacheValue = RegReadStr(HKEY_CURRENT_USER, kShellFoldersKey, L"Cache");
  f.userProfileDir = ShellFolder(CSIDL_PROFILE);
  // A value too short to name a folder means the machine-wide one.
  if (cacheValue.size() >= 3) {
    // A value that is not an absolute local path gives no cache folder at all; it does not fall
    // back to the machine's value.
    const std::wstring cache = IsLocalAbsolutePath(cacheValue) ? WithFinalBackslash(cacheValue) : std::wstring();
    f.internetCacheDir = cache.empty() ? std::wstring() : cache + L"Content.IE5\\";
  } else {
    // CommandToFilePath reads the six folders that FolderSetOf takes from f, all set above, so
    // this branch must stay after them.
    const std::wstring directory =
        CommandToFilePath(RegReadStr(HKEY_LOCAL_MACHINE, kCachePathsKey, L"Directory"), f);
    f.internetCacheDir = IsLocalAbsolutePath(directory) ? WithFinalBackslash(directory) : std::wstring();
  }
  f.undoDir = f.appDataDir.empty() ? std::wstring() : f.appDataDir + kUndoSubFolder;
  if (!EnsureFolder(f.undoDir)) f.undoDir = WithoutFinalBackslash(f.appDir);
  return f;
}

// Carries six of the folders; appDir, appDataDir and the update, base, cache and undo folders are
// not part of FolderSet.
FolderSet FolderSetOf(const ProgramFolders& f) {
  FolderSet folders;
  folders.windows = f.winDir;
  folders.system = f.sysDir;
  folders.programFiles = f.programFilesDir;
  folders.programFilesX86 = f.programFilesX86Dir;
  folders.commonFiles = f.commonFilesDir;
  folders.userProfile = f.userProfileDir;
  return folders;
}

std::wstring UpperCaseSystem(const std::wstring& text) {
  std::wstring upper = text;
  if (!upper.empty()) CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  return upper;
}

bool SystemFileExists(const std::wstring& path, const std::wstring& windowsDir,
                      bool (*fileExists)(const std::wstring& path)) {
  return SystemFileExists(path, windowsDir, std::function<bool(const std::wstring&)>(fileExists));
}

PathProbe SystemPathProbe(const ProgramFolders& folders) {
  PathProbe probe;
  probe.folders = FolderSetOf(folders);
  probe.upperCase = UpperCaseSystem;
  probe.fileExists = [](const std::wstring& path) { return FileExists(path); };
  probe.folderExists = [](const std::wstring& path) { return FolderExists(path); };
  probe.isFixedDrive = [](wchar_t drive) {
    const wchar_t root[] = {drive, L':', L'\\', L'\0'};
    return GetDriveTypeW(root) == DRIVE_FIXED;
  };
  return probe;
}

std::wstring ExpandPathVariables(const std::wstring& text, const ProgramFolders& folders) {
  return ExpandPathVariables(text, FolderSetOf(folders));
}

std::wstring CommandToFilePath(const std::wstring& text, const ProgramFolders& folders) {
  return CommandToFilePath(text, FolderSetOf(folders), UpperCaseSystem);
}

}  // namespace tuvora
