#include "booster/core/booster_logic.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace tuvora::booster {
namespace {

class FakeSystem final : public BoosterSystem {
 public:
  std::uint64_t NowMs() override { return now; }
  std::optional<std::uint32_t> ReadPriorityClass(std::uint32_t pid) override {
    auto it = classes.find(pid);
    if (it == classes.end() || unreadable.count(pid)) return std::nullopt;
    return it->second;
  }
  bool SetPriorityClass(std::uint32_t pid, std::uint32_t cls) override {
    sets.push_back({pid, cls});
    classes[pid] = cls;
    return true;
  }
  std::uint64_t now = 100000;
  std::map<std::uint32_t, std::uint32_t> classes;
  std::map<std::uint32_t, bool> unreadable;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sets;
};

MemInfo Free(std::int32_t percent) {
  MemInfo info;
  info.totalMB = 1000;
  info.freeMB = percent * 10;
  info.usedMB = 1000 - info.freeMB;
  info.freePercent = percent;
  info.usedPercent = 100 - percent;
  return info;
}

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

TEST(BoosterLogic, ABusyProcessorRestoresAndRaisesNoneAndDelaysTheFlush) {
  FakeSystem sys;
  sys.classes = {{11, 0x4000}, {22, 0x20}};
  BoosterLogic logic(sys);
  logic.ProcessTick(0x100, 11, L"A");
  sys.now += 20000;
  EXPECT_FALSE(logic.MemoryTimerTick(90, Free(70)).flushPercent);
  const std::uint64_t busyAt = sys.now;
  EXPECT_EQ(logic.lastProcess().raisedAtMs, busyAt);
  logic.ProcessTick(0x200, 22, L"B");
  EXPECT_EQ(sys.classes[11], 0x4000u);
  EXPECT_EQ(sys.classes[22], 0x20u);
  EXPECT_EQ(logic.lastProcess().processId, 11u) << "the old process keeps its place";
  sys.now = busyAt + 9999;
  EXPECT_FALSE(logic.MemoryTimerTick(10, Free(40)).flushPercent) << "under 10 s since the busy reading";
  sys.now = busyAt + 10000;
  EXPECT_EQ(logic.MemoryTimerTick(10, Free(41)).flushPercent, 50);
}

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

}  // namespace
}  // namespace tuvora::booster
