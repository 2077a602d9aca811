/*
 * Gives every wizard page its shared behaviour: step buttons that set stepResult_ and close the
 * page, a Close glyph that asks before closing, F1 help and Esc through the kit, and a timer that
 * blinks the suggested button. Busy() gates each way out: Leave and CloseButtonClick return early,
 * CloseForm sets the close action to None, and Hover lights nothing. On a close that goes ahead,
 * the blink timer is stopped before PageClosed runs, so a page's own cleanup never sees another
 * tick.
 */
#include "pages/kit/wizard_page_form.h"

namespace tuvora::kit {

WizardPageForm::WizardPageForm(const PageContext& context, ui::FormArgs args, ui::Colour headerText,
                               const wchar_t* helpNotFound)
    : PageWindow(context, std::move(args)), helpNotFound_(helpNotFound) {
  AddPageHeader(*this, headerText);
  Publish("CreateForm", &WizardPageForm::CreateForm);
  Publish("ShowForm", &WizardPageForm::ShowForm);
  Publish("CloseForm", &WizardPageForm::CloseForm);
  Publish("WMNCHitTest", &WizardPageForm::DragLeftOfHelp);
  Publish("HelpButtonClick", &WizardPageForm::HelpButtonClick);
  Publish("CloseButtonClick", &WizardPageForm::CloseButtonClick);
}

ui::ImageButton& WizardPageForm::AddStepButton(int number, int left, int top, StepResultValue result) {
  // The lambda captures result by value, so Back and Next each keep their own result while sharing
  // Leave and its busy check.
  return AddPageButton(number, left, top, [this, result] { Leave(result); });
}

ui::Timer& WizardPageForm::AddBlinkTimer(int firstButton) {
  blinkTarget_ = firstButton;
  blinkTimer_ = &Add<ui::Timer>(ui::TimerArgs{"Timer1", 200, false, "TimerEvent"});
  Publish("TimerEvent", &WizardPageForm::TimerEvent);
  return *blinkTimer_;
}

void WizardPageForm::StartBlink(int button) {
  blinkTarget_ = button;
  // Resetting the count restarts the full run of ticks even if a blink is still running, so a
  // second StartBlink never ends early.
  blinkCount_ = 0;
  blinkTimer_->SetEnabled(true);
}

void WizardPageForm::TimerEvent() {
  const BlinkStep step = NextBlinkStep(blinkCount_);
  // The last tick leaves the suggestion unlit.
  Blink(step.highlightVisible && !step.stopTimer);
  // Stopping the timer here, on the tick NextBlinkStep marks as the last one, is what ends the
  // blink; the count is left where it stopped until the next StartBlink.
  if (step.stopTimer) blinkTimer_->SetEnabled(false);
}

void WizardPageForm::Blink(bool lit) {
  if (lit) {
    Hover(blinkTarget_);
  } else {
    WndImageMouseMove();
  }
}

void WizardPageForm::Hover(int number) {
  if (!Busy()) HighlightButton(number);
}

void WizardPageForm::Leave(std::int32_t result) {
  if (Busy()) return;
  stepResult_ = result;
  Close();
}

void WizardPageForm::CloseButtonClick() {
  if (Busy()) return;
  if (context_.ConfirmQuitWizard()) Close();
}

void WizardPageForm::HelpButtonClick() { context_.ShowHelp(handle(), helpNotFound_); }

void WizardPageForm::FormKeyDown(ui::Component&, ui::KeyEvent& key) {
  AnswerPageKey(*this, key, [this] { HelpButtonClick(); });
}

void WizardPageForm::CloseForm(ui::CloseAction& action) {
  if (Busy()) {
    action = ui::CloseAction::None;
    return;
  }
  // blinkTimer_ stays null on a page that never called AddBlinkTimer, so this guard lets such
  // pages close.
  if (blinkTimer_) blinkTimer_->SetEnabled(false);
  PageClosed();
}

}  // namespace tuvora::kit
