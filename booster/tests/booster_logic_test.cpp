/*
 * Tests BoosterLogic against FakeSystem, whose clock, load and per-process priority classes are
 * plain fields the tests set and read back. ProcessTick must raise a new foreground process to
 * high and give the previous one its exact class back. It must skip unreadable, high, realtime and
 * stale processes, and decide on a load sampled at the switch. MemoryTimerTick reports a changed
 * free figure and asks for a flush under the threshold once 10 s have passed. BeginFlush and
 * EndFlush rest both timers, move the threshold and restart the hold-off. NextThreshold and
 * FlushPercent are checked on their own.
 */
#include "booster/core/booster_logic.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace tuvora::booster {
namespace {

// Processes by id; ending one and starting another under the same id gives
// that id a new process (an incarnation), as the system does with ids.
class FakeSystem final : public BoosterSystem {
 public:
  // Keeps the incarnation its id had when opened. After ReuseId bumps it, reading gives nullopt
  // and setting fails unrecorded, so the id's new owner is never changed.
  class Handle final : public ProcessPriority {
   public:
    Handle(FakeSystem& sys, std::uint32_t pid, int incarnation) : sys_(sys), pid_(pid), incarnation_(incarnation) {}
    std::optional<std::uint32_t> PriorityClass() override {
      if (sys_.unreadable.count(pid_) || !Alive()) return std::nullopt;
      return sys_.classes[pid_];
    }
    bool SetPriorityClass(std::uint32_t cls) override {
      if (!Alive()) return false;  // an ended process takes nothing, and its id's new owner is another
      // Every successful change is recorded, so tests count changes by the size of sets.
      sys_.sets.push_back({pid_, cls});
      sys_.classes[pid_] = cls;
      return true;
    }

   private:
    bool Alive() const { return sys_.incarnations[pid_] == incarnation_; }
    FakeSystem& sys_;
    std::uint32_t pid_;
    int incarnation_;
  };

  std::uint64_t NowMs() override { return now; }
  // Counts calls, so a test can check when the load was read.
  std::int32_t SampleLoad() override {
    ++samples;
    return load;
  }
  // Unknown ids give nullptr. Every call is counted in opens, including failed ones.
  std::unique_ptr<ProcessPriority> OpenProcess(std::uint32_t pid) override {
    ++opens;
    if (!classes.count(pid)) return nullptr;
    return std::make_unique<Handle>(*this, pid, incarnations[pid]);
  }
  // The process pid ends and a new one, of the class given, gets its id.
  void ReuseId(std::uint32_t pid, std::uint32_t cls) {
    ++incarnations[pid];
    classes[pid] = cls;
  }

  std::uint64_t now = 100000;
  std::int32_t load = 0;
  int samples = 0, opens = 0;
  std::map<std::uint32_t, std::uint32_t> classes;
  std::map<std::uint32_t, int> incarnations;
  std::map<std::uint32_t, bool> unreadable;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sets;
};

// Builds figures for a 1000 MB machine; for example Free(39) gives 390 MB free and 610 MB used.
memory::MemInfo Free(std::int32_t percent) {
  memory::MemInfo info;
  info.totalMB = 1000;
  info.freeMB = percent * 10;
  info.usedMB = 1000 - info.freeMB;
  info.freePercent = percent;
  info.usedPercent = 100 - percent;
  return info;
}

// Each switch gives the previous process its exact class back: 0x4000 and 0x8000 return as they
// were. ReturnLastPriority then returns 0x20 to the last process.
TEST(BoosterLogic, RaisesTheForegroundProcessAndGivesItsExactClassBack) {
  FakeSystem sys;
  sys.classes = {{11, 0x4000}, {22, 0x8000}, {33, 0x20}};
  BoosterLogic logic(sys);
  logic.ProcessTick(0x100, 11, L"A");
  EXPECT_EQ(sys.classes[11], kHighPriorityClass);
  logic.ProcessTick(0x200, 22, L"B");
  EXPECT_EQ(sys.classes[11], 0x4000u) << "BELOW_NORMAL back";
  EXPECT_EQ(sys.classes[22], kHighPriorityClass);
  logic.ProcessTick(0x300, 33, L"C");
  EXPECT_EQ(sys.classes[22], 0x8000u) << "ABOVE_NORMAL back";
  logic.ReturnLastPriority();
  EXPECT_EQ(sys.classes[33], 0x20u);
}

// After the first raise, none of these changes anything: the same window, another window of the
// same process, window 0, or any tick after BeginFlush.
TEST(BoosterLogic, SameWindowSameProcessNoWindowOrAFlushRaiseNothing) {
  FakeSystem sys;
  sys.classes = {{11, 0x20}, {22, 0x20}};
  BoosterLogic logic(sys);
  logic.ProcessTick(0x100, 11, L"A");
  const std::size_t sets = sys.sets.size();
  logic.ProcessTick(0x100, 11, L"A");
  logic.ProcessTick(0x101, 11, L"A, second window");
  logic.ProcessTick(0, 22, L"");
  logic.BeginFlush();
  logic.ProcessTick(0x200, 22, L"B");
  EXPECT_EQ(sys.sets.size(), sets);
}

// B is not raised and nothing is held for it. A still gets its class back on the switch, and
// ReturnLastPriority sets nothing.
TEST(BoosterLogic, AProcessWhoseClassCannotBeReadIsNotRaised) {
  FakeSystem sys;
  sys.classes = {{11, 0x4000}, {22, 0x20}};
  sys.unreadable[22] = true;
  BoosterLogic logic(sys);
  logic.ProcessTick(0x100, 11, L"A");
  logic.ProcessTick(0x200, 22, L"B");
  EXPECT_EQ(sys.classes[11], 0x4000u);
  EXPECT_EQ(sys.classes[22], 0x20u) << "not raised";
  const std::size_t sets = sys.sets.size();
  logic.ReturnLastPriority();
  EXPECT_EQ(sys.sets.size(), sets) << "nothing to give back";
}

// A memory tick at 90 % load records the busy time in raisedAtMs. While the load is still high, a
// switch returns A but raises nothing. The flush then waits 10 s from that busy reading: nothing
// at 9999 ms, a flush at 10000 ms.
TEST(BoosterLogic, ABusyProcessorRestoresAndRaisesNoneAndDelaysTheFlush) {
  FakeSystem sys;
  sys.classes = {{11, 0x4000}, {22, 0x20}};
  BoosterLogic logic(sys);
  logic.ProcessTick(0x100, 11, L"A");
  sys.now += 20000;
  EXPECT_FALSE(logic.MemoryTimerTick(90, Free(70)).flushPercent);
  const std::uint64_t busyAt = sys.now;
  EXPECT_EQ(logic.lastProcess().raisedAtMs, busyAt);
  sys.load = 90;  // still busy when the foreground changes
  logic.ProcessTick(0x200, 22, L"B");
  EXPECT_EQ(sys.classes[11], 0x4000u);
  EXPECT_EQ(sys.classes[22], 0x20u);
  EXPECT_EQ(logic.lastProcess().processId, 11u) << "the old process keeps its place";
  sys.now = busyAt + 9999;
  EXPECT_FALSE(logic.MemoryTimerTick(10, Free(40)).flushPercent) << "under 10 s since the busy reading";
  sys.now = busyAt + 10000;
  EXPECT_EQ(logic.MemoryTimerTick(10, Free(41)).flushPercent, 50);
}

// Idle through above-normal are raised and returned, three sets in all. High, realtime and an
// unknown value are left alone, and only B's raise is set.
TEST(BoosterLogic, OnlyAClassBelowHighIsRaisedAndHighOrRealtimeAreNeverTouched) {
  const struct {
    std::uint32_t before;
    bool raised;
  } cases[] = {
      {kIdlePriorityClass, true},   {kBelowNormalPriorityClass, true}, {kNormalPriorityClass, true},
      {kAboveNormalPriorityClass, true}, {kHighPriorityClass, false},  {kRealtimePriorityClass, false},
      {0x12345, false},  // a class no system answers: not raised, as a class not read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    FakeSystem sys;
    sys.classes = {{11, c.before}, {22, kNormalPriorityClass}};
    BoosterLogic logic(sys);
    logic.ProcessTick(0x100, 11, L"A");
    EXPECT_EQ(sys.classes[11], c.raised ? kHighPriorityClass : c.before);
    logic.ProcessTick(0x200, 22, L"B");
    EXPECT_EQ(sys.classes[11], c.before) << "its own class again, or never changed";
    EXPECT_EQ(sys.sets.size(), c.raised ? 3u : 1u) << "raise A, give A back, raise B; or only raise B";
  }
}

// The memory tick's load does not decide the raise. The raise is decided on a sample taken at the
// switch, and only when a new process comes to the front.
TEST(BoosterLogic, TheRaiseIsDecidedOnAFreshLoadSampleNotTheMemoryTimersLast) {
  FakeSystem sys;
  sys.classes = {{11, kNormalPriorityClass}, {22, kNormalPriorityClass}};
  BoosterLogic logic(sys);
  EXPECT_FALSE(logic.MemoryTimerTick(10, Free(70)).flushPercent);  // the last memory tick saw a quiet machine
  sys.load = 99;                                                     // busy by the time the foreground changes
  logic.ProcessTick(0x100, 11, L"A");
  EXPECT_EQ(sys.classes[11], kNormalPriorityClass) << "not raised on a 99 % busy machine";
  EXPECT_EQ(logic.cpuLoad(), 99);
  logic.MemoryTimerTick(90, Free(60));  // and the other way round
  sys.load = 5;
  logic.ProcessTick(0x200, 22, L"B");
  EXPECT_EQ(sys.classes[22], kHighPriorityClass);
  const int samples = sys.samples;
  logic.ProcessTick(0x200, 22, L"B");
  logic.ProcessTick(0x201, 22, L"B, another window");
  EXPECT_EQ(sys.samples, samples) << "sampled only when a new process comes to the front";
}

// One open serves both the read and the raise. After ReuseId the held handle for 11 is stale, so
// the switch leaves the id's new owner alone and opens 22 anew.
TEST(BoosterLogic, TheRaisedProcessIsHeldSoItsIdsNextOwnerIsNeverChanged) {
  FakeSystem sys;
  sys.classes = {{11, kBelowNormalPriorityClass}, {22, kNormalPriorityClass}};
  BoosterLogic logic(sys);
  logic.ProcessTick(0x100, 11, L"A");
  EXPECT_EQ(sys.opens, 1) << "opened once for reading and raising";
  ASSERT_EQ(sys.classes[11], kHighPriorityClass);
  // A ends; a new process at the normal class gets its id.
  sys.ReuseId(11, kNormalPriorityClass);
  logic.ProcessTick(0x200, 22, L"B");
  EXPECT_EQ(sys.classes[11], kNormalPriorityClass) << "the new owner of the id keeps its class";
  EXPECT_EQ(sys.classes[22], kHighPriorityClass);
  EXPECT_EQ(sys.opens, 2);
  // Given back once, then let go.
  logic.ReturnLastPriority();
  EXPECT_EQ(sys.classes[22], kNormalPriorityClass);
  const std::size_t sets = sys.sets.size();
  // The first return gave 22 back and let it go, so a second return sets nothing.
  logic.ReturnLastPriority();
  EXPECT_EQ(sys.sets.size(), sets);
}

// The creation run shows 40 but cannot flush inside 10 s. Past that point, an unchanged 40 yields
// neither a figure nor a decision. 39 shows and flushes at 50, 60 is above the threshold, and 8
// asks for 80.
TEST(BoosterLogic, MemoryTicksShowChangesAndFlushUnderTheThresholdAfterTheHoldOff) {
  FakeSystem sys;
  BoosterLogic logic(sys);
  // The first run at creation: shows the figure; no flush (fewer than 10 s).
  MemoryTick tick = logic.MemoryTimerTick(0, Free(40));
  EXPECT_EQ(tick.trayPercent, 40);
  EXPECT_FALSE(tick.flushPercent);
  sys.now += 10000;
  tick = logic.MemoryTimerTick(0, Free(40));
  EXPECT_FALSE(tick.trayPercent) << "unchanged: no decision";
  EXPECT_FALSE(tick.flushPercent);
  tick = logic.MemoryTimerTick(0, Free(39));
  EXPECT_EQ(tick.trayPercent, 39);
  EXPECT_EQ(tick.flushPercent, 50);
  EXPECT_EQ(logic.MemoryTimerTick(0, Free(60)).flushPercent, std::nullopt) << "above the threshold";
  EXPECT_EQ(logic.MemoryTimerTick(0, Free(8)).flushPercent, 80) << "nearly no memory left";
}

// During the flush, memory ticks report nothing and process ticks set nothing. EndFlush returns
// the result, clears the flag and applies NextThreshold. It also shows the result and restarts the
// hold-off at the current time.
TEST(BoosterLogic, AFlushRestsTheTimersAndMovesTheThreshold) {
  const struct {
    std::int32_t result, threshold;
  } cases[] = {{62, 62}, {45, 45}, {38, 50}};
  for (const auto& c : cases) {
    FakeSystem sys;
    sys.classes = {{11, 0x20}};
    BoosterLogic logic(sys);
    sys.now += 10000;
    ASSERT_EQ(logic.MemoryTimerTick(0, Free(40)).flushPercent, 50);
    logic.BeginFlush();
    EXPECT_FALSE(logic.MemoryTimerTick(0, Free(30)).trayPercent) << "the timers rest meanwhile";
    logic.ProcessTick(0x100, 11, L"A");
    EXPECT_TRUE(sys.sets.empty());
    sys.now += 5000;
    EXPECT_EQ(logic.EndFlush(Free(c.result)), c.result);
    EXPECT_FALSE(logic.defragmenting());
    EXPECT_EQ(logic.threshold(), c.threshold) << c.result;
    EXPECT_EQ(logic.lastShownFree(), c.result);
    EXPECT_EQ(logic.lastProcess().raisedAtMs, sys.now) << "the hold-off restarts";
  }
}

TEST(BoosterLogic, ThresholdFollowsTheResult) {
  const struct {
    std::int32_t threshold, result, next;
  } cases[] = {{50, 62, 62}, {50, 45, 45}, {50, 38, 50}, {50, 40, 50}, {50, 41, 41}, {62, 53, 53}};
  for (const auto& c : cases) EXPECT_EQ(NextThreshold(c.threshold, c.result), c.next) << c.result;
  EXPECT_EQ(FlushPercent(40, 50), 50);
  EXPECT_EQ(FlushPercent(10, 50), 50);
  EXPECT_EQ(FlushPercent(8, 50), 80);
}

}  // namespace
}  // namespace tuvora::booster
