// Benchmark of the unattended run on the registry benchmark's fixture (not a
// test): the registry page's own scan and fix first (the peer), then the
// fixture made again and the scheduler's whole run over the same prefix.
// Prints both times and their ratio, and the run's longest gap between two
// message pumps (what a Stop click waits for at most).
//
//   scheduler_bench.exe [files classes interfaces progids]
// Run it in a throwaway prefix: the run fixes and cleans what it finds there.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/common/bench_clock.h"
#include "bench/common/bench_files.h"
#include "bench/registry/registry_fixture.h"
#include "common/win32/folders.h"
#include "pages/registry/checks/check_session.h"
#include "scheduler/forms/schedule_window.h"
#include "scheduler/win/schedule_store.h"
#include "ui/core/application.h"

using namespace tuvora;

int wmain(int argc, wchar_t** argv) {
  const int files = argc > 1 ? _wtoi(argv[1]) : 250000;
  const int classes = argc > 2 ? _wtoi(argv[2]) : 20000;
  const int interfaces = argc > 3 ? _wtoi(argv[3]) : 20000;
  const int progIds = argc > 4 ? _wtoi(argv[4]) : 10000;
  InitPaths();
  // The tree lies under the program-files folder: both runs index it.
  const std::wstring tree = ProgramFilesDir + L"TuvoraBench";
  const std::wstring server = tree + L"\\d0\\f1.dll";
  std::printf("fixture: %d files, %d classes, %d interfaces, %d ProgIDs\n", files, classes, interfaces, progIds);
  bench::MakeFiles(tree, files);
  bench::MakeRegistry(classes, interfaces, progIds, server);

  ui::Application& application = ui::Application::Instance();
  application.Initialize();
  auto pump = [] { ui::Application::Instance().ProcessMessages(); };

  registry::CheckSession page(registry::CheckVariant::Page, pump);
  registry::FixOutcome pageOutcome;
  const double pageSeconds = bench::Seconds([&] {
    page.Begin(WinDir, UndoDir);
    if (page.IndexFolders() && page.RunChecks()) pageOutcome = page.Fix();
  });
  std::printf("registry page scan+fix      %8.3f s   %d found, %d fixed\n", pageSeconds, pageOutcome.found,
              pageOutcome.totalFixed());

  bench::RemoveRegistry(classes, interfaces, progIds);
  bench::MakeRegistry(classes, interfaces, progIds, server);
  schedule::ScheduleWindow* running = nullptr;
  uint64_t closeClock = 0;
  schedule::ScheduleWindow window({true, 0, 0}, {schedule::LocalNow, [&] {
                                     // Once the run is over, the close comes at the next tick.
                                     return running && running->finished() ? (closeClock += 10000) : 0;
                                   }});
  running = &window;
  window.Create();
  application.Run(window, /*show=*/false);
  const registry::FixOutcome& outcome = window.fixOutcome();
  std::printf("scheduler whole run         %8.3f s   %d found, %d fixed, %lld cleaned\n", window.runMs() / 1000.0,
              outcome.found, outcome.totalFixed(), static_cast<long long>(window.cleaned().total()));
  std::printf("ratio run / page scan+fix   %8.2f\n", pageSeconds > 0 ? window.runMs() / 1000.0 / pageSeconds : 0.0);
  std::printf("longest gap between pumps   %8.1f ms\n", window.longestPumpGapMs());

  bench::RemoveRegistry(classes, interfaces, progIds);
  bench::DeleteFolderTree(tree);
  return 0;
}
