// Benchmark of the unattended run on the registry benchmark's fixture (not a
// test), one step per process so that bench/scheduler/run.sh can give the
// registry page's scan and fix (the peer) and the scheduler's whole run each a
// fresh copy of the same prefix snapshot, in alternating order:
//
//   scheduler_bench.exe make [files classes interfaces progids]
//       makes the fixture: files under the program-files folder and COM
//       classes, interfaces and ProgIDs naming them (some missing)
//   scheduler_bench.exe page
//       the registry page's scan and fix; prints "page_s=... found=... fixed=..."
//   scheduler_bench.exe run
//       the scheduler's whole run; prints "run_s=... found=... fixed=...
//       cleaned=... longest_gap_ms=..." (the gap: what a Stop click waits for
//       at most)
//
// Run it only in a throwaway prefix: the runs fix and clean what they find.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/common/bench_clock.h"
#include "bench/registry/registry_fixture.h"
#include "common/win32/program/folders.h"
#include "pages/registry/checks/check_session.h"
#include "scheduler/forms/schedule_window.h"
#include "scheduler/win/schedule_store.h"
#include "ui/core/application.h"

using namespace tuvora;

namespace {

int Make(const ProgramFolders& folders, int argc, wchar_t** argv) {
  const int files = argc > 2 ? _wtoi(argv[2]) : 250000;
  const int classes = argc > 3 ? _wtoi(argv[3]) : 20000;
  const int interfaces = argc > 4 ? _wtoi(argv[4]) : 20000;
  const int progIds = argc > 5 ? _wtoi(argv[5]) : 10000;
  // The tree lies under the program-files folder: both runs index it.
  const std::wstring tree = folders.programFilesDir + L"TuvoraBench";
  std::printf("fixture: %d files, %d classes, %d interfaces, %d ProgIDs\n", files, classes, interfaces, progIds);
  bench::MakeFiles(tree, files);
  bench::MakeRegistry(classes, interfaces, progIds, tree + L"\\d0\\f1.dll");
  return 0;
}

int Page(const ProgramFolders& folders) {
  RegUndoJournal journal;
  registry::CheckSession page(registry::CheckVariant::Page, journal,
                              [] { ui::Application::Instance().ProcessMessages(); });
  registry::FixOutcome outcome;
  const double seconds = bench::Seconds([&] {
    page.Begin(folders);
    if (page.IndexFolders() && page.RunChecks()) outcome = page.Fix();
  });
  std::printf("page_s=%.3f found=%d fixed=%d\n", seconds, outcome.found, outcome.totalFixed());
  return 0;
}

int Run() {
  schedule::ScheduleWindow* running = nullptr;
  uint64_t closeClock = 0;
  schedule::ScheduleWindow window({true, 0, 0}, {schedule::LocalNow, [&] {
                                     // Once the run is over, the close comes at the next tick.
                                     return running && running->finished() ? (closeClock += 10000) : 0;
                                   }});
  running = &window;
  window.Create();
  ui::Application::Instance().Run(window, /*show=*/false);
  const registry::FixOutcome& outcome = window.fixOutcome();
  std::printf("run_s=%.3f found=%d fixed=%d cleaned=%lld longest_gap_ms=%.1f\n", window.runMs() / 1000.0,
              outcome.found, outcome.totalFixed(), static_cast<long long>(window.cleaned().total()),
              window.longestPumpGapMs());
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring step = argc > 1 ? argv[1] : L"";
  const ProgramFolders folders = InitPaths();
  ui::Application::Instance().Initialize();
  if (step == L"make") return Make(folders, argc, argv);
  if (step == L"page") return Page(folders);
  if (step == L"run") return Run();
  std::fprintf(stderr, "usage: scheduler_bench.exe make [files classes interfaces progids] | page | run\n");
  return 2;
}
