// Measures how long a program takes from process start to its first painted
// window: CreateProcess until WaitForInputIdle returns, which happens once the
// program's message loop has run dry for the first time, i.e. after the main
// window's creation and first WM_PAINT. Runs Tuvora.exe and a bare window
// program alternately from a fresh working directory and prints the medians
// and their ratio. Each program is closed through its window before the next run.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring ExeDir() {
  wchar_t buffer[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring path = buffer;
  return path.substr(0, path.rfind(L'\\') + 1);
}

struct TopWindow {
  DWORD pid;
  HWND found;
};

HWND VisibleWindowOf(DWORD pid) {
  TopWindow search{pid, nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<TopWindow*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == s->pid && IsWindowVisible(w)) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Milliseconds from start to first idle, or a negative value when it failed.
double OneRun(const std::wstring& exe, const std::wstring& dir) {
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  std::wstring command = L"\"" + exe + L"\"";
  const auto start = std::chrono::steady_clock::now();
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) {
    return -1;
  }
  const DWORD idle = WaitForInputIdle(pi.hProcess, 60000);
  const auto end = std::chrono::steady_clock::now();
  double ms = std::chrono::duration<double, std::milli>(end - start).count();
  HWND window = nullptr;
  for (int i = 0; i < 100 && !window; ++i) {
    window = VisibleWindowOf(pi.dwProcessId);
    if (!window) Sleep(50);
  }
  if (idle != 0 || !window) ms = -1;
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int runs = argc > 1 ? std::max(1, _wtoi(argv[1])) : 9;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring dir = std::wstring(temp) + L"tuvora-first-paint\\";
  CreateDirectoryW(dir.c_str(), nullptr);
  const std::wstring tuvora = ExeDir() + L"Tuvora.exe";
  const std::wstring peer = ExeDir() + L"bench_bare_window.exe";

  std::vector<double> mine, theirs;
  OneRun(tuvora, dir);  // warm the file cache and the prefix once
  for (int i = 0; i < runs; ++i) {
    const double a = OneRun(tuvora, dir);
    const double b = OneRun(peer, dir);
    if (a < 0 || b < 0) {
      std::printf("run %d failed\n", i + 1);
      return 1;
    }
    mine.push_back(a);
    theirs.push_back(b);
  }
  const double m = Median(mine), p = Median(theirs);
  std::printf("start to first paint, median of %d runs:\n", runs);
  std::printf("  Tuvora.exe              %8.1f ms\n", m);
  std::printf("  bare window (peer)      %8.1f ms\n", p);
  std::printf("  ratio Tuvora / peer     %8.2f\n", p > 0 ? m / p : 0.0);
  return 0;
}
