// The engine's reports on a startup list, in any order and nesting: the input
// is a run of 5-byte steps (row, then a 32-bit little-endian status). A row
// byte below the list's size judges that row with the status as the engine's
// after-scan report (a verdict goes one disinfection level deeper, as the page
// does); a row byte of 0xFF comes back out of one level. The marks stay one
// digit per judged row, a verdict is always Virus, no report makes a row
// System, and the nesting never passes its bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/limits.h"
#include "pages/startup/logic/engine_verdict.h"

using namespace tuvora::startup;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kRows = 8;
  StartupList list;
  for (size_t i = 0; i < kRows; ++i) list.Add({L"u", L"p", L"L", L"HKCU1", L"p"});
  DisinfectionNesting nesting(tuvora::limits::kMaxNestedDisinfections);
  for (size_t at = 0; at + 5 <= size; at += 5) {
    const uint8_t row = data[at];
    if (row == 0xFF) {
      nesting.Leave();
      continue;
    }
    const int32_t status = static_cast<int32_t>(static_cast<uint32_t>(data[at + 1]) | data[at + 2] << 8 |
                                                data[at + 3] << 16 | static_cast<uint32_t>(data[at + 4]) << 24);
    const EngineVerdict verdict = VerdictOfScanStatus(status);
    if (verdict.mark == StartupMark::System) std::abort();
    if (verdict.disinfect != (verdict.mark == StartupMark::Virus)) std::abort();
    const size_t judged = list.marks().size();
    if (list.SetMark(row, verdict.mark)) {
      if (list.mark(row) != verdict.mark) std::abort();
    } else if (row <= judged && row < kRows) {
      std::abort();  // a judged row, or the next one, always takes its mark
    }
    if (verdict.disinfect) nesting.Enter();
    if (nesting.depth() < 0 || nesting.depth() > tuvora::limits::kMaxNestedDisinfections) std::abort();
    if (list.marks().size() > list.size()) std::abort();
  }
  return 0;
}
