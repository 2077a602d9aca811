// The booster's window in this process over a machine the test controls (the
// priorities are real), and the real TuvoraBooster.exe for the restart message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "booster/form/booster_form.h"
#include "booster/tests/child_process.h"
#include "booster/win32/booster_system.h"
#include "ui/testing/form_driver.h"

namespace tuvora::booster {
namespace {

using testing::ChildProcess;
using testing::TestBinDir;

// Turns a count of mebibytes into bytes through memory::kMiB, so the fake's memory figures read as
// whole MiB.
constexpr std::uint64_t MiB(std::uint64_t n) { return n * memory::kMiB; }

// Serves as both the form's machine and its block source. Time, foreground window, load and memory
// come from public fields the test sets. OpenProcess goes to the real WinBoosterSystem, so raises
// and returns change real processes.
class FakeMachine final : public BoosterMachine, public memory::BlockSource {
 public:
  std::uint64_t NowMs() override { return now; }
  std::unique_ptr<ProcessPriority> OpenProcess(std::uint32_t pid) override { return real.OpenProcess(pid); }
  ForegroundWindow ReadForeground() override { return foreground; }
  // Free memory is 40 MiB per percent of the 4000 MiB total, so it reads back as exactly
  // freePercent; for example 30 gives 1200 MiB, which is 30 % of 4000.
  memory::MemoryStatus ReadMemory() override { return {MiB(4000), MiB(40 * freePercent), MiB(16000), MiB(16000)}; }
  std::int32_t SampleLoad() override { return load; }
  memory::BlockSource& Blocks() override { return *this; }
  void OpenProgram(const std::wstring& file, const std::wstring& dir) override { opened.push_back(file + L"|" + dir); }

  // The hook runs before the refusal check, so it sees the state before this commit is counted.
  // With commitsLeft 7, calls see 7 down to 1 and succeed, and the eighth sees 0 and returns
  // nullptr. live counts blocks given out and not yet released, so 0 at the end means every block
  // came back.
  void* Commit(std::size_t bytes) override {
    if (onCommit) onCommit();
    if (commitsLeft-- <= 0) return nullptr;
    ++live;
    return std::malloc(bytes);
  }
  void Release(void* block) override {
    --live;
    std::free(block);
  }

  WinBoosterSystem real;
  // Tests add 10000 ms to this start to get past the 10 s that must pass after creation before a
  // flush.
  std::uint64_t now = 1000000;
  ForegroundWindow foreground;
  std::int32_t freePercent = 40;
  std::int32_t load = 0;
  // Large enough that no commit is refused unless a test lowers it.
  int commitsLeft = 1 << 30;
  int live = 0;
  std::function<void()> onCommit;
  std::vector<std::wstring> opened;
};

// form_ is declared last, so it is destroyed first, before the machine it was built on.
class BoosterWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<BoosterForm>(machine_);
    form_->Create();
  }
  // Posted, not sent: the message takes effect only when the test pumps messages.
  void PostRestart(WPARAM code) { PostMessageW(form_->handle(), form_->restartMessage(), code, 0); }

  ui::testing::FormDriver driver_;
  FakeMachine machine_;
  std::unique_ptr<BoosterForm> form_;
};

// ReadMemory reports 40 %, so the creation run shows "40" on the rest colour and does not flush,
// because fewer than 10 s have passed.
TEST_F(BoosterWindow, IsAHiddenWindowTitledTuvoraBoosterShowingTheFreePercentage) {
  EXPECT_EQ(FindWindowW(L"TForm1", L"TuvoraBooster"), form_->handle());
  EXPECT_FALSE(IsWindowVisible(form_->handle()));
  EXPECT_EQ(form_->tray().look().text, L"40");
  EXPECT_EQ(form_->tray().look().background, kTrayRestColour);
  EXPECT_EQ(form_->flushes(), 0) << "fewer than 10 s since creation";
  EXPECT_EQ(form_->boosterDir(), TestBinDir());
  // The hint is rebuilt only on a mouse move. After load changes to 37, the mouse is moved again
  // before the hint is read.
  form_->TrayMouseMove();
  EXPECT_EQ(form_->tray().hint(), L"Free memory 40 %\rProcessor load 0 %");
  machine_.load = 37;
  form_->TrayMouseMove();
  EXPECT_EQ(form_->tray().hint(), L"Free memory 40 %\rProcessor load 37 %");
}

TEST_F(BoosterWindow, TheRestartMessageClosesOnlyWithTheBoostersCodeAndGivesThePriorityBack) {
  // The child starts below normal. A process tick with it in front raises it to high through the
  // real OpenProcess.
  ChildProcess child(TestBinDir() + L"\\booster_test_child.exe", BELOW_NORMAL_PRIORITY_CLASS);
  ASSERT_TRUE(child.started());
  machine_.foreground = {0x1234, child.id(), L"child"};
  form_->ProcessTimerEvent();
  ASSERT_EQ(child.priorityClass(), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
  // Code 1128 must change nothing: the form stays open and the child stays high. Only
  // kBoosterCloseCode closes the form and gives the child its below-normal class back.
  PostRestart(1128);
  driver_.Pump();
  EXPECT_FALSE(form_->closed()) << "1128 is the scheduler's code";
  EXPECT_EQ(child.priorityClass(), static_cast<DWORD>(HIGH_PRIORITY_CLASS));
  PostRestart(kBoosterCloseCode);
  driver_.Pump();
  EXPECT_TRUE(form_->closed());
  EXPECT_EQ(child.priorityClass(), static_cast<DWORD>(BELOW_NORMAL_PRIORITY_CLASS));
}

TEST_F(BoosterWindow, RunTuvoraStartsTheMainProgramOnlyWhenNoWindowIsTitledTuvora) {
  // An invisible popup titled "Tuvora" is enough to stop Item1Click. Once it is destroyed,
  // Item1Click asks the machine to open Tuvora.exe in the booster's folder, recorded as
  // "file|dir".
  HWND main = CreateWindowExW(0, L"STATIC", L"Tuvora", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  form_->Item1Click();
  EXPECT_TRUE(machine_.opened.empty()) << "a hidden main window counts too";
  DestroyWindow(main);
  form_->Item1Click();
  EXPECT_EQ(machine_.opened, std::vector<std::wstring>{TestBinDir() + L"\\Tuvora.exe|" + TestBinDir()});
  form_->Item2Click();
  EXPECT_TRUE(form_->closed());
}

// The extra 10 s pass the hold-off, and 30 % is under the threshold of 50, so MemTimerEvent
// flushes. With commitsLeft at 7, the eighth commit is refused.
TEST_F(BoosterWindow, AFlushWithACommitRefusedPartWayEndsCleanlyAndMovesTheThreshold) {
  machine_.now += 10000;
  machine_.freePercent = 30;
  machine_.commitsLeft = 7;
  bool sawFlushColour = false, closeRefused = false;
  std::wstring hintDuringFlush;
  // The first four commits take commitsLeft from 7 to 3, so this runs at the start of the fifth.
  // At that point it checks the flush colour and flag and the hint, and it shows that a close
  // posted and processed mid-flush is dropped. It then sets 62 % free as the flush's result.
  machine_.onCommit = [&] {
    if (machine_.commitsLeft == 3) {
      sawFlushColour = form_->tray().look().background == kTrayFlushColour && form_->logic().defragmenting();
      form_->TrayMouseMove();
      hintDuringFlush = form_->tray().hint();
      // A close request during the flush is dropped.
      PostRestart(kBoosterCloseCode);
      ui::Application::Instance().ProcessMessages();
      closeRefused = !form_->closed();
      machine_.freePercent = 62;
    }
  };
  form_->MemTimerEvent();
  EXPECT_EQ(form_->flushes(), 1);
  EXPECT_TRUE(sawFlushColour);
  EXPECT_EQ(hintDuringFlush, L"Defragment memory...");
  EXPECT_TRUE(closeRefused);
  EXPECT_TRUE(form_->lastFlush().refused);
  // Seven commits succeeded before the eighth was refused.
  EXPECT_EQ(form_->lastFlush().committed, 7);
  // 30 % of 4000 MiB free is 1200 MiB: 400 MiB above the floor (5 % of the
  // 16000 MiB commit limit), fewer than the 2000 of a 50 % flush.
  EXPECT_EQ(form_->lastFlush().requested, 400);
  // All seven blocks are released. Then the flag, colour and text are reset, and the threshold
  // moves to the 62 % result.
  EXPECT_EQ(machine_.live, 0);
  EXPECT_FALSE(form_->logic().defragmenting());
  EXPECT_EQ(form_->tray().look().background, kTrayRestColour);
  EXPECT_EQ(form_->tray().look().text, L"62");
  EXPECT_EQ(form_->logic().threshold(), 62);
  // The booster's own process is back at the normal class once the flush is over.
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  form_->Item2Click();
  EXPECT_TRUE(form_->closed()) << "closing works again after the flush";
}

// The hook throws at the sixth commit, when five blocks are live. The exception leaves
// MemTimerEvent, yet blocks, flag, colour and priority must all be restored.
TEST_F(BoosterWindow, AFlushThatEndsEarlyStillReleasesRestoresAndClearsItsFlag) {
  machine_.now += 10000;
  machine_.freePercent = 30;
  machine_.onCommit = [&] {
    if (machine_.live == 5) throw std::runtime_error("the flush ends here");
  };
  EXPECT_THROW(form_->MemTimerEvent(), std::runtime_error);
  EXPECT_EQ(machine_.live, 0);
  EXPECT_FALSE(form_->logic().defragmenting());
  EXPECT_EQ(form_->tray().look().background, kTrayRestColour);
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  form_->Item2Click();
  EXPECT_TRUE(form_->closed());
}

// The real program: it answers 1127 and ignores 1128.
TEST(BoosterProgram, ClosesOnTheRestartMessageWithItsOwnCodeOnly) {
  // No booster window may exist yet, or the search below could find that one instead of the
  // child's.
  ASSERT_EQ(FindWindowW(nullptr, kBoosterWindowTitle), nullptr);
  ChildProcess booster(TestBinDir() + L"\\TuvoraBooster.exe", 0);
  ASSERT_TRUE(booster.started());
  HWND window = nullptr;
  // Polls 200 times at 50 ms, about 10 s, for the child's hidden window.
  for (int i = 0; i < 200 && !window; ++i) {
    Sleep(50);
    window = FindWindowW(nullptr, kBoosterWindowTitle);
  }
  ASSERT_NE(window, nullptr);
  // The same name gives the same message id in every process, so the child recognises what the
  // test posts.
  const UINT restart = RegisterWindowMessageW(kBoosterRestartMessageName);
  PostMessageW(window, restart, 1128, 0);
  // The child must still be running 1.5 s after being sent code 1128.
  EXPECT_FALSE(booster.ended(1500));
  EXPECT_TRUE(IsWindow(window));
  PostMessageW(window, restart, kBoosterCloseCode, 0);
  EXPECT_TRUE(booster.ended(10000));
}

}  // namespace
}  // namespace tuvora::booster
