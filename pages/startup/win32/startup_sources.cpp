/*
 * Fills a StartupList from the HKCU and HKLM Run and RunOnce keys, the shortcuts in the two
 * Startup folders and, on major version 6 only, the sub-keys of the disabled-entries key. The
 * caller's pump runs before each entry so its window keeps handling messages during a long read.
 * Each row holds the user-column text, a shown name, the command or shortcut target, a tag naming
 * its source, and the value, file or sub-key name. Shortcut targets come from ShortcutReader, a
 * COM shell-link wrapper made only when a folder has a shortcut. SystemFileProbe gathers the
 * running system's file checks into a FileProbe.
 */
#include "pages/startup/win32/startup_sources.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <optional>
#include <vector>

#include "common/limits.h"
#include "common/win32/files/text_file.h"
#include "common/win32/owned_handle.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"

namespace tuvora::startup {

namespace {

// Read under both HKCU and HKLM: the "Startup" and "Common Startup" values name the two folders.
constexpr wchar_t kShellFoldersKey[] = L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

void ReadRunKey(StartupList& list, HKEY root, const wchar_t* keyPath, const wchar_t* tag,
                const std::wstring& user, const std::function<void()>& pump) {
  // Names are read first, and the key is opened only when there is at least one, so an absent or
  // empty key opens nothing; every value's data is then read through that one open handle.
  std::vector<std::wstring> names;
  RegGetValueNames(root, keyPath, names);
  const win32::RegKey key = names.empty() ? win32::RegKey() : OpenRegKey(root, keyPath, KEY_READ);
  for (const std::wstring& name : names) {
    pump();
    if (name.empty()) continue;  // the key's default value starts nothing
    list.Add({user, name, RegReadStrFromKey(key.get(), name), tag, name});
  }
}

void ReadStartupFolder(StartupList& list, const std::wstring& folder, const std::wstring& user,
                       const std::function<void()>& pump) {
  // The folder ends with a backslash, so L"D:\\S\\" gives the pattern "D:\\S\\*.lnk"; an empty or
  // absent folder adds no rows.
  if (folder.empty() || !FolderExists(folder)) return;
  WIN32_FIND_DATAW found;
  // FindHandle closes the search on return; no match returns here, before any COM work.
  const win32::FindHandle search(FindFirstFileW((folder + L"*.lnk").c_str(), &found));
  if (!search) return;
  // COM and the shell-link object only for a folder with shortcuts: starting them costs more
  // than reading a whole Run key, and most Startup folders are empty.
  std::optional<ShortcutReader> reader;
  do {
    pump();
    // A directory whose name matches *.lnk is skipped, though the pump has already run for it.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring name = found.cFileName;
    // Made at the first shortcut and kept until the function returns, so COM and the link object
    // start at most once per folder.
    if (!reader) reader.emplace();
    // For folder rows the tag is the folder path itself and the last field is the shortcut's file
    // name.
    list.Add({user, name, reader->Target(folder + name), folder, name});
  } while (FindNextFileW(search.get(), &found));
}

void ReadDisabledEntries(StartupList& list, const SourceTexts& texts, const std::function<void()>& pump) {
  std::vector<std::wstring> keys;
  // Each sub-key is opened read-only at kDisabledEntriesKey followed by its name.
  RegGetKeyNames(HKEY_LOCAL_MACHINE, kDisabledEntriesKey, keys);
  for (const std::wstring& key : keys) {
    pump();
    const win32::RegKey entry = OpenRegKey(HKEY_LOCAL_MACHINE, std::wstring(kDisabledEntriesKey) + key, KEY_READ);
    // Only an "hkey" value of exactly "HKLM" makes the row machine-wide; any other value, or none,
    // shows the current user's name.
    const bool machine = RegReadStrFromKey(entry.get(), L"hkey") == L"HKLM";
    list.Add({machine ? texts.allUsers : texts.userName, RegReadStrFromKey(entry.get(), L"item"),
              RegReadStrFromKey(entry.get(), L"command"), kDisabledEntriesKey, key});
  }
}

}  // namespace

StartupFolders InitStartupFolders() {
  return {RegistryFolder(HKEY_CURRENT_USER, kShellFoldersKey, L"Startup"),
          RegistryFolder(HKEY_LOCAL_MACHINE, kShellFoldersKey, L"Common Startup")};
}

std::wstring GetCurrentUser() {
  // The buffer holds one more character than the size passed and starts zeroed, so the name is
  // always terminated; a failed call gives an empty name.
  wchar_t buffer[limits::kUserNameChars + 1] = {};
  DWORD size = limits::kUserNameChars;
  if (!GetUserNameW(buffer, &size)) return std::wstring();
  std::wstring name(buffer);
  // Cut at the first character whose code is below 31: L"ab\x01c" gives L"ab".
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] < 31) return name.substr(0, i);
  }
  return name;
}

void ReadStartupSources(StartupList& list, const SourceTexts& texts, const StartupFolders& folders,
                        int windowsMajorVersion, const std::function<void()>& pump) {
  // Cleared first so a new read replaces the rows; the call order below fixes the rows' order.
  list.Clear();
  ReadRunKey(list, HKEY_CURRENT_USER, kRunKey, kTagUserRun, texts.userName, pump);
  ReadRunKey(list, HKEY_CURRENT_USER, kRunOnceKey, kTagUserRunOnce, texts.userName, pump);
  ReadRunKey(list, HKEY_LOCAL_MACHINE, kRunKey, kTagMachineRun, texts.allUsers, pump);
  ReadRunKey(list, HKEY_LOCAL_MACHINE, kRunOnceKey, kTagMachineRunOnce, texts.allUsers, pump);
  ReadStartupFolder(list, folders.user, texts.userName, pump);
  ReadStartupFolder(list, folders.common, texts.allUsers, pump);
  // Only a major version of exactly 6 reads the disabled entries; 5 or 10 skips them.
  if (windowsMajorVersion == 6) ReadDisabledEntries(list, texts, pump);
}

ShortcutReader::ShortcutReader() {
  // SUCCEEDED also covers S_FALSE (COM already started on this thread), which still needs a
  // matching CoUninitialize; a failed call is not balanced, though an apartment already on the
  // thread may still let the object be created.
  comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link_)))) {
    // With no link object every later Target call returns empty.
    link_ = nullptr;
    return;
  }
  // IPersistFile loads the .lnk file; IShellLinkW then reads its path from the same object.
  if (FAILED(link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file_)))) file_ = nullptr;
}

ShortcutReader::~ShortcutReader() {
  // Both interfaces are released before CoUninitialize, which must come last.
  if (file_) file_->Release();
  if (link_) link_->Release();
  if (comStarted_) CoUninitialize();
}

std::wstring ShortcutReader::Target(const std::wstring& path) {
  // The one link object is reloaded for each path, so shortcuts read one after another share it.
  if (!link_ || !file_ || FAILED(file_->Load(path.c_str(), STGM_READ))) return std::wstring();
  wchar_t buffer[MAX_PATH + 1] = {};
  // GetPath is given MAX_PATH characters, one fewer than the buffer, so the final NUL survives;
  // the raw path keeps environment variables unexpanded.
  if (FAILED(link_->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH))) return std::wstring();
  return std::wstring(buffer);
}

FileProbe SystemFileProbe(const ProgramFolders& folders) {
  FileProbe probe;
  probe.folders = FolderSetOf(folders);
  probe.upperCase = UpperCaseSystem;
  probe.fileExists = [](const std::wstring& path) { return FileExists(path); };
  // Drive L'D' gives the root "D:\\"; only DRIVE_FIXED counts as fixed.
  probe.isFixedDrive = [](wchar_t drive) {
    const wchar_t root[] = {drive, L':', L'\\', L'\0'};
    return GetDriveTypeW(root) == DRIVE_FIXED;
  };
  return probe;
}

}  // namespace tuvora::startup
