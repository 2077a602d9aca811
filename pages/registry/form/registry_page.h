// The registry fixer page TForm3a: Scan indexes the system folders and runs
// the sixteen checks in five groups, Fix saves the undo journal and imports
// the fix script, Undo opens the undo manager. The work itself is the check
// library's CheckSession; this form shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pages/kit/page_kit.h"
#include "pages/registry/checks/check_session.h"
#include "ui/core/skin_form.h"
#include "ui/core/timer.h"

namespace tuvora::pages {

class RegistryPage final : public ui::SkinForm, public kit::WizardPage {
 public:
  // showUndoManager opens the undo manager modally.
  RegistryPage(const kit::PageContext& context, std::function<void()> showUndoManager);

  void ShowModal() override { ui::SkinForm::ShowModal(); }
  std::int32_t StepResult() const override { return stepResult_; }

  registry::CheckSession& session() { return *session_; }
  ui::Timer& timer() { return *timer1_; }
  int hintButton() const { return hintButton_; }
  bool scanning() const { return session_->busy(); }

 private:
  void CreateForm();
  void ShowForm();
  void TimerEvent();
  void Button1Click();  // Back
  void Button2Click();  // Undo
  void Button3Click();  // Scan / Stop
  void Button4Click();  // Fix
  void Button5Click();  // Next
  void DetailLabelClick(ui::Component& sender);
  void CloseButtonClick();
  void HelpButtonClick();
  void FormKeyDown(ui::Component& sender, ui::KeyEvent& key);
  void CloseForm(ui::CloseAction& action);
  void Button1MouseMove() { Hover(1); }
  void Button2MouseMove() { Hover(2); }
  void Button3MouseMove() { Hover(3); }
  void Button4MouseMove() { Hover(4); }
  void Button5MouseMove() { Hover(5); }
  void WndImageMouseMove();

  void Hover(int number);
  void ResetView();
  void SetCaptionsGrey(bool grey);
  void ShowGroupResult(int group, int count, const wchar_t* key, const wchar_t* english);
  void SetBarWidth(int group, int width);
  void StartBlink(int button);
  void EndScan();

  std::wstring Text(const wchar_t* section, const wchar_t* key, const wchar_t* english) const {
    return context_.Text(section, key, english);
  }

  kit::PageContext context_;
  std::function<void()> showUndoManager_;
  std::unique_ptr<registry::CheckSession> session_;
  ui::Timer* timer1_ = nullptr;
  int hintButton_ = 3;
  int hintTicks_ = 0;
  std::int32_t stepResult_ = 0;
};

}  // namespace tuvora::pages
