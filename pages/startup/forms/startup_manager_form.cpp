// TForm2a, the startup manager page: 500 x 499, skin "Form1".
#include <windows.h>

#include "pages/startup/forms/form_parts.h"
#include "pages/startup/forms/startup_forms.h"
#include "ui/core/application.h"

namespace tuvora::startup {

using forms::AddTextLabel;
using forms::AddPicture;

namespace {

constexpr wchar_t kPage[] = L"Page1";
const ui::TextFont kText{L"Arial", 13, false, false, false, ui::kTextGrey};

ui::FormArgs PageArgs() {
  ui::FormArgs args = kit::WindowArgs(L"TForm2a", L"Startup Manager", 500, 499);
  // The destroy event is bound by name to DestroyForm, which passes it on to page_.Destroy.
  args.on_destroy = "DestroyForm";
  return args;
}

ui::TextFont Bold(ui::TextFont font) {
  font.bold = true;
  return font;
}

}  // namespace

// The page works on the detail form's list and removal, so both windows share them; detail_ is a
// reference, so the detail form has to outlive this one.
TForm2a::TForm2a(const kit::PageContext& context, TForm2b& detail)
    : PageWindow(context, PageArgs()),
      detail_(detail),
      page_(*this, detail.details(), detail.removal(), context.folders, context.windowsMajorVersion) {
  AddSkin();
  AddTitle(16, 2).SetCaption(L"Tuvora");
  AddPicture(*this, "HelpButton", {454, 4, 15, 15}, L"HelpGlyph", "HelpButtonClick");
  AddPicture(*this, "CloseButton", {470, 4, 15, 15}, L"CloseGlyph", "CloseButtonClick");
  AddTextLabel(*this, "TopLabel", {8, 32, 480, 16}, Bold({L"Arial", 13, false, false, false, forms::kTeal}),
           ui::Alignment::Centre);
  AddPicture(*this, "ActionIcon", {8, 64, 64, 64}, L"Attention");
  AddTextLabel(*this, "ActionHint", {88, 64, 400, 64}, Bold(kText), ui::Alignment::Centre, true);
  const wchar_t* markPictures[] = {L"MarkSystem", L"MarkUserChoice", L"MarkVirus"};
  // Each mark's caption starts 24 pixels right of its 16-pixel picture.
  const int markLefts[] = {88, 208, 360};
  for (int i = 0; i < 3; ++i) {
    AddPicture(*this, "Mark" + std::to_string(i + 1), {markLefts[i], 136, 16, 16}, markPictures[i]);
    AddTextLabel(*this, "MarkLabel" + std::to_string(i + 1), {markLefts[i] + 24, 136, 0, 16}, kText);
    // The image list gets the mark pictures in the same order as the marks, so ShowMark can use a
    // mark's number as its image index.
    marks_.Add(*ui::Bitmap::FromResource(markPictures[i]));
  }
  AddTextLabel(*this, "InfoLabel1a", {8, 168, 480, 32}, kText, ui::Alignment::Left, true);
  // Sized to its caption and right-aligned; CreateForm sets its left edge after translation.
  link_ = &AddTextLabel(*this, "InfoLabel1b", {0, 184, 0, 16}, {L"Arial", 12, true, false, true, forms::kLinkBlue},
                    ui::Alignment::Right, false, "InfoLabel1bClick");

  ui::ListViewArgs list;
  list.name = "InfoList";
  list.bounds = {8, 214, 480, 180};
  // Column 0 has no caption and only shows the mark image; CreateForm replaces the captions of
  // columns 1 to 3.
  list.columns = {{L"", 30}, {L"User", 70}, {L"Program name", 100}, {L"Location", 290}};
  list.font = {L"Arial", 11, true, false, false, ui::kTextGrey};
  list.colour = ui::kFormColour;
  list.small_images = &marks_;
  list.popup_menu = &menu_;
  // Key presses in the list go to FormKeyDown, so F1 and Esc work while the list has focus.
  list.on_key_down = "FormKeyDown";
  list_ = &Add<ui::ListView>(list);
  menu_.Add(Add<ui::MenuItem>(ui::MenuItemArgs{"MenuItem1", L"Open folder", "MenuItem1Click"}));
  menu_.Add(Add<ui::MenuItem>(ui::MenuItemArgs{"MenuItem2", L"Launch software", "MenuItem2Click"}));

  AddTextLabel(*this, "InfoLabel1c", {8, 400, 480, 48}, kText, ui::Alignment::Left, true);
  AddPageButton(1, 16, 458, &TForm2a::Button1Click);
  AddPageButton(2, 232, 458, &TForm2a::Button2Click);
  AddPageButton(3, 360, 458, &TForm2a::Button3Click);
  // Ticks every 200 ms but starts disabled; ShowForm starts it.
  timer_ = &Add<ui::Timer>(ui::TimerArgs{"Timer1", 200, false, "TimerEvent"});

  Publish("CreateForm", &TForm2a::CreateForm);
  Publish("ShowForm", &TForm2a::ShowForm);
  Publish("CloseForm", &TForm2a::CloseForm);
  Publish("DestroyForm", &TForm2a::DestroyForm);
  Publish("TimerEvent", &TForm2a::TimerEvent);
  Publish("WMNCHitTest", &TForm2a::DragLeftOfHelp);
  Publish("InfoLabel1bClick", &TForm2a::InfoLabel1bClick);
  Publish("MenuItem1Click", &TForm2a::MenuItem1Click);
  Publish("MenuItem2Click", &TForm2a::MenuItem2Click);
  Publish("HelpButtonClick", &TForm2a::HelpButtonClick);
  Publish("CloseButtonClick", &TForm2a::CloseButtonClick);
}

std::wstring TForm2a::PageText(const wchar_t* key, const wchar_t* englishDefault) const {
  return context_.texts.Read(kPage, key, englishDefault);
}

void TForm2a::CreateForm() {
  LoadSkin(L"Form1");
  // The page is created before the captions are set, so its setup comes first on every CreateForm.
  page_.Create();
  Find<ui::Label>("TopLabel")->SetCaption(PageText(L"StartupManager", L"Startup Manager"));
  Find<ui::Label>("ActionHint")
      ->SetCaption(PageText(L"Hint0",
                            L"Remove unnecessary applications causing slow PC boot-up and operation! We recommend "
                            L"removal of a major part of applications marked \"User choice\" and \"Virus\"."));
  Find<ui::Label>("MarkLabel1")->SetCaption(PageText(L"System", L"System"));
  Find<ui::Label>("MarkLabel2")->SetCaption(PageText(L"UserChoice", L"User choice"));
  Find<ui::Label>("MarkLabel3")->SetCaption(PageText(L"Virus", L"Virus"));
  Find<ui::Label>("InfoLabel1a")
      ->SetCaption(PageText(L"Hint1",
                            L"  It's recommended to use step by step Wizard to see a full info about all items and "
                            L"quick decision making!"));
  link_->SetCaption(PageText(L"Hint2", L"click here"));
  // Keeps the link's right edge at 478: a caption 60 wide starts at 418.
  link_->SetLeft(478 - link_->Width());
  Find<ui::Label>("InfoLabel1c")
      ->SetCaption(PageText(L"Hint3",
                            L"Please note that you will delete a software item from your startup list only! By "
                            L"clicking \"Delete\" you will not delete/uninstall the items from your PC."));
  list_->SetColumnCaption(1, PageText(L"User", L"User"));
  list_->SetColumnCaption(2, PageText(L"Program", L"Program name"));
  list_->SetColumnCaption(3, PageText(L"Location", L"Location"));
  Find<ui::MenuItem>("MenuItem1")->SetCaption(PageText(L"OpenFolder", L"Open folder"));
  Find<ui::MenuItem>("MenuItem2")->SetCaption(PageText(L"Launch", L"Launch software"));
  button(1).label->SetCaption(context_.texts.Read(L"Update", L"Update", L"Update"));
  button(2).label->SetCaption(context_.texts.Read(L"Buttons", L"Delete", L"Delete"));
  button(3).label->SetCaption(context_.texts.Read(L"Buttons", L"Next", L"Next"));

  // Longer texts of the other languages in smaller type (sizes in points at 96 dpi).
  auto setPoints = [](ui::Label& label, int points, std::optional<bool> bold = std::nullopt) {
    ui::TextFont font = label.font();
    font.height = points * 96 / 72;
    if (bold) font.bold = *bold;
    label.SetFont(font);
  };
  // Only language 2 gets a smaller, non-bold hint, every language after the first gets smaller
  // Update and note texts, and language 3 also gets a smaller InfoLabel1a.
  if (context_.languageId == 2) setPoints(*Find<ui::Label>("ActionHint"), 8, false);
  if (context_.languageId > 1) {
    setPoints(*button(1).label, 8);
    setPoints(*Find<ui::Label>("InfoLabel1c"), 9);
  }
  if (context_.languageId == 3) setPoints(*Find<ui::Label>("InfoLabel1a"), 7);
}

void TForm2a::ShowForm() {
  page_.PrepareShow();
  // The link's blinking restarts from zero each time the page is shown.
  blinkCount_ = 0;
  timer_->SetEnabled(true);
  // The message is handled only after ShowForm returns, so page_.Show fills the list once the
  // window is on screen.
  PostMessageW(handle(), kRefreshListMessage, 0, 0);
}

bool TForm2a::HandleMessage(UINT id, WPARAM, LPARAM, LRESULT& result) {
  // Any other message returns false and is left to the default handling.
  if (id != kRefreshListMessage) return false;
  page_.Show();
  result = 0;
  return true;
}

void TForm2a::TimerEvent() {
  const kit::BlinkStep step = kit::NextBlinkStep(blinkCount_);
  // The link ends lit.
  link_->SetFontColour(step.highlightVisible || step.stopTimer ? forms::kLinkBlue : ui::kTextGrey);
  if (step.stopTimer) timer_->SetEnabled(false);
}

void TForm2a::CloseForm(ui::CloseAction& action) {
  // Setting None keeps the window open when the page declines to close.
  if (!page_.Close()) action = ui::CloseAction::None;
}

void TForm2a::FormKeyDown(ui::Component&, ui::KeyEvent& key) {
  kit::AnswerPageKey(*this, key, [this] { page_.Help(); });
}

void TForm2a::CloseButtonClick() {
  // If the user does not confirm, nothing changes; otherwise the quit flag is set before closing,
  // so it is in place when the close is handled.
  if (!page_.ConfirmSkip()) return;
  context_.wizard.quitWizard = true;
  Close();
}

std::optional<size_t> TForm2a::Selected() const {
  const int row = list_->Selected();
  // A negative row means nothing is selected and gives no value.
  return row < 0 ? std::nullopt : std::optional<size_t>(static_cast<size_t>(row));
}

std::wstring TForm2a::Text(std::wstring_view section, std::wstring_view key, std::wstring_view englishDefault) {
  return context_.Text(section, key, englishDefault);
}

bool TForm2a::Confirm(const std::wstring& text) { return context_.Confirm(text); }

void TForm2a::Inform(const std::wstring& text) { context_.Inform(text); }

void TForm2a::OpenWithShell(const std::wstring& target) { kit::OpenLink(handle(), target); }

void TForm2a::PumpMessages() { ui::Application::Instance().ProcessMessages(); }

void TForm2a::ShowRows(const StartupList& list) {
  list_->Clear();
  for (const StartupRow& row : list.rows()) {
    // Rows start with empty text and image -1 (no mark); ShowMark sets the mark later, row by row.
    const int item = list_->AddItem(L"");
    list_->SetImageIndex(item, -1);
    list_->SetSubItem(item, 1, row.user);
    list_->SetSubItem(item, 2, row.program);
    list_->SetSubItem(item, 3, row.location);
  }
}

void TForm2a::ShowBusyCursor(bool on) {
  ui::Application::Instance().SetScreenCursor(on ? ui::Cursor::HourGlass : ui::Cursor::Default);
}

void TForm2a::ShowMark(size_t row, StartupMark mark) {
  // The row and mark number are used directly as the list item and image index.
  list_->SetImageIndex(static_cast<int>(row), static_cast<int>(mark));
}

}  // namespace tuvora::startup
