// The window of a wizard page after the first: the kit's page window and
// header, and what every such page does alike. It publishes the handlers all
// of them name (CreateForm, ShowForm, CloseForm, FormKeyDown, WMNCHitTest, the
// Help and Close glyphs, the moves over its image buttons and over the skin),
// leaves its step result through Back and Next, refuses to close while busy,
// and blinks the suggested button on its 200 ms timer. A page says only what
// is its own: its controls, what it does when made, shown and closed, when it
// is busy and how its buttons light.
#pragma once

#include <cstdint>
#include <string>

#include "pages/kit/page_window.h"
#include "ui/core/timer.h"

namespace tuvora::kit {

class WizardPageForm : public PageWindow, public WizardPage {
 public:
  void ShowModal() override { ui::SkinForm::ShowModal(); }
  std::int32_t StepResult() const override { return stepResult_; }

 protected:
  // args: the page's window (WizardPageArgs, or one of its own size);
  // headerText: the header's text colour; helpNotFound: the English default
  // of the page's Messages/HelpNotFound.
  WizardPageForm(const PageContext& context, ui::FormArgs args, ui::Colour headerText, const wchar_t* helpNotFound);

  // The page's own parts.
  virtual void CreateForm() = 0;
  virtual void ShowForm() = 0;
  // While busy, Back, Next and the Close glyph do nothing and the page does not close.
  virtual bool Busy() const = 0;
  // The page closes (it was not busy; the blink has stopped): what it lets go.
  virtual void PageClosed() {}
  // The mouse over image button n: by default it lights unless the page is busy.
  void Hover(int number) override;
  // The Close glyph: asks "Are you sure to skip other steps ?" and closes on Yes.
  virtual void CloseButtonClick();
  // One tick of the blink: lit shows the suggested button as a move over it
  // would, unlit as a move over the skin would.
  virtual void Blink(bool lit);

  // Back or Next: image button n whose click leaves the page with result.
  ui::ImageButton& AddStepButton(int number, int left, int top, StepResultValue result);
  // The blink timer (Timer1: 200 ms, off until StartBlink) and the button it
  // suggests until StartBlink names another (0 on a page whose Blink lights
  // something else).
  ui::Timer& AddBlinkTimer(int firstButton);
  // Blinks button, six ticks.
  void StartBlink(int button);
  int blinkTarget() const { return blinkTarget_; }

  // Leaves the page with the step result; nothing while busy.
  void Leave(std::int32_t result);
  void HelpButtonClick();
  std::wstring Text(const wchar_t* section, const wchar_t* key, const wchar_t* english) const {
    return context_.Text(section, key, english);
  }

  std::int32_t stepResult_ = kStepShown;
  ui::Timer* blinkTimer_ = nullptr;

 private:
  // F1 runs help, Esc closes the page through its normal close.
  void FormKeyDown(ui::Component& sender, ui::KeyEvent& key) override;
  void CloseForm(ui::CloseAction& action);
  void TimerEvent();

  const wchar_t* helpNotFound_;
  int blinkTarget_ = 0;
  std::int32_t blinkCount_ = 0;
};

}  // namespace tuvora::kit
