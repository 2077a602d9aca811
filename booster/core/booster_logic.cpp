#include "booster/core/booster_logic.h"

namespace tuvora::booster {

bool RaisableClass(std::uint32_t priorityClass) {
  return priorityClass == kIdlePriorityClass || priorityClass == kBelowNormalPriorityClass ||
         priorityClass == kNormalPriorityClass || priorityClass == kAboveNormalPriorityClass;
}

std::int32_t NextThreshold(std::int32_t threshold, std::int32_t freePercent) {
  return threshold - 10 < freePercent ? freePercent : threshold;
}

std::int32_t FlushPercent(std::int32_t freePercent, std::int32_t threshold) {
  return freePercent >= kLowMemoryPercent ? threshold : kLowMemoryFlushPercent;
}

BoosterLogic::BoosterLogic(BoosterSystem& system) : system_(system) { last_.raisedAtMs = system_.NowMs(); }

void BoosterLogic::ProcessTick(std::uintptr_t window, std::uint32_t processId, const std::wstring& title) {
  if (defragmenting_) return;
  if (window == 0 || window == last_.window) return;
  if (processId == last_.processId) return;
  ReturnLastPriority();
  // The memory timer's reading may be seconds old: the raise is decided on the load of now.
  cpuLoad_ = system_.SampleLoad();
  // A busy processor: the old process keeps its place, so the next tick tries again.
  if (cpuLoad_ > kBusyLoadPercent) return;
  // Opened once and held until its class is given back, so that the class
  // goes back to this very process, never to another that got its id.
  std::unique_ptr<ProcessPriority> process = system_.OpenProcess(processId);
  // A class that cannot be read could not be given back: such a process is not raised.
  const std::optional<std::uint32_t> old = process ? process->PriorityClass() : std::nullopt;
  last_.processId = processId;
  last_.priorityClass.reset();
  last_.process.reset();
  last_.window = window;
  last_.title = title.substr(0, 255);
  if (!old || !RaisableClass(*old) || !process->SetPriorityClass(kHighPriorityClass)) return;
  last_.priorityClass = old;
  last_.process = std::move(process);
  last_.raisedAtMs = system_.NowMs();
}

void BoosterLogic::ReturnLastPriority() {
  if (!last_.process || !last_.priorityClass) return;
  last_.process->SetPriorityClass(*last_.priorityClass);
  last_.process.reset();
}

MemoryTick BoosterLogic::MemoryTimerTick(std::int32_t cpuLoad, const memory::MemInfo& memory) {
  MemoryTick tick;
  if (defragmenting_) return tick;
  cpuLoad_ = cpuLoad;
  // Decisions are taken only when the free percentage has changed.
  if (memory.freePercent == lastShownFree_) return tick;
  tick.trayPercent = memory.freePercent;
  lastShownFree_ = memory.freePercent;
  const std::uint64_t now = system_.NowMs();
  if (cpuLoad_ > kBusyLoadPercent) {
    last_.raisedAtMs = now;
    return tick;
  }
  if (memory.freePercent < threshold_ && now - last_.raisedAtMs >= kFlushHoldOffMs) {
    tick.flushPercent = FlushPercent(memory.freePercent, threshold_);
  }
  return tick;
}

std::int32_t BoosterLogic::EndFlush(const memory::MemInfo& memory) {
  lastShownFree_ = memory.freePercent;
  threshold_ = NextThreshold(threshold_, memory.freePercent);
  last_.raisedAtMs = system_.NowMs();
  defragmenting_ = false;
  return memory.freePercent;
}

}  // namespace tuvora::booster
