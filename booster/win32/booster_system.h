// The booster's Win32 edges: the processor load through the native
// system-information query and the processes' priority classes; the memory
// status and the flush's blocks are the ones the memory boost page shares
// (common/win32/memory/memory_system.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "booster/core/booster_logic.h"
#include "booster/core/load_meter.h"

namespace tuvora::booster {

// The system's summed idle time and its clock, from NtQuerySystemInformation
// (looked up by name in ntdll.dll once); nothing when a query fails.
struct LoadSample {
  std::uint64_t idleTime = 0;
  std::uint64_t systemTime = 0;
};
std::optional<LoadSample> ReadLoadSample();
std::uint32_t ProcessorCount();

// Samples into meter: a failed query answers 0 and keeps the stored sample.
std::int32_t SampleCpuLoad(LoadMeter& meter);

// The tick count, the machine's load and the priority classes of real processes.
class WinBoosterSystem final : public BoosterSystem {
 public:
  std::uint64_t NowMs() override { return GetTickCount64(); }
  std::int32_t SampleLoad() override { return SampleCpuLoad(meter_); }
  std::unique_ptr<ProcessPriority> OpenProcess(std::uint32_t processId) override;

 private:
  LoadMeter meter_{ProcessorCount()};
};

// Sets this process's priority class for its lifetime and gives it back to
// normal afterwards, whatever ends the scope.
class OwnPriorityRaise {
 public:
  OwnPriorityRaise();
  ~OwnPriorityRaise();
  OwnPriorityRaise(const OwnPriorityRaise&) = delete;
  OwnPriorityRaise& operator=(const OwnPriorityRaise&) = delete;
};

}  // namespace tuvora::booster
