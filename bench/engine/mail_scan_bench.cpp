// Mail-file scan benchmark, run under Wine by bench/mail/scan_run.sh: loads Zarnkit4.dll from
// a folder with a base list, scans one mbox file with mail scanning on (every message read,
// every body, text part and attachment scanned as its own item) and prints one line of
// figures: messages (distinct message names among the items), items, verdicts, the messages
// with a verdict, seconds; and the numbers of the test-file copies found (attachments named
// "eicar<k>.com" by bench/mail/make_inputs.py), for the comparison with the peer's findings.
//   zarn_mail_scan_bench ENGINE_FOLDER BASE_LIST MBOX
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/api/counted.h"
#include "engine/api/win_text.h"
#include "engine/api/zarnkit.h"
#include "bench/engine/bench_engine.h"

namespace {

using namespace zarnkit;

using bench::Seconds;

class CountingNotifier final : public Counted<IZarnNotifier> {
 public:
  explicit CountingNotifier(std::string box) : box_(std::move(box)) {}
  Bool8 STDMETHODCALLTYPE Terminated() override { return kFalse; }
  Bool8 STDMETHODCALLTYPE BeforeScan(IFileInfo*) override { return kTrue; }
  void STDMETHODCALLTYPE ContainerOpened(IFileInfo*) override {}
  Bool8 STDMETHODCALLTYPE BeforeExtract(IFileInfo*) override { return kTrue; }
  void STDMETHODCALLTYPE AfterExtract(IFileInfo*) override {}
  void STDMETHODCALLTYPE AfterScan(IFileInfo* object) override {
    const std::string name = object->GetName();
    const bool verdict = status::IsVerdict(object->GetStatus());
    verdicts += verdict;
    if (name == box_) return;
    ++items;
    const std::string message = name.substr(0, name.find("]/") == std::string::npos ? name.size() : name.find("]/"));
    messages.insert(message);
    if (!verdict) return;
    found_messages.insert(message);
    const std::size_t copy = name.rfind("/eicar");
    if (copy != std::string::npos) copies.insert(std::atoi(name.c_str() + copy + 6));
  }
  void STDMETHODCALLTYPE AfterDisinfect(IFileInfo*) override {}
  std::set<std::string> messages;
  std::set<std::string> found_messages;
  std::set<int> copies;
  int items = 0;
  int verdicts = 0;

 private:
  std::string box_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zarn_mail_scan_bench ENGINE_FOLDER BASE_LIST MBOX\n");
    return 2;
  }
  const bench::LoadedEngine loaded_engine(argv[1]);
  IZarnkit* engine = loaded_engine.get();
  if (!engine) return 1;
  int result = 0;
  {
    loaded_engine.Settings()->SetScanMail(kTrue);
    const int32_t bases = engine->LoadBaseList(WideToAnsi(argv[2]).c_str());
    const std::string box = WideToAnsi(argv[3]);
    auto notifier = MakeCounted<CountingNotifier>(box);
    const double start = Seconds();
    const int32_t answer = engine->ScanFile(box.c_str(), notifier.Get());
    const double seconds = Seconds() - start;
    std::printf("bases=%d answer=%d messages=%zu items=%d verdicts=%d found_messages=%zu scan_s=%.3f "
                "messages_per_s=%.1f\n",
                bases, answer, notifier->messages.size(), notifier->items, notifier->verdicts,
                notifier->found_messages.size(), seconds, notifier->messages.size() / (seconds > 0 ? seconds : 1e-9));
    std::printf("copies=");
    for (int copy : notifier->copies) std::printf("%d ", copy);
    std::printf("\n");
    result = answer == answer::kDone ? 0 : 1;
  }
  return result;
}
