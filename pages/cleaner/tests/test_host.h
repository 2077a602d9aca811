// A host for the cleaning steps' tests whose busy flag a test clears from
// inside the run, as the Stop button does from the pump. Platform-free.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pages/cleaner/steps/cleaner_host.h"

namespace tuvora::test {

class TestHost : public cleaner::CleanerHost {
 public:
  bool Running() override { return running; }
  void Pump() override {
    ++pumps;
    if (onPump) onPump(pumps);
  }
  void ShowFolder(const std::wstring& folder) override { shown.push_back(folder); }
  void CountsChanged() override {
    if (onCount) onCount();
  }

  bool running = true;
  int pumps = 0;
  std::function<void(int)> onPump;
  std::function<void()> onCount;
  std::vector<std::wstring> shown;
};

}  // namespace tuvora::test
