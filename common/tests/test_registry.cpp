/*
 * Builds the registry and file fixtures that the Windows tests share. ScratchKey and ScratchFolder
 * clear their spot when made and delete it again when destroyed. FileLink makes a link natively,
 * or under Wine through a Unix shell that signals its end with a marker file. StringValueOverride
 * and ValuesKept save registry values and put back their exact type and bytes when destroyed. The
 * remaining functions are small probes for regedit exports, the hanging editor's mutex, the
 * RegFileLock and the undo files.
 */
#include "common/tests/test_registry.h"

#include <gtest/gtest.h>

#include "common/limits.h"
#include "common/win32/files/text_file.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "common/win32/registry/regedit.h"

namespace tuvora::test {

// The name is joined without a separator, so "ReadStr" gives \Software\TuvoraTest\CommonReadStr. A
// tree left by an earlier run that did not finish is deleted first.
ScratchKey::ScratchKey(const std::wstring& name) : path_(L"\\Software\\TuvoraTest\\Common" + name) {
  RegDeleteTreeW(HKEY_CURRENT_USER, RegApiPath(path_).c_str());
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, RegApiPath(path_).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The handle is closed at once; each Set opens the key again.
  if (key) RegCloseKey(key);
}

ScratchKey::~ScratchKey() { RegDeleteTreeW(HKEY_CURRENT_USER, RegApiPath(path_).c_str()); }

void ScratchKey::Set(const std::wstring& sub, const std::wstring& name, DWORD type, const void* data,
                     size_t size) const {
  HKEY key = nullptr;
  // RegCreateKeyExW creates any missing keys on the way, so a sub path such as \Locked\Child needs
  // no separate Key call. The sub path is empty or starts with a backslash.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, RegApiPath(path_ + sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(
      RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size)),
      ERROR_SUCCESS);
  RegCloseKey(key);
}

void ScratchKey::SetString(const std::wstring& sub, const std::wstring& name, const std::wstring& text,
                           DWORD type) const {
  // The size counts the closing NUL. For "x" it is (1 + 1) × 2 = 4 bytes, the x, 0, 0, 0 that the
  // contract expects.
  Set(sub, name, type, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

void ScratchKey::SetDword(const std::wstring& sub, const std::wstring& name, DWORD value) const {
  Set(sub, name, REG_DWORD, &value, sizeof value);
}

ScratchFolder::ScratchFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  // The folder name TuvoraTest-<name>-<process id> has no final backslash, so callers add their
  // own.
  path_ = std::wstring(temp) + L"TuvoraTest-" + name + L"-" + std::to_wstring(GetCurrentProcessId());
  DeleteTree(path_);
  EXPECT_TRUE(CreateDirectoryW(path_.c_str(), nullptr));
}

ScratchFolder::~ScratchFolder() { DeleteTree(path_); }

// Deletes depth first and ignores every failure. Files are set to normal attributes first, so
// read-only ones can go. A missing folder only makes each call fail.
void DeleteTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteTree(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

namespace {

// Only Wine's ntdll exports wine_get_version, so its presence tells that the process runs under
// Wine.
bool RunsUnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Wine's own mapping between its drives and Unix paths (kernel32 exports).
std::string UnixPathOf(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  const auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  // Windows has no such export, and the result is then empty. Wine allocates the returned name on
  // the process heap, which is why HeapFree is used to free it.
  if (!toUnix) return std::string();
  char* unixPath = toUnix(path.c_str());
  if (!unixPath) return std::string();
  std::string text = unixPath;
  HeapFree(GetProcessHeap(), 0, unixPath);
  return text;
}

std::wstring DosPathOf(const char* unixPath) {
  using ToDos = wchar_t*(CDECL*)(const char*);
  const auto toDos = reinterpret_cast<ToDos>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (!toDos) return std::wstring();
  wchar_t* dosPath = toDos(unixPath);
  if (!dosPath) return std::wstring();
  std::wstring text = dosPath;
  HeapFree(GetProcessHeap(), 0, dosPath);
  return text;
}

// Runs a Unix shell command and waits (bounded) for it to end: Wine gives no
// handle to a Unix process, so the command ends by making a marker file.
bool RunUnixShell(const std::string& command) {
  // The serial keeps each call's marker distinct within this process, and the process id keeps it
  // distinct from other test processes.
  static int serial = 0;
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring marker = std::wstring(temp) + L"TuvoraTestShell-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(++serial) + L".done";
  const std::string markerUnix = UnixPathOf(temp);
  const std::wstring shell = DosPathOf("/bin/sh");
  if (markerUnix.empty() || shell.empty()) return false;
  const std::string markerName(marker.begin() + static_cast<std::ptrdiff_t>(wcslen(temp)), marker.end());
  // For ln -s 'a' 'b' the line reads /bin/sh -c "ln -s 'a' 'b' ; : > '<unix
  // temp>/TuvoraTestShell-<pid>-<n>.done'". The semicolon writes the marker even when the command
  // fails, so the marker reports that the command ended, not that it succeeded.
  const std::string line = "/bin/sh -c \"" + command + " ; : > '" + markerUnix + "/" + markerName + "'\"";
  std::wstring commandLine(line.begin(), line.end());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(shell.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  // Nothing in process is ours to close: Wine 8 gives a Unix program no
  // handles and leaves hThread as its own stack held it, which can be a live
  // handle of this program (once its folder of named objects, after which no
  // named mutex could be made).
  for (int waited = 0; waited < 1000 && GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES; ++waited) {
    Sleep(10);
  }
  return DeleteFileW(marker.c_str()) != FALSE;
}

// The Unix path of a file that may not exist yet: its folder's, then its name.
std::string UnixPathOfNew(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return std::string();
  const std::string folder = UnixPathOf(path.substr(0, slash));
  const std::wstring name = path.substr(slash + 1);
  // Quote characters in the name are refused because the path is placed inside single quotes in a
  // shell line.
  if (folder.empty() || name.find_first_of(L"'\"") != std::wstring::npos) return std::string();
  return folder + "/" + std::string(name.begin(), name.end());
}

}  // namespace

FileLink::FileLink(const std::wstring& link, const std::wstring& target, bool folder, bool swap)
    : link_(link), folder_(folder) {
  if (!RunsUnderWine()) {
    // With swap, an existing file is first moved to <link>.swapped. If that move fails, no link is
    // made.
    if (swap && !MoveFileExW(link.c_str(), (link + L".swapped").c_str(), MOVEFILE_REPLACE_EXISTING)) return;
    const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | 2 /* unprivileged */;
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), flags)) return;
    const DWORD attributes = GetFileAttributesW(link.c_str());
    // made_ is set only when the new entry really is a reparse point.
    made_ = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    return;
  }
  unix_ = true;
  const std::string linkUnix = UnixPathOfNew(link);
  const std::string targetUnix = UnixPathOf(target);
  // A target path with a single quote would break the shell quoting, so no link is made.
  if (linkUnix.empty() || targetUnix.empty() || targetUnix.find('\'') != std::string::npos) return;
  // With swap, ln -sfn replaces an existing entry at the link path. Success also needs Windows to
  // see the link afterwards.
  made_ = RunUnixShell(std::string(swap ? "ln -sfn '" : "ln -s '") + targetUnix + "' '" + linkUnix + "'") &&
          GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

FileLink::~FileLink() {
  if (!unix_) {
    // A folder link is removed with RemoveDirectoryW, a file link with DeleteFileW, and only one
    // this object made.
    if (made_ && folder_) RemoveDirectoryW(link_.c_str());
    if (made_ && !folder_) DeleteFileW(link_.c_str());  // on Windows the link itself goes
    return;
  }
  const std::string linkUnix = UnixPathOfNew(link_);
  // Under Wine, rm -f runs whether or not the link was made; rm -f is silent when nothing is
  // there.
  if (!linkUnix.empty()) RunUnixShell("rm -f '" + linkUnix + "'");
}

void RemoveLink(const std::wstring& path) {
  if (!RunsUnderWine()) {
    DeleteFileW(path.c_str());  // on Windows the link itself goes
    return;
  }
  const std::string unixPath = UnixPathOfNew(path);
  if (!unixPath.empty()) RunUnixShell("rm -f '" + unixPath + "'");
}

StringValueOverride::StringValueOverride(const std::wstring& keyPath, const std::wstring& name,
                                         const std::wstring& text)
    : keyPath_(keyPath), name_(name) {
  // The old value's type and bytes are saved, read up to 1 << 16 = 65536 bytes. The destructor
  // puts them back exactly, or deletes the value when there was none.
  if (const std::optional<RegRawValue> old = RegReadRaw(HKEY_CURRENT_USER, keyPath, name, 1 << 16)) {
    had_ = true;
    type_ = old->type;
    data_ = old->data;
  }
  EXPECT_TRUE(RegWriteStr(HKEY_CURRENT_USER, keyPath, name, text));
}

StringValueOverride::~StringValueOverride() {
  if (!had_) {
    RegDeleteValue(HKEY_CURRENT_USER, keyPath_, name_);
    return;
  }
  HKEY key = nullptr;
  // KEY_SET_VALUE is enough to put the value back. If the key no longer opens, nothing is
  // restored.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, RegApiPath(keyPath_).c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegSetValueExW(key, name_.c_str(), 0, type_, data_.data(), static_cast<DWORD>(data_.size()));
    RegCloseKey(key);
  }
}

std::string ExportBytes(const std::wstring& keyPath, const std::wstring& file) {
  // A failed export gives an empty string. Otherwise the file is read, up to kMaxRegFileBytes, and
  // then deleted.
  if (!ExportRegKey(SystemWindowsFolder(), RegRoot::CurrentUser, keyPath, file)) return std::string();
  std::string bytes = ReadFileBytes(file, limits::kMaxRegFileBytes).value_or(std::string());
  DeleteFileW(file.c_str());
  return bytes;
}

std::wstring HungRegeditPath() {
  wchar_t self[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  // The hanging editor executable is expected in the same folder as the test executable.
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"regedit_stand_in.exe";
}

bool HungRegeditRuns() {
  // The editor names its mutex after its parent's process id, which is this process, so only an
  // editor this process started is found.
  const std::wstring name = L"TuvoraTestHungRegedit-" + std::to_wstring(GetCurrentProcessId());
  HANDLE alive = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
  if (!alive) return false;
  CloseHandle(alive);
  return true;
}

bool AnotherThreadGetsRegFileLock() {
  // The lock is reentrant within one thread, so the probe takes it in a fresh thread with the
  // default wait. Exit code 1 means the lock was held.
  HANDLE other = CreateThread(
      nullptr, 0, [](void*) -> DWORD { return RegFileLock().held() ? 1 : 0; }, nullptr, 0, nullptr);
  if (!other) return false;
  WaitForSingleObject(other, INFINITE);
  DWORD held = 0;
  GetExitCodeThread(other, &held);
  CloseHandle(other);
  return held == 1;
}

std::wstring SystemWindowsFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  GetWindowsDirectoryW(buffer, MAX_PATH);
  return WithFinalBackslash(buffer);
}

// Uses the real Windows and system folders, each with a final backslash, together with the undo
// folder the caller chose.
ProgramFolders FoldersWithUndo(const std::wstring& undoDir) {
  ProgramFolders folders;
  folders.winDir = SystemWindowsFolder();
  wchar_t buffer[MAX_PATH + 1] = {};
  GetSystemDirectoryW(buffer, MAX_PATH);
  folders.sysDir = WithFinalBackslash(buffer);
  folders.undoDir = undoDir;
  return folders;
}

std::vector<std::wstring> UndoFilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  // Returns full paths of the files named "Undo *.reg", in the order that FindFirstFileW and
  // FindNextFileW give.
  HANDLE search = FindFirstFileW((folder + L"\\Undo *.reg").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do names.push_back(folder + L"\\" + entry.cFileName);
  while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

std::wstring UndoTextIn(const std::wstring& folder) {
  std::wstring text;
  for (const std::wstring& file : UndoFilesIn(folder)) {
    // Each file is read up to 1 << 20 bytes, and every line ends in \n. A file that cannot be read
    // adds nothing.
    for (const std::wstring& line : LoadTextLines(file, 1 << 20).value_or(std::vector<std::wstring>())) {
      text += line + L"\n";
    }
  }
  return text;
}

// Saves several values of one key, as StringValueOverride does, but writes nothing. The names are
// moved out of the vector it is given.
ValuesKept::ValuesKept(std::wstring keyPath, std::vector<std::wstring> names) : keyPath_(std::move(keyPath)) {
  for (std::wstring& name : names) {
    Saved saved;
    saved.name = std::move(name);
    if (const std::optional<RegRawValue> raw = RegReadRaw(HKEY_CURRENT_USER, keyPath_, saved.name, 1 << 16)) {
      saved.had = true;
      saved.type = raw->type;
      saved.data = raw->data;
    }
    saved_.push_back(std::move(saved));
  }
}

ValuesKept::~ValuesKept() {
  for (const Saved& saved : saved_) {
    if (!saved.had) {
      RegDeleteValue(HKEY_CURRENT_USER, keyPath_, saved.name);
      continue;
    }
    // CreateRegKey recreates the key if a test has deleted it, so the saved values come back even
    // then.
    const win32::RegKey key = CreateRegKey(HKEY_CURRENT_USER, keyPath_);
    if (key) {
      RegSetValueExW(key.get(), saved.name.c_str(), 0, saved.type, saved.data.data(),
                     static_cast<DWORD>(saved.data.size()));
    }
  }
}

}  // namespace tuvora::test
