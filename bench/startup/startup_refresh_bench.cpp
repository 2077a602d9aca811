// Refresh of the startup list with 20, 200 and 1,000 rows in the current
// user's Run key (a third each of system commands, existing files and
// missing files), without an engine and with the engine beside the bench
// bound and its shipped base loaded (every existing file scanned), and the
// longest gap between two message pumps of the bound refresh, which is how
// long the window stops answering. The peer is the bare registry read of
// the same values (names, then each value's data): the ratios show what
// reading, judging, scanning and showing add to it.
//
// Writes values named "TvTBench ..." into the prefix's HKCU Run key and
// removes them again; run it only in the test prefix.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/common/bench_clock.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "pages/startup/logic/detail_list.h"
#include "pages/startup/logic/startup_list.h"
#include "pages/startup/win32/startup_page.h"

namespace {

using namespace tuvora;
using namespace tuvora::startup;
using Clock = std::chrono::steady_clock;

class TimingHost : public StartupPageHost {
 public:
  std::wstring Text(std::wstring_view, std::wstring_view, std::wstring_view englishDefault) override {
    return std::wstring(englishDefault);
  }
  bool Confirm(const std::wstring&) override { return false; }
  void Inform(const std::wstring&) override {}
  void OpenWithShell(const std::wstring&) override {}
  void PumpMessages() override {
    const Clock::time_point now = Clock::now();
    longestGap = std::max(longestGap, std::chrono::duration<double>(now - last).count());
    last = now;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  void ShowRows(const StartupList&) override {}
  void ShowMark(size_t, StartupMark) override {}
  void ShowDetailWizard() override {}
  void ShowBusyCursor(bool) override {}

  void Start() {
    longestGap = 0;
    last = Clock::now();
  }
  double longestGap = 0;
  Clock::time_point last;
};

void SetRun(const std::wstring& name, const std::wstring& data) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, RegApiPath(startup::kRunKey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

void RemoveBenchValues() {
  std::vector<std::wstring> names;
  RegGetValueNames(HKEY_CURRENT_USER, startup::kRunKey, names);
  for (const std::wstring& name : names) {
    if (name.rfind(L"TvTBench", 0) == 0) RegDeleteValue(HKEY_CURRENT_USER, startup::kRunKey, name);
  }
}

}  // namespace

int main() {
  const ProgramFolders folders = InitPaths();
  constexpr int kWindowsMajorVersion = 6;
  const std::wstring existing = folders.winDir + L"regedit.exe";
  TimingHost host;
  DetailList details;
  RegUndoJournal journal;
  StartupRemoval removal(journal, folders);
  // Unbound: an engine folder without the library. Bound: the engine beside the bench, with
  // the shipped base list and base the build puts in default-base.
  StartupPage unbound(host, details, removal, folders, kWindowsMajorVersion);
  unbound.SetEngineFolder(ExecutableFolder() + L"no-engine\\");
  unbound.Create();
  ProgramFolders withBases = folders;
  withBases.appDir = ExecutableFolder() + L"default-base\\";
  StartupPage bound(host, details, removal, withBases, kWindowsMajorVersion);
  bound.Create();
  if (bound.engine().ZarnkitApi() == nullptr) {
    std::fprintf(stderr, "Zarnkit4.dll beside the bench did not bind\n");
    return 1;
  }
  std::printf("rows   bare read ms   refresh ms   ratio   bound refresh ms   ratio   longest pump gap ms\n");
  for (int rows : {20, 200, 1000}) {
    RemoveBenchValues();
    for (int i = 0; i < rows; ++i) {
      const std::wstring name = L"TvTBench " + std::to_wstring(i);
      const int kind = i % 3;
      SetRun(name, kind == 0   ? L"rundll32.exe shell32.dll,Entry" + std::to_wstring(i)
                   : kind == 1 ? L"\"" + existing + L"\" /s"
                               : L"C:\\Missing\\gone" + std::to_wstring(i) + L".exe");
    }
    // The best of three runs of each, after one refresh of each page to warm up: the machine is
    // shared, and the first refresh pays for loading what every later one finds ready.
    unbound.Refresh();
    bound.Refresh();
    double bare = 1e9, refresh = 1e9, boundRefresh = 1e9, longestGap = 0;
    for (int run = 0; run < 3; ++run) {
      bare = std::min(bare, bench::Seconds([] {
        std::vector<std::wstring> names;
        RegGetValueNames(HKEY_CURRENT_USER, startup::kRunKey, names);
        for (const std::wstring& name : names) RegReadStr(HKEY_CURRENT_USER, startup::kRunKey, name);
      }));
      refresh = std::min(refresh, bench::Seconds([&] { unbound.Refresh(); }));
      host.Start();
      boundRefresh = std::min(boundRefresh, bench::Seconds([&] { bound.Refresh(); }));
      longestGap = std::max(longestGap, host.longestGap);
    }
    std::printf("%4d   %12.2f   %10.2f   %5.1f   %16.2f   %5.1f   %19.3f\n", rows, bare * 1000, refresh * 1000,
                refresh / bare, boundRefresh * 1000, boundRefresh / bare, longestGap * 1000);
  }
  RemoveBenchValues();
  return 0;
}
