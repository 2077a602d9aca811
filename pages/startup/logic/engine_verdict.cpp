/*
 * Turns the after-scan status into a row mark and a disinfection request, and counts nested
 * disinfection requests against a fixed bound.
 */
#include "pages/startup/logic/engine_verdict.h"

#include "engine/api/zarnkit_records.h"

namespace tuvora::startup {

EngineVerdict VerdictOfScanStatus(std::int32_t status) {
  if (zarnkit::status::IsVerdict(status)) return {StartupMark::Virus, true};
  return {StartupMark::UserChoice, false};
}

DisinfectionNesting::DisinfectionNesting(int maxDepth) : maxDepth_(maxDepth) {}

bool DisinfectionNesting::Enter() {
  // With a bound of 3, three Enters succeed and a fourth without a Leave is refused.
  if (depth_ >= maxDepth_) return false;
  ++depth_;
  return true;
}

void DisinfectionNesting::Leave() {
  if (depth_ > 0) --depth_;
}

}  // namespace tuvora::startup
