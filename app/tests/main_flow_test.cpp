/*
 * Drives the main window's wizard loop, welcome keys, close path and blink step with scripted
 * pages and a recording host, so no window is created. Every page showing and every host call is
 * appended to the global journal, which SetUp clears, and each test compares that journal with the
 * order it expects. A ScriptedPage takes one act from its script per showing and turns it into
 * either the step result the loop reads or the shared quit flag that a confirmed close sets.
 * RunWizard's journal is RunWizardPages' journal with a hide before it and the close path after
 * it.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/core/main_flow.h"

namespace tuvora::app {
namespace {

// What a page does in one showing.
enum class Act { kNext, kBack, kEsc, kConfirmedClose };

// It is global because the pages and the host both write to it; the fixture's SetUp clears it
// before each test.
std::vector<std::string> journal;  // every page showing and host action, in order

class ScriptedPage final : public WizardPage {
 public:
  ScriptedPage(std::string name, bool& quit, bool hasStepResult) : name_(std::move(name)), quit_(quit), hasStep_(hasStepResult) {}
  std::deque<Act> script;  // one act per showing; Next once it runs out

  // The step starts at kStepShown on each showing, the way the real page's show handler resets it,
  // so a step left from an earlier showing never carries over.
  void ShowModal() override {
    journal.push_back(name_);
    step_ = kStepShown;  // the page's own show handler
    // An empty script acts as Next, so a test scripts only the pages that must do something else.
    const Act act = script.empty() ? Act::kNext : script.front();
    if (!script.empty()) script.pop_front();
    switch (act) {
      case Act::kNext: step_ = kStepNext; break;
      case Act::kBack: step_ = kStepBack; break;
      case Act::kEsc: break;  // closed by Esc: keeps the 0 of its show handler
      // Sets quit and leaves the step at kStepShown, just as a confirmed close would.
      case Act::kConfirmedClose: quit_ = true; break;
    }
  }
  // A page built without a step result always answers 0, which the loop treats like Esc and so
  // moves forward.
  std::int32_t StepResult() const override { return hasStep_ ? step_ : 0; }

 private:
  std::string name_;
  bool& quit_;
  bool hasStep_;
  std::int32_t step_ = kStepShown;
};

class RecordingHost final : public MainWindowHost {
 public:
  bool advertAllowed = true;
  void HideMainWindow() override { journal.push_back("hide"); }
  void CloseMainWindow() override { journal.push_back("close"); }
  bool AdvertAllowed() override { return advertAllowed; }
  void ShowAdvert() override { journal.push_back("advert"); }
  void ShowSchedule() override { journal.push_back("schedule"); }
  void ShowResults() override { journal.push_back("results"); }
  void ShowHelp() override { journal.push_back("help"); }
};

class WizardLoop : public ::testing::Test {
 protected:
  void SetUp() override { journal.clear(); }
  bool quit = false;
  // The startup manager has no step result: it cannot send the loop back.
  ScriptedPage startup{"startup", quit, false}, registry{"registry", quit, true}, cleaner{"cleaner", quit, true},
      tweaks{"tweaks", quit, true}, memory{"memory", quit, true};
  // The page order here is the wizard's order: startup manager, registry, cleaner, tweaks, memory.
  WizardPages pages{&startup, &registry, &cleaner, &tweaks, &memory};
  RecordingHost host;
};

using Journal = std::vector<std::string>;

// After the results the host hides the window a second time, shows the advert and closes. The
// advert is allowed by default.
TEST_F(WizardLoop, NextThroughEveryPageEndsWithScheduleResultsAndTheAdvert) {
  RunWizard(pages, quit, host);
  EXPECT_EQ(journal, (Journal{"hide", "startup", "registry", "cleaner", "tweaks", "memory", "schedule", "results",
                              "hide", "advert", "close"}));
}

TEST_F(WizardLoop, BackReturnsOnePageAndNextFromThereGoesForwardAgain) {
  registry.script = {Act::kBack};  // back to the startup manager
  memory.script = {Act::kBack};    // back to the tweaks page
  // With the advert refused, the journal ends with results followed directly by close, with no
  // second hide.
  host.advertAllowed = false;
  RunWizard(pages, quit, host);
  EXPECT_EQ(journal, (Journal{"hide", "startup", "registry", "startup", "registry", "cleaner", "tweaks", "memory",
                              "tweaks", "memory", "schedule", "results", "close"}));
}

TEST_F(WizardLoop, BackOnTheStartupManagerIsNoStepBack) {
  startup.script = {Act::kBack};
  // RunWizardPages is called alone, so its journal holds no hide or close entries.
  RunWizardPages(pages, quit, host);
  EXPECT_EQ(journal, (Journal{"startup", "registry", "cleaner", "tweaks", "memory", "schedule", "results"}));
}

TEST_F(WizardLoop, EscOnEveryPageWalksForwardToScheduleAndResults) {
  for (auto* p : {&startup, &registry, &cleaner, &tweaks, &memory}) p->script = {Act::kEsc};
  // True means the loop reached the schedule and results without a quit.
  EXPECT_TRUE(RunWizardPages(pages, quit, host));
  EXPECT_EQ(journal, (Journal{"startup", "registry", "cleaner", "tweaks", "memory", "schedule", "results"}));
}

// Each of the first four pages is tried in turn, and quit and every script are reset between runs
// so an earlier case cannot leak into the next.
TEST_F(WizardLoop, ConfirmedCloseSkipsTheRemainingPagesScheduleAndResults) {
  ScriptedPage* const closable[] = {&startup, &registry, &cleaner, &tweaks};
  for (std::size_t i = 0; i < std::size(closable); ++i) {
    SCOPED_TRACE(i);
    ScriptedPage* page = closable[i];
    journal.clear();
    quit = false;
    for (auto* p : {&startup, &registry, &cleaner, &tweaks, &memory}) p->script.clear();
    page->script = {Act::kConfirmedClose};
    RunWizard(pages, quit, host);
    // At least four entries keep journal.size() - 3 in range.
    ASSERT_GE(journal.size(), 4u);
    EXPECT_EQ(journal[journal.size() - 3], "hide");
    EXPECT_EQ(journal[journal.size() - 2], "advert");
    EXPECT_EQ(journal.back(), "close");
    for (const auto& e : journal) {
      EXPECT_NE(e, "schedule");
      EXPECT_NE(e, "results");
    }
  }
  // The registry fixer case in full.
  journal.clear();
  quit = false;
  startup.script.clear();
  registry.script = {Act::kConfirmedClose};
  RunWizard(pages, quit, host);
  // The pages after the registry fixer never show; the close path follows at once.
  EXPECT_EQ(journal, (Journal{"hide", "startup", "registry", "hide", "advert", "close"}));
}

TEST_F(WizardLoop, QuitIsTestedBeforeTheStepResult) {
  // A page that both goes back and confirms quitting ends the wizard.
  class BackAndQuit final : public WizardPage {
   public:
    explicit BackAndQuit(bool& q) : quit(q) {}
    void ShowModal() override {
      journal.push_back("registry");
      quit = true;
    }
    // Back would show the startup manager again if the step were read before quit. The journal
    // stops at the registry because quit wins.
    std::int32_t StepResult() const override { return kStepBack; }
    bool& quit;
  } backAndQuit(quit);
  WizardPages mixed{&startup, &backAndQuit, &cleaner, &tweaks, &memory};
  // False reports that the wizard ended by quitting.
  EXPECT_FALSE(RunWizardPages(mixed, quit, host));
  EXPECT_EQ(journal, (Journal{"startup", "registry"}));
}

TEST_F(WizardLoop, WelcomeKeysEnterStartsTheWizardEscClosesWithoutAdvertF1ShowsHelp) {
  HandleWelcomeKey(27, pages, quit, host);  // Esc
  EXPECT_EQ(journal, (Journal{"close"})) << "Esc never shows the advert, even when allowed";

  journal.clear();
  HandleWelcomeKey(112, pages, quit, host);  // F1
  EXPECT_EQ(journal, (Journal{"help"}));

  journal.clear();
  HandleWelcomeKey(13, pages, quit, host);  // Enter: exactly like Next
  // Enter has to give exactly the journal of a direct RunWizard run. Quit is still false after the
  // first run because no page quit, so the second run starts from the same state.
  Journal viaEnter = journal;
  journal.clear();
  RunWizard(pages, quit, host);
  EXPECT_EQ(viaEnter, journal);

  journal.clear();
  // Any other key does nothing.
  HandleWelcomeKey('A', pages, quit, host);
  EXPECT_TRUE(journal.empty());
}

// CloseWithAdvert hides only when it then shows the advert; when the advert is refused it only
// closes.
TEST_F(WizardLoop, CloseButtonShowsTheAdvertOnlyWhenAllowed) {
  CloseWithAdvert(host);
  EXPECT_EQ(journal, (Journal{"hide", "advert", "close"}));
  journal.clear();
  host.advertAllowed = false;
  CloseWithAdvert(host);
  EXPECT_EQ(journal, (Journal{"close"}));
}

TEST(BlinkTimer, HighlightShowsOnOddTicksAndTheTimerStopsAfterTheSixth) {
  std::int32_t count = 0;
  const bool visible[] = {true, false, true, false, true, false};
  for (int tick = 1; tick <= 6; ++tick) {
    SCOPED_TRACE(tick);
    // NextBlinkStep advances the counter it is given, so the count equals the tick number. The
    // highlight shows on odd ticks, and the timer stop is requested on tick 6 alone.
    const BlinkStep step = NextBlinkStep(count);
    EXPECT_EQ(count, tick);
    EXPECT_EQ(step.highlightVisible, visible[tick - 1]);
    EXPECT_EQ(step.stopTimer, tick == 6);
  }
}

}  // namespace
}  // namespace tuvora::app
