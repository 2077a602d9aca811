// Archive scan benchmark, run under Wine by bench/archives/run.sh: loads Zarnkit4.dll from a
// folder with its readers, loads a base list, scans every file of a corpus folder with
// archive scanning on, and prints the members and member bytes it went through per second.
//   zarn_archive_scan_bench ENGINE_FOLDER BASE_LIST CORPUS_FOLDER TEMP_FOLDER [decline]
// ("decline": every member is declined, which times the walks alone)
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/common/bench_clock.h"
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
  Bool8 STDMETHODCALLTYPE BeforeExtract(IFileInfo*) override { return extract ? kTrue : kFalse; }
  void STDMETHODCALLTYPE AfterExtract(IFileInfo* member) override {
    ++members;
    if (member->GetStatus() == 0) bytes += static_cast<double>(member->GetSize());
  }
  void STDMETHODCALLTYPE AfterScan(IFileInfo* object) override { verdicts += status::IsVerdict(object->GetStatus()); }
  void STDMETHODCALLTYPE AfterDisinfect(IFileInfo*) override {}
  bool extract = true;
  int containers = 0, members = 0, verdicts = 0;
  double bytes = 0;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: zarn_archive_scan_bench ENGINE_FOLDER BASE_LIST CORPUS_FOLDER TEMP_FOLDER\n");
    return 2;
  }
  const std::wstring folder = std::wstring(argv[1]) + L"\\";
  const HMODULE library = LoadLibraryW((folder + L"Zarnkit4.dll").c_str());
  if (!library) return std::fprintf(stderr, "cannot load Zarnkit4.dll\n"), 1;
  const auto get = reinterpret_cast<GetZarnkitFn>(reinterpret_cast<void*>(GetProcAddress(library, "GetZarnkit")));
  {
    Ref<IZarnkit> engine;
    get(engine.Put());
    Ref<IZarnSettings> settings;
    engine->GetSettings(settings.Put());
    settings->SetScanArchives(kTrue);
    settings->SetTempFolder((WideToAnsi(argv[4]) + "\\").c_str());
    const int32_t bases = engine->LoadBaseList(WideToAnsi(argv[2]).c_str());

    std::vector<std::string> files;
    WIN32_FIND_DATAW found;
    const std::wstring corpus = std::wstring(argv[3]) + L"\\";
    const HANDLE find = FindFirstFileW((corpus + L"*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(WideToAnsi(corpus + found.cFileName));
      } while (FindNextFileW(find, &found));
      FindClose(find);
    }
    auto notifier = MakeCounted<CountingNotifier>();
    notifier->extract = argc == 5;
    const double seconds = tuvora::bench::Seconds([&] {
      for (const auto& file : files) engine->ScanFile(file.c_str(), notifier.Get());
    });
    std::printf("bases=%d files=%zu containers=%d members=%d member_mb=%.2f verdicts=%d scan_s=%.3f "
                "members_per_s=%.1f mb_per_s=%.2f\n",
                bases, files.size(), notifier->containers, notifier->members, notifier->bytes / 1e6,
                notifier->verdicts, seconds, notifier->members / seconds, notifier->bytes / 1e6 / seconds);
  }
  FreeLibrary(library);
  return 0;
}
