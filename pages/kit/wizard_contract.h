// What every wizard page shares with the loop that shows it: the totals the
// results window shows (pages only add to them), the quit flag a confirmed
// Close sets, the step result of the pages that can go back, and the blink of
// the suggested button the main window and the pages share.
#pragma once

#include <cstdint>
#include <limits>

#include "common/limits.h"

namespace tuvora::kit {

struct WizardTotals {
  std::int32_t fixedItems = 0;             // registry problems fixed
  std::int32_t cleanedItems = 0;           // files plus registry items cleaned
  std::int64_t cleanedBytes = 0;           // bytes of deleted temporary files (64 bits: no wrap past 2 GiB)
  std::int32_t releasedMemoryPercent = 0;  // sum of the percentages of memory released
};

// total + more for a 32-bit total, held at the ends of its range instead of
// wrapping past them.
inline std::int32_t AddSaturated(std::int32_t total, std::int64_t more) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  if (more > kMax - total) return static_cast<std::int32_t>(kMax);
  if (more < kMin - total) return static_cast<std::int32_t>(kMin);
  return static_cast<std::int32_t>(total + more);
}

// A page's StepResult: set to kShown by the page's own show handler, to
// kBack or kNext by its buttons. Only kBack sends the loop back.
enum StepResultValue : std::int32_t { kStepBack = -1, kStepShown = 0, kStepNext = 1 };

struct WizardState {
  WizardTotals totals;
  bool quitWizard = false;  // never reset once set: it always leads to the end
};

// A wizard page as the loop sees it. ShowModal returns when the page has closed
// itself; StepResult is read afterwards (the startup manager has none: 0).
class WizardPage {
 public:
  virtual ~WizardPage() = default;
  virtual void ShowModal() = 0;
  virtual std::int32_t StepResult() const = 0;
};

// One tick of a blink timer: counts, and says whether the highlight shows
// (odd ticks) and whether the timer stops (the sixth tick).
struct BlinkStep {
  bool highlightVisible;
  bool stopTimer;
};
inline BlinkStep NextBlinkStep(std::int32_t& blinkCount) {
  ++blinkCount;
  return {blinkCount % 2 == 1, blinkCount >= limits::kBlinkTicks};
}

}  // namespace tuvora::kit
