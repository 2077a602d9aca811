// The page kit's shared behaviour on a bare page built from it: the Close
// glyph's question and the quit flag, and the pages' keys; and on a bare
// wizard page built on its page window: Back and Next, the busy page, the
// button moves and the blink.
#include <gtest/gtest.h>

#include "pages/kit/page_kit.h"
#include "pages/kit/testing/test_kit.h"
#include "pages/kit/wizard_page_form.h"
#include "ui/core/application.h"
#include "ui/testing/form_driver.h"

namespace tuvora::kit {
namespace {

// The smallest page: the kit's window and the handlers it names, its Close
// glyph asking the kit's question, its keys answered by the kit.
class BarePage final : public ui::SkinForm {
 public:
  // Each handler is published under the name the window args and the CloseButton picture use;
  // "CloseButtonClick" is the click name the picture gets just above.
  explicit BarePage(const PageContext& context)
      : SkinForm(WizardPageArgs(L"TKitTestPage", L"Kit test", {L"Arial", 13, false, false, false, ui::kTextGrey})),
        context_(context) {
    AddClickablePicture(*this, "CloseButton", {470, 4, 15, 15}, "CloseButtonClick");
    Publish("CreateForm", &BarePage::CreateForm);
    Publish("ShowForm", &BarePage::ShowForm);
    Publish("CloseForm", &BarePage::CloseForm);
    Publish("FormKeyDown", &BarePage::FormKeyDown);
    Publish("WMNCHitTest", &BarePage::WMNCHitTest);
    Publish("CloseButtonClick", &BarePage::CloseButtonClick);
  }

  int helpShown = 0;

 private:
  void CreateForm() {}
  void ShowForm() {}
  void CloseForm(ui::CloseAction&) {}
  // F1 runs the callback, so helpShown counts help requests; the test shows AnswerPageKey answers
  // Esc by closing the page.
  void FormKeyDown(ui::Component&, ui::KeyEvent& key) { AnswerPageKey(*this, key, [this] { ++helpShown; }); }
  void WMNCHitTest(ui::Message& message) { DragByTopBand(message); }
  // Only a true answer from ConfirmQuitWizard closes; the first test expects that answer to also
  // set the wizard's quitWizard flag.
  void CloseButtonClick() {
    if (context_.ConfirmQuitWizard()) Close();
  }

  PageContext context_;
};

class PageKitTest : public ::testing::Test {
 protected:
  PageKitTest() { ui::Application::Instance().Initialize(); }

  ui::testing::FormDriver driver_;
  testing::TestKit kit_;
  // Declared after kit_ because it is built from kit_.context(): members are made in declaration
  // order, so moving it above kit_ would read a context not yet made.
  BarePage page_{kit_.context()};
};

TEST_F(PageKitTest, TheCloseGlyphAsksAndOnlyYesQuitsTheWizardAndClosesThePage) {
  struct Case {
    const char* answer;
    int button;  // of the confirmation box: 1 Yes, 2 No
    bool quits;
  };
  // No runs before Yes because quitWizard is never reset; with Yes first, the No round would see
  // the flag already set. The page is created and shown again each round, since Yes closes it.
  for (const Case& c : {Case{"No", 2, false}, Case{"Yes", 1, true}}) {
    SCOPED_TRACE(c.answer);
    page_.Create();
    page_.Show();
    std::wstring asked;
    // The handler answers the next modal box titled Confirmation: it records the question and
    // clicks the chosen button. AllModalsMet then checks that the box really appeared.
    driver_.WhenModal(L"Confirmation", [&](ui::Form& box) {
      auto& confirm = static_cast<ui::ConfirmBox&>(box);
      asked = confirm.message();
      driver_.Click(*confirm.button(c.button).a);
    });
    driver_.Click(*page_.Find<ui::Picture>("CloseButton"));
    EXPECT_TRUE(driver_.AllModalsMet());
    EXPECT_EQ(asked, L"Are you sure to skip other steps ?");
    EXPECT_EQ(kit_.wizard().quitWizard, c.quits);
    EXPECT_EQ(page_.Visible(), !c.quits);
  }
}

// F1 must not close the page, and Esc must close it without asking, without counting help again
// and without setting quitWizard.
TEST_F(PageKitTest, F1ShowsHelpAndEscClosesThePageWithoutQuittingTheWizard) {
  page_.Create();
  page_.Show();
  driver_.PressKey(page_, VK_F1);
  EXPECT_EQ(page_.helpShown, 1);
  EXPECT_TRUE(page_.Visible()) << "F1 is used up by the help";
  driver_.PressKey(page_, VK_ESCAPE);
  EXPECT_FALSE(page_.Visible());
  EXPECT_EQ(page_.helpShown, 1);
  EXPECT_FALSE(kit_.wizard().quitWizard);
}

// The smallest wizard page: Back (1), an action button (2), Next (3), the
// blink timer suggesting the action, and a busy flag the test sets.
class BareWizardPage final : public WizardPageForm {
 public:
  // Buttons 1 and 3 leave with kStepBack and kStepNext, button 2 only counts into acted, and the
  // blink timer first targets button 2.
  explicit BareWizardPage(const PageContext& context)
      : WizardPageForm(context, WizardPageArgs(L"TKitWizardPage", L"Kit wizard page", {L"Arial", 13, false, false,
                                                                                        false, ui::kTextGrey}),
                       ui::kTextGrey, L"Help file not found !") {
    AddStepButton(1, 24, 458, kStepBack);
    AddPageButton(2, 192, 458, &BareWizardPage::Act);
    AddStepButton(3, 360, 458, kStepNext);
    AddBlinkTimer(2);
  }

  bool busy = false;
  int acted = 0;
  int closings = 0;
  ui::Timer& timer() { return *blinkTimer_; }
  // A button counts as lit when its b picture is visible, which is how the hover and blink checks
  // read it.
  bool Lit(int number) { return button(number).b->Visible(); }

 private:
  void CreateForm() override { LoadPageHeader(*this, L"Top", L"Hint"); }
  void ShowForm() override {
    // Resetting the result on each show lets the loop in the Back and Next test read kStepShown
    // again after the page was left once.
    stepResult_ = kStepShown;
    StartBlink(2);
  }
  bool Busy() const override { return busy; }
  void PageClosed() override { ++closings; }
  void Act() { ++acted; }
};

class WizardPageFormTest : public ::testing::Test {
 protected:
  WizardPageFormTest() {
    ui::Application::Instance().Initialize();
    // The page is created once here, and each test shows it as often as it needs.
    page_.Create();
  }

  ui::testing::FormDriver driver_;
  testing::TestKit kit_;
  BareWizardPage page_{kit_.context()};
};

TEST_F(WizardPageFormTest, BackAndNextLeaveTheirStepResultAndABusyPageNeitherLeavesNorCloses) {
  const struct {
    int button;
    std::int32_t result;
  } cases[] = {{1, kStepBack}, {3, kStepNext}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    page_.Show();
    EXPECT_EQ(page_.StepResult(), kStepShown);
    page_.busy = true;
    const int closings = page_.closings;
    // While busy, a click, Esc and a direct Close must all leave the page visible, keep its
    // result, and not run PageClosed.
    driver_.Click(*page_.button(c.button).label);
    driver_.PressKey(page_, VK_ESCAPE);
    page_.Close();
    EXPECT_TRUE(page_.Visible());
    EXPECT_EQ(page_.StepResult(), kStepShown);
    EXPECT_EQ(page_.closings, closings);
    page_.busy = false;
    driver_.Click(*page_.button(c.button).label);
    EXPECT_FALSE(page_.Visible());
    EXPECT_EQ(page_.StepResult(), c.result);
    EXPECT_EQ(page_.closings, closings + 1);
  }
  // Button 2 is not a step button: its click runs Act and does not leave the page.
  driver_.Click(*page_.button(2).label);
  EXPECT_EQ(page_.acted, 1);
}

TEST_F(WizardPageFormTest, ButtonsLightUnderTheMouseUnlessBusyAndTheBlinkEndsUnlitAfterSixTicks) {
  page_.Show();
  // Hovering lights button 3, a move over the skin unlights it, and a busy page lights nothing
  // even under the mouse.
  driver_.MoveMouse(*page_.button(3).a);
  EXPECT_TRUE(page_.Lit(3));
  driver_.MoveMouse(page_.wnd_image());
  EXPECT_FALSE(page_.Lit(3));
  page_.busy = true;
  driver_.MoveMouse(*page_.button(1).a);
  EXPECT_FALSE(page_.Lit(1));
  page_.busy = false;

  // ShowForm started the blink on button 2, so the timer is already running.
  ASSERT_TRUE(page_.timer().Enabled());
  for (int tick = 1; tick <= 6; ++tick) {
    SCOPED_TRACE(tick);
    driver_.FireTimer(page_.timer());
    // Tick by tick: 1, 3 and 5 are lit, 2 and 4 unlit; tick 6 is even and the last, so the button
    // ends unlit and the timer is off.
    EXPECT_EQ(page_.Lit(2), tick % 2 == 1 && tick < 6);
    EXPECT_EQ(page_.timer().Enabled(), tick < 6);
  }
}

}  // namespace
}  // namespace tuvora::kit
