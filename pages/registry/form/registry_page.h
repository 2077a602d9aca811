// The registry fixer page TForm3a: Scan indexes the system folders and runs
// the sixteen checks in five groups, Fix saves the undo journal and imports
// the fix script, Undo opens the undo manager. The work itself is the check
// library's CheckSession; this form shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pages/kit/wizard_page_form.h"
#include "pages/registry/checks/check_session.h"

namespace tuvora::pages {

class RegistryPage final : public kit::WizardPageForm {
 public:
  // showUndoManager opens the undo manager modally.
  RegistryPage(const kit::PageContext& context, std::function<void()> showUndoManager);

  registry::CheckSession& session() { return *session_; }
  ui::Timer& timer() { return *blinkTimer_; }
  int hintButton() const { return blinkTarget(); }
  bool scanning() const { return session_->busy(); }

 private:
  void CreateForm() override;
  void ShowForm() override;
  bool Busy() const override { return session_->busy(); }
  void PageClosed() override;
  void Hover(int number) override;
  void Button2Click();  // Undo
  void Button3Click();  // Scan / Stop
  void Button4Click();  // Fix
  void DetailLabelClick(ui::Component& sender);

  void ResetView();
  void SetCaptionsGrey(bool grey);
  void ShowGroupResult(int group, int count, const wchar_t* key, const wchar_t* english);
  void SetBarWidth(int group, int width);
  void EndScan();

  std::function<void()> showUndoManager_;
  std::unique_ptr<registry::CheckSession> session_;
};

}  // namespace tuvora::pages
