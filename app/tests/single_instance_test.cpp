/*
 * Starts the built program twice from the same working directory and checks that the second copy
 * exits at once with code 0 while the first keeps running. Process wraps CreateProcessW and owns
 * the two returned handles. MainWindowOf polls the window list until the first copy shows its main
 * window, so the second copy starts only after the first is up.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "common/tests/test_paths.h"
#include "common/win32/owned_handle.h"

namespace tuvora::app {
namespace {

class Process {
 public:
  // Starts the program with its working directory (its AppDir) in dir.
  Process(const std::wstring& exe, const std::wstring& dir) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    // The program path is quoted as the command line so spaces in the build folder do not split
    // it; CreateProcessW may write into the command buffer, hence data() of a non-const string.
    std::wstring command = L"\"" + exe + L"\"";
    started_ = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si,
                              &info_) != 0;
    if (started_) {
      process_.reset(info_.hProcess);
      thread_.reset(info_.hThread);
    }
  }
  // A program left running is ended; the owners close its handles after.
  ~Process() {
    // Only a process still running, where a zero wait times out, is terminated.
    if (started_ && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 1);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return started_; }
  // Waits at most the watchdog for the end; answers whether it ended.
  bool Ended(DWORD watchdogMs) const { return WaitForSingleObject(info_.hProcess, watchdogMs) == WAIT_OBJECT_0; }
  DWORD ExitCode() const {
    // STILL_ACTIVE is also the answer when GetExitCodeProcess fails.
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }
  DWORD id() const { return info_.dwProcessId; }

 private:
  PROCESS_INFORMATION info_{};
  win32::KernelHandle process_;
  win32::KernelHandle thread_;
  bool started_ = false;
};

// The top-level window titled "Tuvora" of that process, waiting for it up to a watchdog.
HWND MainWindowOf(DWORD processId) {
  struct Search {
    DWORD pid;
    HWND found;
  };
  // Up to 300 tries 100 ms apart, about 30 seconds, because the window appears some time after the
  // process starts.
  for (int i = 0; i < 300; ++i) {
    Search s{processId, nullptr};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          auto* search = reinterpret_cast<Search*>(p);
          DWORD pid = 0;
          GetWindowThreadProcessId(w, &pid);
          wchar_t title[64] = {};
          GetWindowTextW(w, title, 64);
          if (pid == search->pid && std::wstring(title) == L"Tuvora") {
            search->found = w;
            // Returning FALSE stops EnumWindows at the first match.
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
    Sleep(100);
  }
  return nullptr;
}

TEST(SingleInstance, ASecondProgramExitsAtOnceWhileTheFirstRuns) {
  const std::wstring exe = test::ExeDir() + L"Tuvora.exe";
  const std::wstring dir = test::ScratchDir(L"instances");
  Process first(exe, dir);
  ASSERT_TRUE(first.started());
  HWND window = MainWindowOf(first.id());
  ASSERT_NE(window, nullptr) << "the first instance shows its main window";

  Process second(exe, dir);
  ASSERT_TRUE(second.started());
  ASSERT_TRUE(second.Ended(30000)) << "a second instance must not stay";
  EXPECT_EQ(second.ExitCode(), 0u);
  EXPECT_FALSE(first.Ended(0)) << "the first instance is untouched";

  // WM_CLOSE lets the first copy end by itself; the destructor terminates it only if it is still
  // running after the wait.
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(first.Ended(30000));
}

}  // namespace
}  // namespace tuvora::app
