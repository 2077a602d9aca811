// The foreground raise and return against real processes.
#include <gtest/gtest.h>

#include "booster/core/booster_logic.h"
#include "booster/tests/child_process.h"
#include "booster/win32/booster_system.h"

namespace tuvora::booster {
namespace {

using testing::ChildProcess;
using testing::TestBinDir;

// The helper program built next to the test, started with a chosen priority class.
std::wstring ChildExe() { return TestBinDir() + L"\\booster_test_child.exe"; }

// Real processes on a machine whose load the test sets (the machine running
// the tests may be busy itself).
class RealProcesses final : public BoosterSystem {
 public:
  std::uint64_t NowMs() override { return real.NowMs(); }
  // The load is a field, not measured, so the test machine's own load cannot sway the raise
  // decision.
  std::int32_t SampleLoad() override { return load; }
  std::unique_ptr<ProcessPriority> OpenProcess(std::uint32_t processId) override { return real.OpenProcess(processId); }
  WinBoosterSystem real;
  std::int32_t load = 0;
};

// Each switch returns the previous process to its exact class. Switching back to "below" raises it
// again and gives "above" its class back.
TEST(ForegroundPriority, RaisesRealProcessesAndGivesBackTheirExactClasses) {
  ChildProcess below(ChildExe(), BELOW_NORMAL_PRIORITY_CLASS);
  ChildProcess above(ChildExe(), ABOVE_NORMAL_PRIORITY_CLASS);
  ASSERT_TRUE(below.started());
  ASSERT_TRUE(above.started());
  ASSERT_EQ(below.priorityClass(), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));
  RealProcesses system;
  BoosterLogic logic(system);

  logic.ProcessTick(0x1000, below.id(), L"below");
  EXPECT_EQ(below.priorityClass(), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
  logic.ProcessTick(0x2000, above.id(), L"above");
  EXPECT_EQ(below.priorityClass(), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(above.priorityClass(), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
  logic.ProcessTick(0x1000, below.id(), L"below");
  EXPECT_EQ(above.priorityClass(), static_cast<DWORD>(ABOVE_NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(below.priorityClass(), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
  logic.ReturnLastPriority();
  EXPECT_EQ(below.priorityClass(), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));
}

TEST(ForegroundPriority, ASecondWindowOfTheSameProcessRaisesNothing) {
  ChildProcess child(ChildExe(), BELOW_NORMAL_PRIORITY_CLASS);
  ASSERT_TRUE(child.started());
  RealProcesses system;
  BoosterLogic logic(system);
  logic.ProcessTick(0x1000, child.id(), L"first");
  ASSERT_EQ(child.priorityClass(), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
  // Someone else lowers it; a switch to the process's other window must not raise it again.
  ASSERT_TRUE(SetPriorityClass(child.process(), IDLE_PRIORITY_CLASS));
  // Window 0x1001 belongs to the process already in front, so nothing is set. The idle class the
  // test gave it stays, and the first window stays recorded.
  logic.ProcessTick(0x1001, child.id(), L"second");
  EXPECT_EQ(child.priorityClass(), static_cast<DWORD>(IDLE_PRIORITY_CLASS));
  EXPECT_EQ(logic.lastProcess().window, 0x1000u);
}

TEST(ForegroundPriority, AHighOrRealtimeProcessKeepsItsClass) {
  for (const DWORD cls : {static_cast<DWORD>(REALTIME_PRIORITY_CLASS), static_cast<DWORD>(HIGH_PRIORITY_CLASS)}) {
    SCOPED_TRACE(cls);
    ChildProcess child(ChildExe(), cls);
    ChildProcess next(ChildExe(), NORMAL_PRIORITY_CLASS);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(next.started());
    // Without the class actually granted, the test would check nothing, so it skips.
    if (child.priorityClass() != cls) GTEST_SKIP() << "the system gives no process this class here";
    RealProcesses system;
    BoosterLogic logic(system);
    logic.ProcessTick(0x1000, child.id(), L"player");
    EXPECT_EQ(child.priorityClass(), cls) << "never set to high, never lowered";
    logic.ProcessTick(0x2000, next.id(), L"next");
    EXPECT_EQ(child.priorityClass(), cls);
    EXPECT_EQ(next.priorityClass(), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
    logic.ReturnLastPriority();
    EXPECT_EQ(next.priorityClass(), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  }
}

TEST(ForegroundPriority, ABusyMachineAtTheMomentOfTheSwitchRaisesNothing) {
  ChildProcess child(ChildExe(), NORMAL_PRIORITY_CLASS);
  ASSERT_TRUE(child.started());
  RealProcesses system;
  BoosterLogic logic(system);
  // The memory tick sees load 0, but the 99 set before the switch decides, so the child keeps its
  // normal class.
  logic.MemoryTimerTick(0, memory::MemInfo{});  // the memory timer saw it quiet
  system.load = 99;
  logic.ProcessTick(0x1000, child.id(), L"busy");
  EXPECT_EQ(child.priorityClass(), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
}

TEST(BoosterSystem, ReadsTheMachinesLoad) {
  const std::optional<LoadSample> first = ReadLoadSample();
  ASSERT_TRUE(first.has_value()) << "NtQuerySystemInformation";
  EXPECT_GT(first->systemTime, 0u);
  LoadMeter meter(ProcessorCount());
  // The first sample over a fresh meter gives 0. After 50 ms, a second must lie between 0 and 100.
  EXPECT_EQ(SampleCpuLoad(meter), 0) << "the first sample";
  Sleep(50);
  const std::int32_t load = SampleCpuLoad(meter);
  EXPECT_GE(load, 0);
  EXPECT_LE(load, 100);
}

}  // namespace
}  // namespace tuvora::booster
