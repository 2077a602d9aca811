/*
 * Builds the three small skinned windows: the results, the About box and the advert. Each
 * constructor places its controls and publishes its handlers under the names the form arguments
 * and clickable labels refer to; CreateForm then loads the skin, fills the captions from the
 * closing_windows functions and places the controls whose position depends on their caption. Links
 * open through OpenLink, and the advert's Close button reports a ticked check box through the
 * writeShowPrimeWindow callback.
 */
#include "app/forms/closing_forms.h"

#include "app/forms/shared.h"

namespace tuvora::app {
namespace {

// The handler names set here must match the names each constructor publishes; all three windows
// open centred on the work area.
ui::FormArgs SmallWindowArgs(const wchar_t* className, const wchar_t* caption, int width, int height) {
  ui::FormArgs args;
  args.class_name = className;
  args.caption = caption;
  args.client_width = width;
  args.client_height = height;
  args.position = ui::FormPosition::WorkAreaCentre;
  args.on_create = "CreateForm";
  args.on_key_down = "FormKeyDown";
  // Hit tests go to whatever the form published as WMNCHitTest; the results window publishes
  // DragByTopBand under that name.
  args.messages = {{WM_NCHITTEST, "WMNCHitTest"}};
  return args;
}

// Centres an auto-sized label on the form's width.
void CentreLabel(ui::Form& form, ui::Label& label) { label.SetLeft((form.ClientWidth() - label.Width()) / 2); }

constexpr ui::Colour kLinkColour = ui::Rgb(0, 70, 170);

}  // namespace

ui::TextFont BodyFont(bool bold) { return {L"Arial", 13, bold, false, false, ui::kTextGrey}; }

ui::TextFont LinkFont() { return {L"Arial", 13, true, false, true, kLinkColour}; }

// Results ---------------------------------------------------------------------

ResultsForm::ResultsForm(const ui::Texts& texts, const WizardTotals& totals, std::wstring homePageUrl)
    : SkinForm(SmallWindowArgs(L"TForm7a", L"Feedback", 350, 330), false),
      texts_(texts),
      totals_(totals),
      homePageUrl_(std::move(homePageUrl)) {
  AddSkin();
  AddTitle(16, 3, "ActionLabel");
  for (int i = 0; i < 3; ++i) {
    // Tops 44, 92 and 140; the names InfoLabel1 to InfoLabel3 are the ones CreateForm looks up.
    AddTextLabel(*this, "InfoLabel" + std::to_string(i + 1), {19, 44 + 48 * i, 312, 37}, BodyFont(true),
             ui::Alignment::Centre, true);
  }
  AddTextLabel(*this, "FriendLabel1", {19, 200, 312, 18}, BodyFont(), ui::Alignment::Centre);
  // Only the top is final here: CreateForm centres the link once its caption gives it a width.
  AddTextLabel(*this, "FriendLabel2", {0, 224, 0, 0}, LinkFont(), ui::Alignment::Left, false, "FriendLabel2Click");
  AddImageButton(1, 115, 288);
  Publish("CreateForm", &ResultsForm::CreateForm);
  Publish("FriendLabel2Click", &ResultsForm::FriendLabel2Click);
  Publish("Button1Click", &ResultsForm::Button1Click);
  Publish("WMNCHitTest", &ResultsForm::DragByTopBand);
  Publish("FormKeyDown", &ResultsForm::FormKeyDown);
  Publish("Button1MouseMove", &ResultsForm::Button1MouseMove);
  Publish("WndImageMouseMove", &ResultsForm::WndImageMouseMove);
}

void ResultsForm::CreateForm() {
  LoadSkin(L"Form7");
  // The texts are built when the window is created, not in the constructor.
  const ResultsTexts t = MakeResultsTexts(texts_, totals_);
  Find<ui::Label>("ActionLabel")->SetCaption(t.title);
  Find<ui::Label>("InfoLabel1")->SetCaption(t.fixedLine);
  Find<ui::Label>("InfoLabel2")->SetCaption(t.cleanedLine);
  Find<ui::Label>("InfoLabel3")->SetCaption(t.memoryLine);
  Find<ui::Label>("FriendLabel1")->SetCaption(t.friendPrompt);
  auto* link = Find<ui::Label>("FriendLabel2");
  link->SetCaption(t.friendLink);
  // Centred after the caption is set: on the 350-pixel form a 200-pixel link gets left 75.
  CentreLabel(*this, *link);
  button(1).label->SetCaption(t.closeCaption);
}

// The letter is rebuilt from the texts at each click.
void ResultsForm::FriendLabel2Click() { OpenLink(handle(), FriendLetterUrl(texts_, homePageUrl_)); }

// About -----------------------------------------------------------------------

AboutForm::AboutForm(const ui::Texts& texts, std::wstring homePageUrl, std::wstring homePageHost,
                     std::wstring supportMailUrl, std::wstring supportMailbox)
    : SkinForm(SmallWindowArgs(L"TForm8a", L"About", 350, 330), false),
      texts_(texts),
      homePageUrl_(std::move(homePageUrl)),
      supportMailUrl_(std::move(supportMailUrl)) {
  AddSkin();
  // This title is fixed, not read from the language texts.
  AddTitle(16, 3, "ActionLabel").SetCaption(L"Tuvora");
  AddTextLabel(*this, "VersionLabel", {0, 50, 350, 18}, BodyFont(true), ui::Alignment::Centre);
  ui::PictureArgs logo;
  logo.name = "LogoImage";
  logo.bounds = {111, 74, 128, 112};
  logo.transparent = true;
  Add<ui::Picture>(logo);
  AddTextLabel(*this, "InternetLabel1", {20, 206, 110, 18}, BodyFont(), ui::Alignment::Right);
  AddTextLabel(*this, "MailLabel1", {20, 232, 110, 18}, BodyFont(), ui::Alignment::Right);
  // The labels show the bare host and mailbox, while their clicks open the full URLs held in the
  // members.
  AddTextLabel(*this, "InternetLabel2", {138, 206, 0, 0}, LinkFont(), ui::Alignment::Left, false, "InternetLabel2Click")
      .SetCaption(homePageHost);
  AddTextLabel(*this, "MailLabel2", {138, 232, 0, 0}, LinkFont(), ui::Alignment::Left, false, "MailLabel2Click")
      .SetCaption(supportMailbox);
  AddImageButton(1, 115, 288);
  Publish("CreateForm", &AboutForm::CreateForm);
  Publish("InternetLabel2Click", &AboutForm::InternetLabel2Click);
  Publish("MailLabel2Click", &AboutForm::MailLabel2Click);
  Publish("Button1Click", &AboutForm::Button1Click);
  Publish("WMNCHitTest", &AboutForm::WMNCHitTest);
  Publish("FormKeyDown", &AboutForm::FormKeyDown);
  Publish("Button1MouseMove", &AboutForm::Button1MouseMove);
  Publish("WndImageMouseMove", &AboutForm::WndImageMouseMove);
}

void AboutForm::CreateForm() {
  LoadSkin(L"Form7");
  // Shares the Form7 skin with the results window.
  Find<ui::Picture>("LogoImage")->SetPicture(ui::Bitmap::FromResource(L"AboutLogo"));
  const AboutTexts t = MakeAboutTexts(texts_);
  Find<ui::Label>("VersionLabel")->SetCaption(t.version);
  Find<ui::Label>("InternetLabel1")->SetCaption(t.internetPrompt);
  Find<ui::Label>("MailLabel1")->SetCaption(t.mailPrompt);
  button(1).label->SetCaption(t.closeCaption);
}

void AboutForm::InternetLabel2Click() { OpenLink(handle(), homePageUrl_); }

// SupportMailTarget adds the subject only when the mail URL holds an at sign.
void AboutForm::MailLabel2Click() { OpenLink(handle(), SupportMailTarget(supportMailUrl_)); }

void AboutForm::WMNCHitTest(ui::Message& message) {
  // The drag band is measured against the top of VersionLabel.
  DragBandHitTest(message, Find<ui::Label>("VersionLabel")->Top());
}

// Advert ----------------------------------------------------------------------

AdvertForm::AdvertForm(const ui::Texts& texts, std::int32_t languageId, std::wstring advertUrl,
                       std::wstring homePageUrl, std::wstring homePageHost,
                       std::function<void(bool)> writeShowPrimeWindow)
    : SkinForm(SmallWindowArgs(L"TForm8b", L"Brivane Prime", 390, 340), false),
      texts_(texts),
      languageId_(languageId),
      advertUrl_(std::move(advertUrl)),
      homePageUrl_(std::move(homePageUrl)),
      writeShowPrimeWindow_(std::move(writeShowPrimeWindow)) {
  AddSkin();
  ui::TextFont title{L"Verdana", 13, true, false, false, ui::Rgb(0, 0, 0)};
  AddTextLabel(*this, "ActionLabel", {16, 6, 0, 0}, title);
  // Default design positions for construction; CreateForm moves the controls for the language.
  const AdvertLayout design;
  ui::TextFont big{L"Verdana", 15, true, false, false, ui::kTitleColour};
  AddTextLabel(*this, "Label1a", {design.tryLeft, design.tryTop, 0, 0}, big);
  ui::TextFont bigLink = big;
  bigLink.underline = true;
  bigLink.colour = kLinkColour;
  AddTextLabel(*this, "Label1b", {design.linkLeft, design.linkTop, 0, 0}, bigLink, ui::Alignment::Left, false,
           "Label1bClick")
      .SetCaption(L"Brivane Prime!");
  AddTextLabel(*this, "Label2", {184, 96, 180, 87}, BodyFont(true), ui::Alignment::Centre, true);
  ui::CheckBoxArgs check;
  check.name = "Check1";
  check.bounds = {design.checkLeft, 226, design.checkWidth, 20};
  check.font = BodyFont();
  check.on_key_down = "FormKeyDown";
  // Kept for CreateForm and Button1Click; its own key handler sends keys typed while it has focus
  // to FormKeyDown.
  check_ = &Add<ui::CheckBox>(check);
  // Placed at left 0 until CreateForm centres it on the caption's width.
  AddTextLabel(*this, "Label3b", {0, 256, 0, 0}, LinkFont(), ui::Alignment::Left, false, "Label3bClick")
      .SetCaption(homePageHost);
  AddImageButton(1, 137, 296, 116, 26);
  Publish("CreateForm", &AdvertForm::CreateForm);
  Publish("Label1bClick", &AdvertForm::Label1bClick);
  Publish("Label3bClick", &AdvertForm::Label3bClick);
  Publish("Button1Click", &AdvertForm::Button1Click);
  Publish("WMNCHitTest", &AdvertForm::WMNCHitTest);
  Publish("FormKeyDown", &AdvertForm::FormKeyDown);
  Publish("Button1MouseMove", &AdvertForm::Button1MouseMove);
  Publish("WndImageMouseMove", &AdvertForm::WndImageMouseMove);
}

void AdvertForm::CreateForm() {
  LoadSkin(L"Form8b", ui::kSkinBand, L"AdvertButtonA", L"AdvertButtonB");
  const AdvertTexts t = MakeAdvertTexts(texts_);
  Find<ui::Label>("ActionLabel")->SetCaption(t.title);
  auto* tryWord = Find<ui::Label>("Label1a");
  tryWord->SetCaption(t.tryWord);
  Find<ui::Label>("Label2")->SetCaption(t.message);
  check_->SetCaption(t.dontShowAgain);
  button(1).label->SetCaption(t.closeCaption);

  // Computed after the try word's caption is set, because linkLeft depends on its width: 184 plus
  // 30 plus 6 gives 220 for a 30-pixel word.
  const AdvertLayout layout = AdvertLayoutFor(languageId_, tryWord->Width());
  tryWord->SetLeft(layout.tryLeft);
  tryWord->SetTop(layout.tryTop);
  auto* link = Find<ui::Label>("Label1b");
  link->SetLeft(layout.linkLeft);
  link->SetTop(layout.linkTop);
  // Only the left and width change; the check box keeps its top and height.
  check_->SetBounds({layout.checkLeft, check_->Top(), layout.checkWidth, check_->Height()});
  auto* host = Find<ui::Label>("Label3b");
  // On the 390-pixel form a 150-pixel host label gets left 120.
  host->SetLeft((ClientWidth() - host->Width()) / 2);
}

void AdvertForm::Label1bClick() { OpenLink(handle(), advertUrl_); }

void AdvertForm::Label3bClick() { OpenLink(handle(), homePageUrl_); }

void AdvertForm::Button1Click() {
  // Only a ticked box with a callback writes false; leaving it unticked never writes true, and the
  // window closes either way.
  if (check_->Checked() && writeShowPrimeWindow_) writeShowPrimeWindow_(false);
  Close();
}

// The advert's drag band is measured against the try word's top.
void AdvertForm::WMNCHitTest(ui::Message& message) { DragBandHitTest(message, Find<ui::Label>("Label1a")->Top()); }

}  // namespace tuvora::app
