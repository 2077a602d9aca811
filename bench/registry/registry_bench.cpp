// Benchmark of a registry scan on a generated fixture (not a test): a folder
// tree of many files and many COM classes, interfaces and ProgIDs. Prints the
// wall time of each phase against a bare peer doing the same enumeration
// without judging anything, the registry editor runs the findings cost, how
// long a Stop takes to end a check, and the memory the file index holds.
//
//   registry_bench.exe [files classes interfaces progids]
// Run it in a throwaway prefix: it writes its fixture under HKCR and removes it.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "bench/common/bench_clock.h"
#include "bench/common/bench_files.h"
#include "bench/registry/registry_fixture.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "pages/registry/checks/check_session.h"
#include "pages/registry/checks/checks.h"
#include "pages/registry/checks/system_files.h"

using namespace tuvora;
using namespace tuvora::registry;
using tuvora::bench::MakeFiles;
using tuvora::bench::MakeRegistry;
using tuvora::bench::RemoveRegistry;

namespace {

// The peers: the same walks with nothing judged or stored.
size_t BareFileWalk(const std::wstring& folder) {
  size_t count = 0;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      count += BareFileWalk(folder + name + L"\\");
    } else {
      ++count;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return count;
}

// Enumerates the sub-keys of HKCR\key and reads one default value below each.
size_t BareKeyWalk(const std::wstring& key, const std::wstring& sub) {
  std::vector<std::wstring> names;
  RegGetKeyNames(HKEY_CLASSES_ROOT, key, names);
  size_t read = 0;
  for (const std::wstring& name : names) read += !RegReadStr(HKEY_CLASSES_ROOT, key + name + sub, L"").empty();
  return read;
}

// The page's session, timing what its findings cost: each is journalled
// before it is scripted, a whole key by one registry editor run.
class TimedSession : public CheckSession {
 public:
  using CheckSession::CheckSession;
  void Report(Finding finding) override {
    reportSeconds += bench::Seconds([&] { CheckSession::Report(std::move(finding)); });
  }
  double reportSeconds = 0;
};

void PrintPhase(const char* phase, double ours, double peer) {
  std::printf("%-28s %8.3f s   peer %8.3f s   ratio %6.2f\n", phase, ours, peer, peer > 0 ? ours / peer : 0.0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int files = argc > 1 ? _wtoi(argv[1]) : 250000;
  const int classes = argc > 2 ? _wtoi(argv[2]) : 20000;
  const int interfaces = argc > 3 ? _wtoi(argv[3]) : 20000;
  const int progIds = argc > 4 ? _wtoi(argv[4]) : 10000;
  ProgramFolders folders = InitPaths();
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring tree = std::wstring(temp) + L"TuvoraBench";
  folders.undoDir = std::wstring(temp) + L"TuvoraBenchUndo";
  CreateDirectoryW(folders.undoDir.c_str(), nullptr);

  std::printf("fixture: %d files, %d classes, %d interfaces, %d ProgIDs\n", files, classes, interfaces, progIds);
  const double makeFiles = bench::Seconds([&] { MakeFiles(tree, files); });
  const double makeKeys = bench::Seconds([&] { MakeRegistry(classes, interfaces, progIds, tree + L"\\d0\\f1.dll"); });
  std::printf("fixture made in %.1f s (files) and %.1f s (keys)\n", makeFiles, makeKeys);

  PROCESS_MEMORY_COUNTERS before = {};
  GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);

  RegUndoJournal journal;
  TimedSession session(CheckVariant::Page, journal, [] {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  });
  session.Begin(folders);
  const double index = bench::Seconds([&] { session.IndexFolder(tree + L"\\"); });
  size_t bareFiles = 0;
  const double indexPeer = bench::Seconds([&] { bareFiles = BareFileWalk(tree + L"\\"); });
  PROCESS_MEMORY_COUNTERS after = {};
  GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
  PrintPhase("index (files)", index, indexPeer);
  std::printf("  %zu names indexed of %zu files; index holds about %.1f MiB; peak working set grew %.1f MiB\n",
              session.index().size(), bareFiles, session.index().ApproximateBytes() / 1048576.0,
              (after.PeakWorkingSetSize - before.PeakWorkingSetSize) / 1048576.0);

  struct Phase {
    const char* name;
    void (*check)(CheckContext&);
    const wchar_t* key;
    const wchar_t* sub;
  };
  const Phase phases[] = {
      {"CheckCOM1 (classes)", CheckCOM1, L"\\CLSID\\", L"\\InprocServer32"},
      {"CheckInterfaces", CheckInterfaces, L"\\Interface\\", L"\\ProxyStubClsid32"},
      {"CheckActiveX (ProgIDs)", CheckActiveX, L"\\", L"\\CLSID"},
  };
  int findingsBefore = 0;
  for (const Phase& phase : phases) {
    session.reportSeconds = 0;
    const double ours = bench::Seconds([&] { phase.check(session); });
    const double peer = bench::Seconds([&] { BareKeyWalk(phase.key, phase.sub); });
    PrintPhase(phase.name, ours, peer);
    const int findings = session.total() - findingsBefore;
    findingsBefore = session.total();
    std::printf("  %d findings, each journalled whole by one registry editor run: %.3f s of it; the walk alone"
                " %.3f s, ratio %.2f\n",
                findings, session.reportSeconds, ours - session.reportSeconds,
                peer > 0 ? (ours - session.reportSeconds) / peer : 0.0);
  }

  // Stop: the time from the cancel to the check's return, from inside the pump
  // as a Stop click would come.
  double worstStop = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    LARGE_INTEGER frequency, cancelledAt, endedAt;
    QueryPerformanceFrequency(&frequency);
    CheckSession* running = nullptr;
    int pumps = 0;
    RegUndoJournal stopJournal;
    CheckSession stop(CheckVariant::Page, stopJournal, [&] {
      if (++pumps == 3 + attempt * 7) {
        QueryPerformanceCounter(&cancelledAt);
        running->Cancel();
      }
    });
    running = &stop;
    stop.Begin(folders);
    // As the page runs its steps: a cancel test between two checks.
    stop.Run([](CheckContext& c) {
      CheckCOM1(c);
      if (c.KeepGoing()) CheckInterfaces(c);
    });
    QueryPerformanceCounter(&endedAt);
    const double ms = 1000.0 * (endedAt.QuadPart - cancelledAt.QuadPart) / frequency.QuadPart;
    if (ms > worstStop) worstStop = ms;
  }
  std::printf("stop latency (worst of 5): %.1f ms\n", worstStop);

  RemoveRegistry(classes, interfaces, progIds);
  bench::DeleteFolderTree(tree);
  bench::DeleteFolderTree(folders.undoDir);
  return 0;
}
