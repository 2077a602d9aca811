// The booster's Win32 edges that the memory boost page shares: the 64-bit
// memory status, committed blocks for the flush, the processor load through
// the native system-information query, and the processes' priority classes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "booster/core/booster_logic.h"
#include "booster/core/memory_flush.h"
#include "booster/core/memory_math.h"

namespace tuvora::booster {

// GlobalMemoryStatusEx (the 32-bit status wraps above 4 GiB).
MemoryStatus ReadMemoryStatus();

// Read-write, uncached blocks committed fresh and released in full.
class VirtualBlocks final : public BlockSource {
 public:
  void* Commit(std::size_t bytes) override;
  void Release(void* block) override;
};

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
