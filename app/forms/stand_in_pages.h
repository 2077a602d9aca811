// A stand-in wizard page for the wizard loop's own tests: it follows the pages'
// conventions (Back, Next, Esc, the Close glyph with its question) and can close
// itself as soon as it is shown, so the wizard runs straight through to the
// results without any real page behind it.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/core/language.h"

#include "app/core/main_flow.h"
#include "ui/core/skin_form.h"

namespace tuvora::app {

class StandInPage final : public ui::SkinForm, public WizardPage {
 public:
  struct Args {
    const wchar_t* className;  // the real page's form name, e.g. L"TForm3a"
    const wchar_t* caption;    // also its heading
    bool canGoBack = true;     // the startup manager has no Back (and no step result)
    bool asksBeforeQuit = true;  // the memory boost page's Close leaves it like Next
  };
  StandInPage(Args args, const ui::Texts& texts, bool& quitWizard, std::function<bool()> confirmQuit);

  // The program's stand-ins close themselves when shown; tests drive them instead.
  void SetClosesItself(bool closes) { closesItself_ = closes; }

  void ShowModal() override { ui::SkinForm::ShowModal(); }
  std::int32_t StepResult() const override { return stepResult_; }

 private:
  void CreateForm();
  void ShowForm();
  void Button1Click();  // Back
  void Button2Click();  // Next
  void CloseButtonClick();
  void FormKeyDown(ui::Component& sender, ui::KeyEvent& key) { CloseOnEscape(sender, key); }
  void Button1MouseMove() { HighlightButton(1); }
  void Button2MouseMove() { HighlightButton(2); }
  void WndImageMouseMove() { ResetButtons(); }

  Args args_;
  const ui::Texts& texts_;
  bool& quitWizard_;
  std::function<bool()> confirmQuit_;
  bool closesItself_ = true;
  std::int32_t stepResult_ = 0;
};

}  // namespace tuvora::app
