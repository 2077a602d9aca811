// The windows of the startup manager: TForm2a, the wizard's first page, and
// TForm2b, its detail wizard. Both are thin views: every handler hands over
// to StartupPage or DetailWizard (win32/startup_page.h) and only shows what
// they decide. The forms are created once at program start, the detail
// wizard first, and live until the program ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pages/kit/page_window.h"
#include "pages/startup/logic/detail_list.h"
#include "pages/startup/win32/online_update.h"
#include "pages/startup/win32/startup_page.h"
#include "ui/boxes/message_boxes.h"
#include "ui/controls/common_controls.h"
#include "ui/core/language.h"
#include "ui/core/skin_form.h"
#include "ui/core/timer.h"

namespace tuvora::startup {

class TForm2b final : public kit::PageWindow, private WindowHost {
 public:
  explicit TForm2b(const kit::PageContext& context);

  DetailList& details() { return details_; }
  // The removals of the startup page and this wizard, over the Startup folders the page read.
  StartupRemoval& removal() { return removal_; }
  DetailWizard& wizard() { return wizard_; }

 private:
  // WindowHost
  std::wstring Text(std::wstring_view section, std::wstring_view key, std::wstring_view englishDefault) override;
  bool Confirm(const std::wstring& text) override;
  void Inform(const std::wstring& text) override;
  void OpenWithShell(const std::wstring& target) override;

  void CreateForm();
  void ShowForm();
  void CloseForm(ui::CloseAction& action);
  void WMNCHitTest(ui::Message& message) { DragBandHitTest(message, 40, 474 - 8); }
  void Button1Click() { wizard_.OpenFolder(); }
  void Button2Click() { wizard_.AskSearch(); }
  void Button3Click();
  void Button4Click();
  void Button5Click() { Close(); }
  void Button6Click();

  // Shows what the wizard decided for the entry at the index.
  void ShowView(const DetailView& view);
  void ShowIcon(const std::wstring& file);

  DetailList details_;
  StartupRemoval removal_;
  DetailWizard wizard_;
  ui::Picture* icon_ = nullptr;
  ui::Picture* marks_[3] = {};
  ui::Label* values_[5] = {};
};

// The update server when the settings name none (or none well-formed).
inline constexpr char kDefaultUpdateHost[] = "ftp.brivanelabs.com";
inline constexpr char kDefaultUpdateUser[] = "anonymous@brivanelabs.com";

// TForm2d, the online update's progress window; it runs the update for the page.
class TForm2d final : public kit::PageWindow, private UpdateHost {
 public:
  explicit TForm2d(const kit::PageContext& context);

  // The Update button of the page: nothing while the page is busy or a run is under way.
  UpdateOutcome RunUpdate(StartupPage& page);
  // The update server (the settings UpdateHost and UpdateUser, port 21); tests point it elsewhere.
  void SetServer(UpdateServer server);
  const UpdateServer& server() const { return server_; }
  ui::Gauge& gauge() { return *gauge_; }
  // How the program's next start judges a downloaded library (its signer pins live with the
  // program); without one, no downloaded library is ever taken.
  void SetLibraryTrust(std::function<bool(const std::wstring& path)> trusted) { libraryTrusted_ = std::move(trusted); }

 private:
  // UpdateHost
  std::wstring Text(std::wstring_view section, std::wstring_view key, std::wstring_view englishDefault) override;
  void Inform(const std::wstring& text) override;
  void PumpMessages() override;
  void ShowProgress() override;
  void HideProgress() override;
  bool ProgressVisible() override;
  void SetProgressText(const std::wstring& text) override;
  int Gauge() override;
  void SetGauge(int percent) override;
  void WriteUpdateFlag(bool pending) override;
  bool LibraryApplies(const std::wstring& path) override { return libraryTrusted_ && libraryTrusted_(path); }

  void CreateForm();
  void ShowServer();
  // Above InfoLabel1 the window drags.
  void WMNCHitTest(ui::Message& message);
  void Button1Click() { Close(); }

  UpdateServer server_;
  std::function<bool(const std::wstring& path)> libraryTrusted_;
  OnlineUpdate update_{*this};
  ui::Label* info1_ = nullptr;
  ui::Label* info2_ = nullptr;
  ui::Gauge* gauge_ = nullptr;
};

class TForm2a final : public kit::PageWindow, public kit::WizardPage, private StartupPageHost {
 public:
  TForm2a(const kit::PageContext& context, TForm2b& detail);

  // The wizard loop shows the page modally; it leaves no step result.
  void ShowModal() override { ui::SkinForm::ShowModal(); }
  std::int32_t StepResult() const override { return 0; }

  StartupPage& page() { return page_; }
  ui::ListView& list() { return *list_; }
  ui::Timer& blinkTimer() { return *timer_; }
  // The progress window the Update button runs the online update in.
  void SetUpdateWindow(TForm2d* update) { update_ = update; }

 private:
  // StartupPageHost
  std::wstring Text(std::wstring_view section, std::wstring_view key, std::wstring_view englishDefault) override;
  bool Confirm(const std::wstring& text) override;
  void Inform(const std::wstring& text) override;
  void OpenWithShell(const std::wstring& target) override;
  void PumpMessages() override;
  void ShowRows(const StartupList& list) override;
  void ShowMark(size_t row, StartupMark mark) override;
  void ShowDetailWizard() override { detail_.ShowModal(); }
  void ShowBusyCursor(bool on) override;

  bool HandleMessage(UINT id, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

  void CreateForm();
  void ShowForm();
  void TimerEvent();
  void CloseForm(ui::CloseAction& action);
  void DestroyForm() { page_.Destroy(); }
  // F1 runs the page's help, Esc closes it through its normal close.
  void FormKeyDown(ui::Component& sender, ui::KeyEvent& key) override;
  void Button1Click() {
    if (update_) update_->RunUpdate(page_);
  }
  void Button2Click() { page_.DeleteSelected(Selected()); }
  void Button3Click() { Close(); }
  void InfoLabel1bClick() { page_.OpenDetailWizard(); }
  void MenuItem1Click() { page_.OpenFolder(Selected()); }
  void MenuItem2Click() { page_.Launch(Selected()); }
  void HelpButtonClick() { page_.Help(); }
  void CloseButtonClick();

  std::optional<size_t> Selected() const;
  std::wstring PageText(const wchar_t* key, const wchar_t* englishDefault) const;

  TForm2b& detail_;
  TForm2d* update_ = nullptr;
  StartupPage page_;
  ui::ImageList marks_{16, 16};
  ui::PopupMenu menu_;
  ui::ListView* list_ = nullptr;
  ui::Label* link_ = nullptr;
  ui::Timer* timer_ = nullptr;
  int blinkCount_ = 0;
};

// Posted by ShowForm: the list is filled once the window is on the screen.
inline constexpr UINT kRefreshListMessage = WM_APP + 21;

}  // namespace tuvora::startup
