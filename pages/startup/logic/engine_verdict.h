// What the startup manager makes of the scanning engine's report on a row's
// file: the status of the after-scan callback becomes the row's mark, and a
// verdict asks for the file's disinfection at once. Platform-free.
#pragma once

#include <cstdint>

#include "pages/startup/logic/startup_list.h"

namespace tuvora::startup {

struct EngineVerdict {
  StartupMark mark = StartupMark::UserChoice;
  bool disinfect = false;
};

// Statuses 1 to 3 (a matching record's verdict) are Virus and ask for
// disinfection; every other status (clean, partial match, empty member, the
// negative codes, an exception in the engine, a kernel's own value) is User
// choice. The engine never makes a row System.
EngineVerdict VerdictOfScanStatus(std::int32_t status);

// Disinfection requests nest: the engine scans a disinfected file again
// inside the request, and a verdict of that scan asks again from one level
// deeper. The engine bounds its own chain; this bound keeps the page safe
// from an engine that does not.
class DisinfectionNesting {
 public:
  explicit DisinfectionNesting(int maxDepth);
  // False at the bound (no request then); otherwise one level deeper until Leave.
  bool Enter();
  void Leave();
  int depth() const { return depth_; }

 private:
  int maxDepth_;
  int depth_ = 0;
};

}  // namespace tuvora::startup
