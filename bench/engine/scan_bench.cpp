// Scan benchmark, run under Wine by bench/engine/run.sh: loads Zarnkit4.dll
// from a folder, times LoadBase of one signed base and ScanFile of every
// file of a corpus folder, and prints one line of figures, then one line
// "found=NAME" for each file with a verdict (for the check against the peer).
//   zarn_scan_bench ENGINE_FOLDER BASE CORPUS_FOLDER
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/api/counted.h"
#include "engine/api/win_text.h"
#include "engine/api/zarnkit.h"
#include "bench/engine/bench_engine.h"

namespace {

using namespace zarnkit;

using bench::Seconds;

// Keeps the files with a verdict.
class CountingNotifier final : public Counted<IZarnNotifier> {
 public:
  Bool8 STDMETHODCALLTYPE Terminated() override { return kFalse; }
  Bool8 STDMETHODCALLTYPE BeforeScan(IFileInfo*) override { return kTrue; }
  void STDMETHODCALLTYPE ContainerOpened(IFileInfo*) override {}
  Bool8 STDMETHODCALLTYPE BeforeExtract(IFileInfo*) override { return kFalse; }
  void STDMETHODCALLTYPE AfterExtract(IFileInfo*) override {}
  void STDMETHODCALLTYPE AfterScan(IFileInfo* object) override {
    if (status::IsVerdict(object->GetStatus())) found.push_back(object->GetName());
  }
  void STDMETHODCALLTYPE AfterDisinfect(IFileInfo*) override {}
  std::vector<std::string> found;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zarn_scan_bench ENGINE_FOLDER BASE CORPUS_FOLDER\n");
    return 2;
  }
  const bench::LoadedEngine loaded_engine(argv[1]);
  IZarnkit* engine = loaded_engine.get();
  if (!engine) return 1;
  int status = 0;
  {
    const Ref<IZarnSettings> settings = loaded_engine.Settings();
    settings->SetScanArchives(kFalse);
    settings->SetScanMail(kFalse);

    const double loadStart = Seconds();
    const int32_t loaded = engine->LoadBase(WideToAnsi(argv[2]).c_str());
    const double loadSeconds = Seconds() - loadStart;
    Ref<IZarnBases> bases;
    engine->GetBases(bases.Put());

    const std::vector<std::string> files = bench::CorpusFiles(argv[3]);
    auto notifier = MakeCounted<CountingNotifier>();
    const double scanStart = Seconds();
    for (const auto& file : files) engine->ScanFile(file.c_str(), notifier.Get());
    const double scanSeconds = Seconds() - scanStart;
    std::printf("load_answer=%d records=%d load_ms=%.1f files=%zu scan_s=%.3f files_per_s=%.1f verdicts=%d\n", loaded,
                bases->GetTotalRecords(), loadSeconds * 1000.0, files.size(), scanSeconds,
                files.size() / (scanSeconds > 0 ? scanSeconds : 1e-9), static_cast<int>(notifier->found.size()));
    for (const auto& name : notifier->found) std::printf("found=%s\n", name.c_str());
    status = loaded == answer::kBaseLoaded ? 0 : 1;
  }
  return status;
}
