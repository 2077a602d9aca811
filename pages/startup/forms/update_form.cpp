// TForm2d, the online update's progress window: 330 x 170, skin "Form9",
// created once after the startup page and shown modelessly by its Update
// button. Stop and Esc hide it, which cancels the running update.
#include <windows.h>

#include "common/host_name.h"
#include "common/language_files.h"
#include "common/limits.h"
#include "common/win32/registry/reg_unit.h"
#include "pages/startup/forms/form_parts.h"
#include "pages/startup/forms/startup_forms.h"
#include "ui/core/application.h"

namespace tuvora::startup {

using forms::AddTextLabel;

namespace {

constexpr wchar_t kSection[] = L"Update";
constexpr int kInfoLabelTop = 28;
const ui::TextFont kInfoFont{L"Arial", 12, true, false, false, ui::kTextGrey};

ui::FormArgs ProgressArgs() {
  ui::FormArgs args = kit::WindowArgs(L"TForm2d", L" Update", 330, 170);
  args.colour = ui::Rgb(240, 240, 240);
  args.position = ui::FormPosition::ScreenCentre;
  // Showing and closing need nothing of their own: closing only hides it.
  args.on_show.clear();
  args.on_close.clear();
  return args;
}

// The setting with its letter case kept (RegReadStr upper-cases a to z, and a
// server's login name is case-sensitive); ASCII only, else empty.
std::string NarrowSetting(const wchar_t* name) {
  const std::optional<RegRawValue> raw =
      RegReadRaw(HKEY_CURRENT_USER, kSettingsKey, name, limits::kMaxServerSettingBytes);
  if (!raw || (raw->type != REG_SZ && raw->type != REG_EXPAND_SZ)) return std::string();
  const std::wstring wide = RegStringData(raw->data);
  std::string narrow;
  for (wchar_t c : wide) {
    if (c > 0x7F) return std::string();
    narrow += static_cast<char>(c);
  }
  return narrow;
}

}  // namespace

TForm2d::TForm2d(const kit::PageContext& context) : PageWindow(context, ProgressArgs(), false) {
  AddSkin();
  AddTitle(10, 3, "ActionLabel");
  info1_ = &AddTextLabel(*this, "InfoLabel1", {20, kInfoLabelTop, 290, 32}, kInfoFont, ui::Alignment::Centre, true);
  info2_ = &AddTextLabel(*this, "InfoLabel2", {20, 72, 290, 15}, kInfoFont, ui::Alignment::Centre);
  ui::GaugeArgs gauge;
  gauge.name = "ProgressBar";
  gauge.bounds = {40, 96, 260, 17};
  gauge.font = {L"Arial", 11, false, false, false, ui::Rgb(57, 108, 129)};
  gauge_ = &Add<ui::Gauge>(gauge);
  AddPageButton(1, 112, 124, &TForm2d::Button1Click);

  Publish("CreateForm", &TForm2d::CreateForm);
  Publish("WMNCHitTest", &TForm2d::WMNCHitTest);

  // The update server from the settings when they are well-formed, else the maker's own.
  const std::string host = NarrowSetting(L"UpdateHost");
  const std::string user = NarrowSetting(L"UpdateUser");
  server_.host = IsPlainHostName(host) ? host : kDefaultUpdateHost;
  server_.user = IsPlainLoginText(user) ? user : kDefaultUpdateUser;
}

void TForm2d::CreateForm() {
  LoadSkin(L"Form9");
  Find<ui::Label>("ActionLabel")->SetCaption(context_.texts.Read(kSection, L"Update", L"Update"));
  button(1).label->SetCaption(context_.texts.Read(L"Buttons", L"Stop", L"Stop"));
  ShowServer();
}

void TForm2d::ShowServer() {
  info1_->SetCaption(context_.texts.Read(kSection, L"Connect", L"Connect to ") +
                     std::wstring(server_.host.begin(), server_.host.end()));
}

void TForm2d::SetServer(UpdateServer server) {
  server_ = std::move(server);
  if (handle()) ShowServer();
}

void TForm2d::WMNCHitTest(ui::Message& message) { DragBandHitTest(message, kInfoLabelTop); }

UpdateOutcome TForm2d::RunUpdate(StartupPage& page) {
  const ProgramFolders& program = context_.folders;
  const UpdateFolderSet folders{program.appDir, program.updateDir, program.baseDir};
  return update_.Run(page, server_, folders);
}

std::wstring TForm2d::Text(std::wstring_view section, std::wstring_view key, std::wstring_view englishDefault) {
  return context_.Text(section, key, englishDefault);
}

void TForm2d::Inform(const std::wstring& text) { context_.Inform(text); }

void TForm2d::PumpMessages() { ui::Application::Instance().ProcessMessages(); }

void TForm2d::ShowProgress() {
  if (!Visible()) Show();
  RedrawWindow(handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TForm2d::HideProgress() { Hide(); }

bool TForm2d::ProgressVisible() { return Visible(); }

void TForm2d::SetProgressText(const std::wstring& text) { info2_->SetCaption(text); }

int TForm2d::Gauge() { return gauge_->progress(); }

void TForm2d::SetGauge(int percent) { gauge_->SetProgress(percent); }

void TForm2d::WriteUpdateFlag(bool pending) { RegWriteBool(HKEY_CURRENT_USER, kSettingsKey, L"Update", pending); }

}  // namespace tuvora::startup
