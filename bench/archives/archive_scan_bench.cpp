// Archive scan benchmark, run under Wine by bench/archives/run.sh: loads Zarnkit4.dll from a
// folder with its readers, loads a base list, scans every file of a corpus folder with
// archive scanning on, and prints the members offered to the notifier, the members and member
// bytes it went through, and the rates; then one line "found=NAME" for each object with a
// verdict (for the check against the peer).
//   zarn_archive_scan_bench ENGINE_FOLDER BASE_LIST CORPUS_FOLDER TEMP_FOLDER [decline]
// ("decline": every member is declined, which times the walks alone)
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/common/bench_clock.h"
#include "bench/engine/bench_engine.h"
#include "engine/api/counted.h"
#include "engine/api/win_text.h"
#include "engine/api/zarnkit.h"

namespace {

using namespace zarnkit;

class CountingNotifier final : public Counted<IZarnNotifier> {
 public:
  Bool8 STDMETHODCALLTYPE Terminated() override { return kFalse; }
  Bool8 STDMETHODCALLTYPE BeforeScan(IFileInfo*) override { return kTrue; }
  void STDMETHODCALLTYPE ContainerOpened(IFileInfo*) override { ++containers; }
  Bool8 STDMETHODCALLTYPE BeforeExtract(IFileInfo*) override {
    ++offered;
    return extract ? kTrue : kFalse;
  }
  void STDMETHODCALLTYPE AfterExtract(IFileInfo* member) override {
    ++members;
    if (member->GetStatus() == 0) bytes += static_cast<double>(member->GetSize());
  }
  void STDMETHODCALLTYPE AfterScan(IFileInfo* object) override {
    if (!status::IsVerdict(object->GetStatus())) return;
    ++verdicts;
    found.push_back(object->GetName());
  }
  void STDMETHODCALLTYPE AfterDisinfect(IFileInfo*) override {}
  bool extract = true;
  int containers = 0, offered = 0, members = 0, verdicts = 0;
  double bytes = 0;
  std::vector<std::string> found;
};

// User and kernel time of this process so far (the wineserver's own time is the script's).
double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {
    return static_cast<double>(static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: zarn_archive_scan_bench ENGINE_FOLDER BASE_LIST CORPUS_FOLDER TEMP_FOLDER\n");
    return 2;
  }
  const bench::LoadedEngine loaded_engine(argv[1]);
  IZarnkit* engine = loaded_engine.get();
  if (!engine) return 1;
  {
    const Ref<IZarnSettings> settings = loaded_engine.Settings();
    settings->SetScanArchives(kTrue);
    settings->SetTempFolder((WideToAnsi(argv[4]) + "\\").c_str());
    const int32_t bases = engine->LoadBaseList(WideToAnsi(argv[2]).c_str());
    const std::vector<std::string> files = bench::CorpusFiles(argv[3]);
    auto notifier = MakeCounted<CountingNotifier>();
    notifier->extract = argc == 5;
    const double cpu_before = ProcessCpuSeconds();
    const double seconds = tuvora::bench::Seconds([&] {
      for (const auto& file : files) engine->ScanFile(file.c_str(), notifier.Get());
    });
    const double cpu = ProcessCpuSeconds() - cpu_before;
    std::printf("bases=%d files=%zu containers=%d offered=%d members=%d member_mb=%.2f verdicts=%d scan_s=%.3f "
                "cpu_s=%.3f members_per_s=%.1f mb_per_s=%.2f\n",
                bases, files.size(), notifier->containers, notifier->offered, notifier->members, notifier->bytes / 1e6,
                notifier->verdicts, seconds, cpu, notifier->members / seconds, notifier->bytes / 1e6 / seconds);
    for (const auto& name : notifier->found) std::printf("found=%s\n", name.c_str());
  }
  return 0;
}
