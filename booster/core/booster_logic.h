// What the booster's two timers decide, apart from the window and the tray:
// the process timer gives the foreground process the high priority class
// (after giving the previously raised process its old class back) while the
// processor is not busy; the memory timer shows the free percentage and, when
// it has fallen under an adaptive threshold and nothing happened for 10
// seconds, asks for a flush. The machine comes in through BoosterSystem, so
// the clock and the processes can be a test's.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/memory_math.h"

namespace tuvora::booster {

inline constexpr std::uint32_t kIdlePriorityClass = 0x40;
inline constexpr std::uint32_t kBelowNormalPriorityClass = 0x4000;
inline constexpr std::uint32_t kNormalPriorityClass = 0x20;
inline constexpr std::uint32_t kAboveNormalPriorityClass = 0x8000;
inline constexpr std::uint32_t kHighPriorityClass = 0x80;
inline constexpr std::uint32_t kRealtimePriorityClass = 0x100;

// Above this load the processor is busy: nothing is raised, and the flush waits.
inline constexpr std::int32_t kBusyLoadPercent = 75;
// A flush starts only this long after the last raise, busy reading or flush.
inline constexpr std::uint64_t kFlushHoldOffMs = 10000;
// The free percentage under which a flush may start, until the first flush moves it.
inline constexpr std::int32_t kStartThreshold = 50;
// Below this free percentage a flush takes kLowMemoryFlushPercent of the memory.
inline constexpr std::int32_t kLowMemoryPercent = 10;
inline constexpr std::int32_t kLowMemoryFlushPercent = 80;

// The threshold after a flush that left freePercent free: it follows the
// result upwards, and downwards by less than 10 points.
std::int32_t NextThreshold(std::int32_t threshold, std::int32_t freePercent);
// The share a flush takes: the threshold, or 80 when memory is nearly gone.
std::int32_t FlushPercent(std::int32_t freePercent, std::int32_t threshold);

// Whether a process of this class is raised to the high class: only the
// classes below it. A high or realtime process (a player, a driver's helper)
// keeps its class; lowering a realtime one to high could starve it.
bool RaisableClass(std::uint32_t priorityClass);

// A process held open: the very process it was opened on, even after it has
// ended and its id was given to another one.
class ProcessPriority {
 public:
  virtual ~ProcessPriority() = default;
  // Its priority class, or nothing when it cannot be read.
  virtual std::optional<std::uint32_t> PriorityClass() = 0;
  virtual bool SetPriorityClass(std::uint32_t priorityClass) = 0;
};

class BoosterSystem {
 public:
  virtual ~BoosterSystem() = default;
  // A monotonic millisecond clock (the tick count).
  virtual std::uint64_t NowMs() = 0;
  // The processor load in percent since the sample before.
  virtual std::int32_t SampleLoad() = 0;
  // The process opened to read and set its priority class; nothing when it cannot be opened.
  virtual std::unique_ptr<ProcessPriority> OpenProcess(std::uint32_t processId) = 0;
};

// The process last raised.
struct LastProcess {
  std::uint32_t processId = 0;
  std::optional<std::uint32_t> priorityClass;  // read before the raise; nothing: not raised
  std::unique_ptr<ProcessPriority> process;    // held from the raise until its class is given back
  std::uintptr_t window = 0;                   // the foreground window that caused it
  std::uint64_t raisedAtMs = 0;                // last raise, busy reading or flush
  std::wstring title;                          // the window's caption, kept for nobody
};

// What a memory tick asks of the booster's window.
struct MemoryTick {
  std::optional<std::int32_t> trayPercent;  // a new tray text
  std::optional<std::int32_t> flushPercent;  // start a flush of this share of the memory
};

class BoosterLogic {
 public:
  explicit BoosterLogic(BoosterSystem& system);

  // The process timer, with the foreground window (0 for none), its process
  // and its caption; a raise is decided on a load sample taken there and then.
  void ProcessTick(std::uintptr_t window, std::uint32_t processId, const std::wstring& title);
  // Gives the last raised process its old class back and lets it go; silent when it cannot.
  void ReturnLastPriority();

  // The memory timer, with a fresh load reading and memory figures.
  MemoryTick MemoryTimerTick(std::int32_t cpuLoad, const memory::MemInfo& memory);
  // A flush starts (both timers rest) and ends with the figures it left.
  void BeginFlush() { defragmenting_ = true; }
  std::int32_t EndFlush(const memory::MemInfo& memory);

  void SetCpuLoad(std::int32_t load) { cpuLoad_ = load; }
  std::int32_t cpuLoad() const { return cpuLoad_; }
  bool defragmenting() const { return defragmenting_; }
  std::int32_t threshold() const { return threshold_; }
  std::int32_t lastShownFree() const { return lastShownFree_; }
  const LastProcess& lastProcess() const { return last_; }

 private:
  BoosterSystem& system_;
  LastProcess last_;
  std::int32_t cpuLoad_ = 0;
  std::int32_t lastShownFree_ = 0;
  std::int32_t threshold_ = kStartThreshold;
  bool defragmenting_ = false;
};

}  // namespace tuvora::booster
