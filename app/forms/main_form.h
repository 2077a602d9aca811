// The main window TForm1: the welcome page with its six hints and the large
// Next button, everything the program sets up when it starts, the wizard loop
// over the pages and the close path with the advert.
#pragma once

#include "app/core/main_flow.h"
#include "app/forms/shared.h"
#include "ui/core/skin_form.h"
#include "ui/core/timer.h"

namespace tuvora::app {

class MainForm final : public ui::SkinForm, private MainWindowHost {
 public:
  MainForm();

  // The pages in wizard order; set before the main window is shown.
  void SetWizardPages(const WizardPages& pages) { pages_ = pages; }
  // The schedule dialog, shown and released by the wizard after the memory page.
  void SetScheduleDialog(std::function<void()> show) { showSchedule_ = std::move(show); }

  ui::Timer& blinkTimer() { return *timer1_; }
  std::int32_t blinkCount() const { return blinkCount_; }

  // What the main window owns, for the forms made after it and their context.
  MainShared& shared() { return shared_; }
  // The language file while the window has it open, else the English defaults.
  const ui::Texts& texts() const;

 private:
  void CreateForm();
  void ShowForm();
  void TimerEvent();
  void WMNCHitTest(ui::Message& message);
  void FormKeyDown(ui::Component& sender, ui::KeyEvent& key);
  void InfoButtonClick();
  void HelpButtonClick();
  void CloseButtonClick() { CloseWithAdvert(*this); }
  void Button1Click() { RunWizard(pages_, shared_.wizard.quitWizard, *this); }
  void CloseForm(ui::CloseAction& action);
  void Button1MouseMove();
  void WndImageMouseMove();

  void ApplyTexts();
  void WriteCompatibilityLayer();

  // MainWindowHost
  void HideMainWindow() override { Hide(); }
  void CloseMainWindow() override { Close(); }
  bool AdvertAllowed() override;
  void ShowAdvert() override;
  void ShowSchedule() override;
  void ShowResults() override;
  void ShowHelp() override { HelpButtonClick(); }

  MainShared shared_;
  const ui::EnglishTexts english_;
  WizardPages pages_{};
  std::function<void()> showSchedule_;
  ui::Timer* timer1_ = nullptr;
  ui::Picture* button1A_ = nullptr;
  std::int32_t blinkCount_ = 0;
  bool closed_ = false;
};

}  // namespace tuvora::app
