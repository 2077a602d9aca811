// The memory boost page driven as a user would: the figures over a memory
// status the test gives, the flush over blocks the test hands out (one case
// refuses part-way), and the booster links against the real TuvoraBooster.exe
// and the current user's Run key.
#include "pages/memory/form/memory_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/booster_window.h"
#include "common/win32/files/text_file.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "pages/kit/testing/test_kit.h"
#include "ui/boxes/message_boxes.h"
#include "ui/testing/form_driver.h"

namespace tuvora::pages {
namespace {

using ui::testing::FormDriver;

// Whole MiB in bytes: MiB(4) is 4 << 20 = 4194304.
constexpr std::uint64_t MiB(std::uint64_t n) { return n << 20; }
// The font colour a wizard button's caption takes while a flush runs.
constexpr ui::Colour kGrey = ui::Rgb(128, 128, 128);
// The Back and Next buttons as page_->button() indexes them.
constexpr int kBack = 1, kNext = 2;

// Heap blocks standing for committed memory; refuses after refuseAfter commits.
class TestBlocks final : public memory::BlockSource {
 public:
  // onCommit sees the commit's index before the count rises, so the first call gets 0. With
  // refuseAfter 40, the 41st call makes commits 41 and returns null, and live stays at 40.
  void* Commit(std::size_t bytes) override {
    if (onCommit) onCommit(commits);
    ++commits;
    if (refuseAfter >= 0 && commits > refuseAfter) return nullptr;
    ++live;
    return std::malloc(bytes);
  }
  // live falls with each release, so a flush that hands back every block it got leaves it at 0.
  void Release(void* block) override {
    --live;
    std::free(block);
  }
  int commits = 0;
  // -1 means the source never refuses.
  int refuseAfter = -1;
  int live = 0;
  std::function<void(int)> onCommit;
};

class MemoryPageTest : public testing::Test {
 protected:
  void SetUp() override {
    // The reader returns status_ at each call, so a SetMemory inside onCommit changes what the
    // page reads once the flush ends.
    page_ = std::make_unique<MemoryPage>(
        kit_.context(), [this] { return status_; }, &blocks_);
    page_->Create();
  }
  void TearDown() override {
    page_.reset();
    // The autostart test writes the booster's Run value under the current user; it is removed here
    // even when that test stops part-way.
    RegDeleteValue(HKEY_CURRENT_USER, kRunKey, kBoosterRunValue);
  }
  void SetMemory(std::uint64_t totalMB, std::uint64_t freeMB) {
    // The last two figures are four times the total; with 4000 MiB that is the 16000 MiB commit
    // limit the flush test's floor comes from.
    status_ = {MiB(totalMB), MiB(freeMB), MiB(4 * totalMB), MiB(4 * totalMB)};
  }
  std::wstring caption(const char* label) const { return page_->Find<ui::Label>(label)->caption(); }
  bool visible(const char* control) const { return page_->Find<ui::Control>(control)->Visible(); }
  int width(const char* control) const { return page_->Find<ui::Control>(control)->Width(); }
  void ClickLabel(const char* label) { driver_.Click(*page_->Find<ui::Label>(label)); }
  void ExpectInfo(std::wstring message) {
    driver_.WhenModal(L"Information", [message](ui::Form& box) {
      EXPECT_EQ(dynamic_cast<ui::InfoBox&>(box).message(), message);
      box.Close();
    });
  }
  bool ModalsMet() { return driver_.PumpUntil([&] { return driver_.AllModalsMet(); }); }

  FormDriver driver_{std::chrono::seconds(30)};
  kit::testing::TestKit kit_;
  // Starts at 1024 MiB total and 512 free, the same as the first row of the figures test.
  memory::MemoryStatus status_{MiB(1024), MiB(512), MiB(4096), MiB(4096)};
  TestBlocks blocks_;
  // Declared last, so it is destroyed before blocks_ and kit_, which it points at.
  std::unique_ptr<MemoryPage> page_;
};

// In the third row, 12288 of 16384 used is 75 percent, and 75 × 384 / 100 = 288 pixels. In the
// second row, 1 MiB used truncates to 0 percent, so the bar is empty.
TEST_F(MemoryPageTest, ShowsTheFiguresAndTheUsedShareAsABar) {
  const struct {
    std::uint64_t totalMB, freeMB;
    const wchar_t *used, *free;
    int bar;
  } cases[] = {{1024, 512, L"Used memory 512 Mb", L"Free memory 512 Mb", 192},
               {1024, 1023, L"Used memory 1 Mb", L"Free memory 1023 Mb", 0},
               {16384, 4096, L"Used memory 12288 Mb", L"Free memory 4096 Mb", 288},
               {1024, 0, L"Used memory 1024 Mb", L"Free memory 0 Mb", 378}};
  for (const auto& c : cases) {
    SetMemory(c.totalMB, c.freeMB);
    // Each pass shows and hides the page, so each row's figures are read afresh.
    page_->Show();
    EXPECT_EQ(caption("Label2a"), c.used);
    EXPECT_EQ(caption("Label3a"), c.free);
    EXPECT_EQ(width("ProgressBar1B"), c.bar) << c.freeMB;
    EXPECT_EQ(page_->StepResult(), 0);
    page_->Hide();
  }
  EXPECT_EQ(page_->caption(), L"Windows boost");
  EXPECT_EQ(page_->ClientHeight(), 499);
  EXPECT_EQ(caption("TopLabel"), L"Boost Windows");
  EXPECT_EQ(caption("Label4b"), L"Defragment memory!");
  EXPECT_FALSE(visible("ProgressBar2A"));
  EXPECT_FALSE(visible("Label4a"));
  // The state texts end at the same right edge, left of their pictures.
  const ui::Control& status = *page_->Find<ui::Control>("Label5a");
  const ui::Control& startup = *page_->Find<ui::Control>("Label6a");
  EXPECT_EQ(status.Left() + status.Width(), startup.Left() + startup.Width());
  EXPECT_LT(status.Left() + status.Width(), page_->Find<ui::Control>("Image1a")->Left());
}

TEST_F(MemoryPageTest, AFlushGreysTheButtonsWidensItsBarAndReportsWhatItReleased) {
  // 300 blocks above the floor (5 % of the 16000 MiB commit limit); 80 % would be 3200.
  SetMemory(4000, 1100);
  page_->Show();
  std::vector<int> widths;
  bool greyAndBusy = true, refusedClose = false, ignoredBack = false;
  // Runs before each commit and records the flush bar's width. At block 100 it tries to close the
  // page and to go back while the flush runs; the page refuses both.
  blocks_.onCommit = [&](int i) {
    widths.push_back(width("ProgressBar2B"));
    greyAndBusy = greyAndBusy && page_->defragBusy() && page_->button(kNext).label->font_colour() == kGrey;
    if (i == 100) {
      page_->Close();
      refusedClose = FormDriver::IsShowing(*page_);
      driver_.Click(*page_->button(kBack).label);
      ignoredBack = FormDriver::IsShowing(*page_) && page_->StepResult() == 0;
      SetMemory(4000, 1700);  // what the flush leaves free
    }
  };
  // Starts the wizard's total at 3, so the 15 this flush reports makes it 18.
  kit_.wizard().totals.releasedMemoryPercent = 3;
  ClickLabel("Label4b");
  EXPECT_EQ(page_->lastFlush().requested, 300);
  EXPECT_EQ(page_->lastFlush().committed, 300);
  EXPECT_EQ(blocks_.live, 0);
  EXPECT_TRUE(greyAndBusy);
  EXPECT_TRUE(refusedClose);
  EXPECT_TRUE(ignoredBack);
  ASSERT_GE(widths.size(), 3u);
  EXPECT_EQ(widths[0], 0);
  EXPECT_EQ(widths[1], 2) << "the first block widens the bar";
  // 1100 MiB were free before and 1700 after, of 4000: 600 / 4000 × 100 = 15.
  EXPECT_EQ(caption("Label4a"), L"15  % memory released!");
  EXPECT_TRUE(visible("Label4a"));
  EXPECT_FALSE(visible("ProgressBar2A"));
  EXPECT_FALSE(visible("ProgressBar2B"));
  EXPECT_EQ(kit_.wizard().totals.releasedMemoryPercent, 18);
  EXPECT_EQ(caption("Label3a"), L"Free memory 1700 Mb");
  EXPECT_FALSE(page_->defragBusy());
  EXPECT_EQ(page_->button(kNext).label->font_colour(), ui::kCaptionRest);
  EXPECT_EQ(ui::Application::Instance().screen_cursor(), ui::Cursor::Default);
}

TEST_F(MemoryPageTest, ACommitRefusedPartWayEndsTheFlushCleanlyAndLessFreeGivesANegativeResult) {
  SetMemory(2000, 1000);
  page_->Show();
  // The 41st commit returns null; every block handed out before it must still be released.
  blocks_.refuseAfter = 40;
  blocks_.onCommit = [&](int i) {
    // Partway through, 30 MiB less is free, so the result is (970 − 1000) / 2000 × 100 = −1.5.
    if (i == 20) SetMemory(2000, 970);
  };
  ClickLabel("Label4b");
  EXPECT_TRUE(page_->lastFlush().refused);
  EXPECT_EQ(page_->lastFlush().committed, 40);
  EXPECT_EQ(blocks_.commits, 41);
  EXPECT_EQ(blocks_.live, 0);
  EXPECT_EQ(caption("Label4a"), L"-2  % memory released!");  // -1.5 rounds to -2
  // The wizard's total started at 0, so it takes the negative result as it is.
  EXPECT_EQ(kit_.wizard().totals.releasedMemoryPercent, -2);
  EXPECT_FALSE(page_->defragBusy());
  EXPECT_FALSE(visible("ProgressBar2B"));
  EXPECT_EQ(page_->button(kBack).label->font_colour(), ui::kCaptionRest);
  // The page answers Next again after the flush, giving step result 1.
  driver_.Click(*page_->button(kNext).label);
  EXPECT_EQ(page_->StepResult(), 1) << "the page answers again";
}

TEST_F(MemoryPageTest, AFlushThatEndsEarlyStillReleasesEveryBlockAndGivesThePageBack) {
  SetMemory(2000, 1000);
  page_->Show();
  blocks_.onCommit = [&](int i) {
    // The throw leaves Commit before malloc; the test expects one reported error and the 30 blocks
    // already handed out released.
    if (i == 30) throw std::runtime_error("the flush ends here");
  };
  driver_.ExpectErrors(true);
  ClickLabel("Label4b");
  ASSERT_EQ(driver_.errors().size(), 1u);
  EXPECT_EQ(blocks_.live, 0);
  EXPECT_FALSE(page_->defragBusy());
  EXPECT_FALSE(visible("ProgressBar2A"));
  EXPECT_FALSE(visible("ProgressBar2B"));
  EXPECT_EQ(page_->button(kNext).label->font_colour(), ui::kCaptionRest);
  EXPECT_EQ(ui::Application::Instance().screen_cursor(), ui::Cursor::Default);
  // A flush that ended in an error adds nothing to the wizard's total.
  EXPECT_EQ(kit_.wizard().totals.releasedMemoryPercent, 0);
  driver_.Click(*page_->button(kNext).label);
  EXPECT_EQ(page_->StepResult(), 1);
}

TEST_F(MemoryPageTest, NoMemoryToSpareFlushesNothing) {
  SetMemory(1024, 400);  // under the 512 MiB floor
  page_->Show();
  // No block is committed, and the page still reports 0 percent.
  ClickLabel("Label4b");
  EXPECT_EQ(blocks_.commits, 0);
  EXPECT_EQ(caption("Label4a"), L"0  % memory released!");
  EXPECT_FALSE(page_->defragBusy());
}

TEST_F(MemoryPageTest, TheBoosterLinkStartsAndClosesTheRealBooster) {
  // Runs against the real booster: no booster window may be open beforehand, and the executable
  // must lie beside the test's own.
  ASSERT_EQ(FindWindowW(nullptr, kBoosterWindowTitle), nullptr) << "a booster from elsewhere runs";
  ASSERT_TRUE(FileExists(ExecutableFolder() + kBoosterExe));
  // A long wait allows for a slow start; the page stops waiting as soon as the window has come or
  // gone.
  page_->SetBoosterWait(20000);
  page_->Show();
  EXPECT_FALSE(page_->boosterRunning());
  EXPECT_EQ(caption("Label5b"), L"OFF");
  EXPECT_EQ(caption("Label5c"), L"Run Zephrun!");
  EXPECT_TRUE(visible("Image1b"));
  EXPECT_FALSE(visible("Image1a"));

  ClickLabel("Label5c");
  EXPECT_TRUE(page_->boosterRunning());
  EXPECT_EQ(caption("Label5b"), L"ON");
  EXPECT_EQ(caption("Label5c"), L"Disable Zephrun !");
  EXPECT_TRUE(visible("Image1a"));
  EXPECT_FALSE(visible("Image1b"));

  // While the booster runs, the picture beside its state closes it, as the link does.
  driver_.Click(*page_->Find<ui::Picture>("Image1a"));
  EXPECT_FALSE(page_->boosterRunning());
  EXPECT_EQ(FindWindowW(nullptr, kBoosterWindowTitle), nullptr);
  EXPECT_EQ(caption("Label5c"), L"Run Zephrun!");
}

TEST_F(MemoryPageTest, TheAutostartLinkAddsAndRemovesTheBoostersRunValue) {
  // Starts with no Run value, so the first click adds it.
  RegDeleteValue(HKEY_CURRENT_USER, kRunKey, kBoosterRunValue);
  page_->Show();
  EXPECT_EQ(caption("Label6b"), L"OFF");
  EXPECT_EQ(caption("Label6c"), L"Add Zephrun to startup list!");
  ClickLabel("Label6c");
  EXPECT_TRUE(page_->boosterAutostart());
  // The reader upper-cases the letters a to z.
  std::wstring data = L"\"" + ExecutableFolder() + kBoosterExe + L"\"";
  // Upper-cases only the letters a to z; any other character of the path stays as it is.
  for (wchar_t& c : data) c = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, kRunKey, kBoosterRunValue), data);
  EXPECT_EQ(caption("Label6b"), L"ON");
  EXPECT_EQ(caption("Label6c"), L"Remove Zephrun from stastup list!");
  EXPECT_TRUE(visible("Image2a"));
  // The picture shown beside the ON state removes the value again.
  driver_.Click(*page_->Find<ui::Picture>("Image2a"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kRunKey, kBoosterRunValue));
  EXPECT_FALSE(page_->boosterAutostart());
  EXPECT_EQ(caption("Label6c"), L"Add Zephrun to startup list!");
  EXPECT_TRUE(visible("Image2b"));
}

enum class Way { Back, Next, Esc, CloseGlyph };

// Each way leaves without a question box: Back gives −1, Next 1, and Esc and the Close glyph 0.
// None of them sets the wizard's quit flag.
TEST_F(MemoryPageTest, BackNextAndTheCloseGlyphAndEscLeaveLikeNextWithoutAsking) {
  const struct {
    Way way;
    std::int32_t stepResult;
  } cases[] = {{Way::Back, -1}, {Way::Next, 1}, {Way::Esc, 0}, {Way::CloseGlyph, 0}};
  for (const auto& c : cases) {
    page_->Show();
    switch (c.way) {
      case Way::Back: driver_.Click(*page_->button(kBack).label); break;
      case Way::Next: driver_.Click(*page_->button(kNext).label); break;
      case Way::Esc: driver_.PressKey(*page_, VK_ESCAPE); break;
      case Way::CloseGlyph: driver_.Click(*page_->Find<ui::Picture>("CloseButton")); break;
    }
    // The page leaves through the message loop, so the test pumps until it is hidden.
    ASSERT_TRUE(driver_.PumpUntil([&] { return !FormDriver::IsShowing(*page_); }));
    EXPECT_EQ(page_->StepResult(), c.stepResult);
    EXPECT_FALSE(kit_.wizard().quitWizard);
  }
}

TEST_F(MemoryPageTest, F1WithoutAHelpFileSaysSoAndButtonsLightOnlyWhenIdle) {
  page_->Show();
  ASSERT_FALSE(FileExists(kit_.context().folders.appDir + L"Tuvora.chm"));
  // The handler is set before F1, because the box is modal and blocks until it is closed.
  ExpectInfo(L"Help file not found !");
  driver_.PressKey(*page_, VK_F1);
  ASSERT_TRUE(ModalsMet());
  EXPECT_TRUE(FormDriver::IsShowing(*page_));
  // Hovering a button's a picture shows its lit b picture; moving onto the window image hides it
  // again.
  driver_.MoveMouse(*page_->button(kNext).a);
  EXPECT_TRUE(page_->button(kNext).b->Visible());
  driver_.MoveMouse(page_->wnd_image());
  EXPECT_FALSE(page_->button(kNext).b->Visible());
}

}  // namespace
}  // namespace tuvora::pages
