#include "booster/core/booster_logic.h"

namespace tuvora::booster {

BoosterLogic::BoosterLogic(BoosterSystem& system) : system_(system) { last_.raisedAtMs = system_.NowMs(); }

void BoosterLogic::ProcessTick(std::uintptr_t window, std::uint32_t processId, const std::wstring& title) {
  if (defragmenting_) return;
  if (window == 0 || window == last_.window) return;
  if (processId == last_.processId) return;
  ReturnLastPriority();
  // A busy processor: the old process keeps its place, so the next tick tries again.
  if (cpuLoad_ > kBusyLoadPercent) return;
  // A class that cannot be read could not be given back: such a process is not raised.
  const std::optional<std::uint32_t> old = system_.ReadPriorityClass(processId);
  last_.processId = processId;
  last_.priorityClass = old;
  last_.window = window;
  last_.title = title.substr(0, 255);
  if (!old) return;
  system_.SetPriorityClass(processId, kHighPriorityClass);
  last_.raisedAtMs = system_.NowMs();
}

void BoosterLogic::ReturnLastPriority() {
  if (last_.processId == 0 || !last_.priorityClass) return;
  system_.SetPriorityClass(last_.processId, *last_.priorityClass);
}

MemoryTick BoosterLogic::MemoryTimerTick(std::int32_t cpuLoad, const MemInfo& memory) {
  MemoryTick tick;
  if (defragmenting_) return tick;
  cpuLoad_ = cpuLoad;
  memInfo_ = memory;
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

std::int32_t BoosterLogic::EndFlush(const MemInfo& memory) {
  memInfo_ = memory;
  lastShownFree_ = memory.freePercent;
  threshold_ = NextThreshold(threshold_, memory.freePercent);
  last_.raisedAtMs = system_.NowMs();
  defragmenting_ = false;
  return memory.freePercent;
}

}  // namespace tuvora::booster
