#include "common/win32/registry/regedit.h"

#include "common/limits.h"
#include "common/win32/files/file_removal.h"

namespace tuvora {

namespace {

// The stand-in a test put in place: its program (empty: none) and import bound.
struct {
  std::wstring program;
  DWORD importWaitMs = limits::kRegImportWaitMs;
} standIn;

// Waits for the handle (none: only the time) for at most ms, calling pump
// each time new window messages arrive. True when the handle was signalled.
bool WaitFor(HANDLE handle, DWORD ms, const std::function<void()>& pump) {
  if (!pump) {
    if (handle) return WaitForSingleObject(handle, ms) == WAIT_OBJECT_0;
    Sleep(ms);
    return false;
  }
  const DWORD count = handle ? 1 : 0;
  const ULONGLONG start = GetTickCount64();
  while (true) {
    DWORD left = INFINITE;
    if (ms != INFINITE) {
      const ULONGLONG spent = GetTickCount64() - start;
      if (spent >= ms) return false;
      left = static_cast<DWORD>(ms - spent);
    }
    const DWORD woke = MsgWaitForMultipleObjects(count, handle ? &handle : nullptr, FALSE, left, QS_ALLINPUT);
    if (handle && woke == WAIT_OBJECT_0) return true;
    if (woke == WAIT_OBJECT_0 + count) {
      pump();
    } else if (woke != WAIT_TIMEOUT) {
      return false;  // the wait itself failed
    }
  }
}

}  // namespace

void WaitPumping(DWORD ms, const std::function<void()>& pump) { WaitFor(nullptr, ms, pump); }

bool RunRegedit(const std::wstring& windowsDir, const std::wstring& commandLine, DWORD waitMs,
                const std::function<void()>& pump) {
  if (standIn.program.empty() && windowsDir.empty()) return false;
  const std::wstring application = standIn.program.empty() ? windowsDir + L"regedit.exe" : standIn.program;
  std::wstring writable = commandLine;  // CreateProcessW may write into it
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(application.c_str(), writable.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | HIGH_PRIORITY_CLASS, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  win32::KernelHandle(process.hThread).reset();
  const win32::KernelHandle editor(process.hProcess);  // closed even when pump throws
  const bool ended = WaitFor(editor.get(), waitMs, pump);
  if (!ended && TerminateProcess(editor.get(), ERROR_TIMEOUT)) {
    WaitForSingleObject(editor.get(), limits::kRegeditEndWaitMs);
  }
  return ended;
}

bool ImportRegFile(const std::wstring& windowsDir, const std::wstring& file, const std::function<void()>& pump) {
  return RunRegedit(windowsDir, L" /s \"" + file + L"\"", RegImportWaitMs(), pump);
}

DWORD RegImportWaitMs() { return standIn.importWaitMs; }

RegeditStandIn::RegeditStandIn(std::wstring program, DWORD importWaitMs) {
  standIn.program = std::move(program);
  standIn.importWaitMs = importWaitMs;
}

RegeditStandIn::~RegeditStandIn() {
  standIn.program.clear();
  standIn.importWaitMs = limits::kRegImportWaitMs;
}

bool ExportRegKey(const std::wstring& windowsDir, RegRoot root, const std::wstring& keyPath,
                  const std::wstring& file) {
  if (!IsSafeRegKeyPath(keyPath) || file.find(L'"') != std::wstring::npos) return false;
  const std::wstring path = RegFileKeyPath(keyPath);
  if (path.empty()) return false;
  // An old file that will not go would be read as this export.
  if (DeleteFoundFile(file) == FileRemoval::Kept) return false;
  std::wstring key(RegRootName(root));
  key += path;
  const bool ended = RunRegedit(windowsDir, L"/s /e \"" + file + L"\" \"" + key + L"\"");
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (!ended) {
    // A late editor may still be writing: never read a half file.
    DeleteFoundFile(file);
    return false;
  }
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

RegFileLock::RegFileLock(DWORD waitMs) {
  mutex_.reset(CreateMutexW(nullptr, FALSE, kRegFileMutexName));
  if (!mutex_) return;
  const DWORD wait = WaitForSingleObject(mutex_.get(), waitMs);
  // An abandoned mutex is ours now: the other program ended mid-way.
  held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

RegFileLock::~RegFileLock() {
  if (held_) ReleaseMutex(mutex_.get());
}

}  // namespace tuvora
