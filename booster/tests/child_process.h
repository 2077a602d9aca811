// A real child process for the booster's tests: started with a priority class,
// ended and closed by the owner.
#pragma once

#include <windows.h>

#include <string>

namespace tuvora::booster::testing {

// The folder of the running test program (the build's bin folder).
inline std::wstring TestBinDir() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir = path;
  return dir.substr(0, dir.find_last_of(L"\\/"));
}

class ChildProcess {
 public:
  // priorityClass 0 leaves the class the system gives it.
  ChildProcess(const std::wstring& exe, DWORD priorityClass) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring command = L"\"" + exe + L"\"";
    if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &info_)) {
      CloseHandle(info_.hThread);
      // Set after the start: Wine ignores a class among the creation flags.
      if (priorityClass != 0) SetPriorityClass(info_.hProcess, priorityClass);
    } else {
      info_ = {};
    }
  }
  ~ChildProcess() {
    if (!info_.hProcess) return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, 5000);
    CloseHandle(info_.hProcess);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return info_.hProcess != nullptr; }
  HANDLE process() const { return info_.hProcess; }
  DWORD id() const { return info_.dwProcessId; }
  DWORD priorityClass() const { return GetPriorityClass(info_.hProcess); }
  bool ended(DWORD waitMs) const { return WaitForSingleObject(info_.hProcess, waitMs) == WAIT_OBJECT_0; }

 private:
  PROCESS_INFORMATION info_{};
};

}  // namespace tuvora::booster::testing
