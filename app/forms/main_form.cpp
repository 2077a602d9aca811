#include "app/forms/main_form.h"

#include <shellapi.h>

#include "app/core/settings_table.h"
#include "app/forms/closing_forms.h"
#include "app/forms/shared.h"
#include "app/win/registry_settings.h"
#include "app/win/update_files.h"
#include "common/language_files.h"
#include "common/win32/journal/fix_script.h"
#include "common/win32/program/local_clock.h"
#include "common/win32/program/program_entry.h"
#include "common/win32/registry/reg_unit.h"

namespace tuvora::app {
namespace {

constexpr int kDragBandHeight = 40;
// The Next arrow of the skin, which its highlight picture covers.
constexpr ui::Bounds kNextArrow{428, 223, 165, 170};

ui::FormArgs MainArgs() {
  ui::FormArgs args = kit::WindowArgs(L"TForm1", L"Tuvora", 594, 590);
  args.position = ui::FormPosition::WorkAreaCentre;
  args.app_window = true;
  return args;
}

ui::Picture& AddGlyph(ui::Form& form, const char* name, int left, const char* onClick) {
  return AddClickablePicture(form, name, {left, 16, 17, 16}, onClick);
}

}  // namespace

MainForm::MainForm() : SkinForm(MainArgs(), false) {
  AddSkin();
  AddTitle(30, 10).SetCaption(L"Tuvora");
  AddTextLabel(*this, "TopLabel", {57, 54, 480, 56}, {L"Arial", 13, true, false, false, ui::kTitleColour},
               ui::Alignment::Centre, true);
  for (int i = 1; i <= 5; ++i) {
    AddTextLabel(*this, "Label" + std::to_string(i), {40, 84 + 60 * i, 360, 44}, BodyFont(), ui::Alignment::Left, true);
  }
  // The round arrow the user sees is drawn on the skin; its highlight picture
  // shows only now and then, and a hidden picture takes no mouse. The arrow's
  // rectangle itself, under the highlight, paints nothing and takes the mouse
  // as the highlight does: a move lights it, a click goes on to the wizard.
  AddClickablePicture(*this, "Button1Area", kNextArrow, "Button1Click", "Button1MouseMove");
  button1A_ = &AddClickablePicture(*this, "Button1A", kNextArrow, "Button1Click", "Button1MouseMove");
  ui::LabelArgs nextCaption;
  nextCaption.name = "Button1Label";
  nextCaption.bounds = {428, 346, 165, 18};
  nextCaption.auto_size = false;
  nextCaption.alignment = ui::Alignment::Centre;
  nextCaption.cursor = ui::Cursor::Hand;
  nextCaption.font = {L"Verdana", 13, true, false, false, ui::Rgb(255, 255, 255)};
  nextCaption.on_click = "Button1Click";
  nextCaption.on_mouse_move = "Button1MouseMove";
  Add<ui::Label>(nextCaption);
  AddGlyph(*this, "InfoButton", 507, "InfoButtonClick");
  AddGlyph(*this, "HelpButton", 526, "HelpButtonClick");
  AddGlyph(*this, "CloseButton", 544, "CloseButtonClick");
  ui::TimerArgs timer;
  timer.name = "Timer1";
  timer.interval = 300;
  timer.enabled = false;
  timer.on_timer = "TimerEvent";
  timer1_ = &Add<ui::Timer>(timer);

  Publish("CreateForm", &MainForm::CreateForm);
  Publish("ShowForm", &MainForm::ShowForm);
  Publish("TimerEvent", &MainForm::TimerEvent);
  Publish("WMNCHitTest", &MainForm::WMNCHitTest);
  Publish("FormKeyDown", &MainForm::FormKeyDown);
  Publish("InfoButtonClick", &MainForm::InfoButtonClick);
  Publish("HelpButtonClick", &MainForm::HelpButtonClick);
  Publish("CloseButtonClick", &MainForm::CloseButtonClick);
  Publish("Button1Click", &MainForm::Button1Click);
  Publish("CloseForm", &MainForm::CloseForm);
  Publish("Button1MouseMove", &MainForm::Button1MouseMove);
  Publish("WndImageMouseMove", &MainForm::WndImageMouseMove);
}

const ui::Texts& MainForm::texts() const {
  return shared_.languageIni ? static_cast<const ui::Texts&>(*shared_.languageIni) : english_;
}

void MainForm::CreateForm() {
  MainShared& shared = shared_;
  // The window's shape comes from the skin's wide band; the form sits at the work area's centre.
  LoadSkin(L"MainSkin", ui::kSkinBandWide);
  button1A_->SetPicture(ui::Bitmap::FromResource(L"MainNext"));
  Find<ui::Picture>("InfoButton")->SetPicture(ui::Bitmap::FromResource(L"MainInfoGlyph"));
  Find<ui::Picture>("HelpButton")->SetPicture(ui::Bitmap::FromResource(L"MainHelpGlyph"));
  Find<ui::Picture>("CloseButton")->SetPicture(ui::Bitmap::FromResource(L"MainCloseGlyph"));
  // The program's folders and the system version come first: the settings and texts below need them.
  shared.folders = InitPaths();
  shared.windowsMajorVersion = SystemMajorVersion();
  WriteCompatibilityLayer();
  // The start-up settings walk (it also writes the defaults of the settings still missing).
  shared.wizard.quitWizard = false;
  RegistrySettings settings(HKEY_CURRENT_USER, kSettingsKey);
  const SettingsClock clock = LocalSettingsClock();
  const StartupSettings start = WalkStartupSettings(settings, clock.today, clock.timeOfDay);
  shared.languageId = start.languageId;
  shared.schedule = start.schedule;
  shared.addresses = ReadMakerAddresses(settings);
  shared.homePageUrl = HomePageUrl(shared.addresses);
  shared.supportMailUrl = SupportMailUrl(shared.addresses);
  shared.advertUrl = AdvertUrl(shared.addresses);
  // The language file of the chosen language (a doubled separator after the program folder is accepted).
  shared.languageIni =
      std::make_unique<ui::IniTexts>(shared.folders.appDir + L"\\" + std::wstring(LanguageFileName(start.languageId)));
  ApplyTexts();
  // Each run starts with an empty undo journal and download list.
  shared.undoJournal.Clear();
  shared.updateList.clear();
  shared.infoBox = std::make_unique<ui::InfoBox>(texts());
  shared.infoBox->Create();
  shared.wizard.totals = {};
  blinkCount_ = 0;
  // Downloads that the last update run left waiting are applied before the wizard starts.
  if (start.updatePending) {
    WindowsUpdateFiles files([] { ui::Application::Instance().ProcessMessages(); });
    PinnedSignerTrust libraries(BuildSignerPins());
    EngineKeyBaseTrust bases;
    ApplyPendingUpdates({shared.folders.appDir, shared.folders.updateDir, shared.folders.baseDir}, files, libraries,
                        bases, settings);
  }
}

void MainForm::WriteCompatibilityLayer() { WriteRunAsAdminLayer(shared_.windowsMajorVersion); }

void MainForm::ApplyTexts() {
  const ui::Texts& t = texts();
  Find<ui::Label>("TopLabel")->SetCaption(t.Read(L"Page0", L"Hint0",
      L"The wizard is the fastest and most productive way of making your pc error-free and more efficient. "
      L"All you need is a few minutes and to follow simple instructions."));
  Find<ui::Label>("Label1")->SetCaption(
      t.Read(L"Page0", L"Hint1", L"Auto loading is an important feature influencing the PC operation speed."));
  Find<ui::Label>("Label2")->SetCaption(t.Read(
      L"Page0", L"Hint2", L"PC operation causes errors, which get accumulated and influence PC efficiency."));
  Find<ui::Label>("Label3")->SetCaption(t.Read(L"Page0", L"Hint3", L"Do not accumulate temporary files!"));
  Find<ui::Label>("Label4")->SetCaption(t.Read(L"Page0", L"Hint4", L"Tune Windows for maximum efficiency!"));
  Find<ui::Label>("Label5")->SetCaption(t.Read(
      L"Page0", L"Hint5", L"Use the Boost Windows unique option and observe a real rise in operation efficiency!"));
  Find<ui::Label>("Button1Label")->SetCaption(t.Read(L"Buttons", L"Next", L"Next"));
}

void MainForm::ShowForm() {
  shared_.wizard.totals = {};
  blinkCount_ = 0;
  timer1_->SetEnabled(true);
}

void MainForm::TimerEvent() {
  const BlinkStep step = NextBlinkStep(blinkCount_);
  if (step.highlightVisible) {
    Button1MouseMove();
  } else {
    WndImageMouseMove();
  }
  if (step.stopTimer) timer1_->SetEnabled(false);
}

void MainForm::WMNCHitTest(ui::Message& message) {
  // The column limit is an offset from the window's left: the band ends 8 pixels before the glyphs.
  DragBandHitTest(message, kDragBandHeight, Find<ui::Picture>("InfoButton")->Left() - 8);
}

void MainForm::FormKeyDown(ui::Component&, ui::KeyEvent& key) {
  HandleWelcomeKey(key.key, pages_, shared_.wizard.quitWizard, *this);
}

void MainForm::InfoButtonClick() {
  const MainShared& shared = shared_;
  AboutForm about(texts(), shared.homePageUrl, shared.addresses.homePageHost, shared.supportMailUrl,
                  shared.addresses.supportMailbox);
  about.Create();
  about.ShowModal();
}

void MainForm::HelpButtonClick() {
  if (kit::OpenHelpFile(handle(), shared_.folders.appDir)) return;
  ui::InfoBox& box = *shared_.infoBox;
  box.SetMessage(texts().Read(L"Messages", L"HelpNotFound", L"Help file not found!"));
  box.ShowModal();
}

void MainForm::CloseForm(ui::CloseAction&) {
  // Closing is never refused; the shared objects go with the main window.
  if (closed_) return;
  closed_ = true;
  timer1_->SetEnabled(false);
  MainShared& shared = shared_;
  shared.languageIni.reset();
  shared.undoJournal.Clear();
  shared.updateList.clear();
  shared.infoBox.reset();
  DeleteFixFile(shared.folders.undoDir);
}

void MainForm::Button1MouseMove() {
  if (!button1A_->Visible()) button1A_->Show();
}

void MainForm::WndImageMouseMove() {
  if (button1A_->Visible()) button1A_->Hide();
}

bool MainForm::AdvertAllowed() { return RegReadBool(HKEY_CURRENT_USER, kSettingsKey, setting::kShowPrimeWindow); }

void MainForm::ShowAdvert() {
  const MainShared& shared = shared_;
  AdvertForm advert(texts(), shared.languageId, shared.advertUrl, shared.homePageUrl, shared.addresses.homePageHost,
                    [](bool show) { RegWriteBool(HKEY_CURRENT_USER, kSettingsKey, setting::kShowPrimeWindow, show); });
  advert.Create();
  advert.ShowModal();
}

void MainForm::ShowSchedule() {
  if (showSchedule_) showSchedule_();
}

void MainForm::ShowResults() {
  ResultsForm results(texts(), shared_.wizard.totals, shared_.homePageUrl);
  results.Create();
  results.ShowModal();
}

}  // namespace tuvora::app
