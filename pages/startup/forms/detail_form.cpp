// TForm2b, the startup detail wizard: 500 x 270, its own skin "Form2b" and
// button pictures.
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "common/win32/owned_handle.h"
#include "pages/startup/forms/form_parts.h"
#include "pages/startup/forms/startup_forms.h"
#include "ui/core/application.h"
#include "ui/core/gdi.h"

namespace tuvora::startup {

using forms::AddTextLabel;
using forms::AddPicture;

namespace {

constexpr wchar_t kPage[] = L"Page1";
constexpr int kIconSize = 48;
const ui::TextFont kText{L"MS Sans Serif", 12, false, false, false, ui::Rgb(0, 102, 153)};
// Tops of the five caption and value rows, 24 pixels apart; CreateForm reuses them when it moves a
// value beside its caption, so both labels stay on the same row.
const int kRowTops[] = {40, 64, 88, 112, 136};

ui::FormArgs DetailArgs() {
  ui::FormArgs f = kit::WindowArgs(L"TForm2b", L"Detail info", 500, 270);
  f.position = ui::FormPosition::MainFormCentre;
  return f;
}

// The icon drawn at the top left of a square of the form's colour.
std::shared_ptr<const ui::Bitmap> IconPicture(HICON icon) {
  void* bits = nullptr;
  // The pixels are copied index by index between the bits and the grid vector, so both keep the
  // same row order; the grid is 48 x 48, 2304 entries.
  ui::BitmapHandle dib = ui::CreateTopDownDib(kIconSize, kIconSize, &bits);
  // If the bitmap cannot be made, the grid stays all form colour and a plain square is returned.
  std::vector<ui::Colour> pixels(kIconSize * kIconSize, ui::kFormColour);
  if (dib.get() && bits) {
    auto* target = static_cast<ui::Colour*>(bits);
    // Pixels the icon leaves untouched keep the form colour, so the icon's transparent parts blend
    // into the window.
    std::fill(target, target + pixels.size(), ui::kFormColour);
    {
      ui::MemoryDc dc;
      dc.Select(dib.get());
      // With a null icon nothing is drawn, which gives the blank square ShowView uses when there
      // is no entry.
      if (icon) DrawIconEx(dc.get(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
      // GDI may batch drawing calls; the flush makes sure the icon is in the bits before they are
      // read directly.
      GdiFlush();
    }  // the bitmap is put back out of the DC before its bits are read
    // Only the low 24 bits, the three colour bytes, are kept; the top byte that DrawIconEx may
    // write is dropped.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = target[i] & 0x00FFFFFFu;
  }
  return ui::Bitmap::FromGrid(ui::PixelGrid(kIconSize, kIconSize, std::move(pixels)));
}

}  // namespace

// Members are built in their declared order (details_, removal_, wizard_), so the wizard receives
// a list and a removal that already exist.
TForm2b::TForm2b(const kit::PageContext& context)
    : PageWindow(context, DetailArgs(), false),
      removal_(context.undoJournal, context.folders),
      wizard_(*this, details_, removal_, context.folders) {
  AddSkin();
  AddTitle(16, 2, "ActionLabel");
  // The close glyph calls the same handler as button 5, so both close the form.
  AddPicture(*this, "CloseButton", {474, 4, 15, 15}, L"CloseGlyph", "Button5Click");
  ui::PictureArgs icon;
  icon.name = "IconImage";
  icon.bounds = {24, 40, kIconSize, kIconSize};
  icon_ = &Add<ui::Picture>(icon);
  const wchar_t* markPictures[] = {L"MarkSystem", L"MarkUserChoice", L"MarkVirus"};
  for (int i = 0; i < 3; ++i) {
    // All three marks share one spot; ShowView leaves only the one for the entry's mark visible.
    marks_[i] = &AddPicture(*this, "Mark" + std::to_string(i + 1), {56, 72, 16, 16}, markPictures[i]);
  }
  for (int i = 0; i < 5; ++i) {
    // Captions get width 0 so they size to their text; values start at 168 and are 314 wide,
    // ending at 482.
    AddTextLabel(*this, "Label" + std::to_string(i + 1) + "a", {88, kRowTops[i], 0, 14}, kText);
    values_[i] = &AddTextLabel(*this, "Label" + std::to_string(i + 1) + "b", {168, kRowTops[i], 314, 14}, kText);
  }
  // Indexed by button number minus one, in step with lefts below.
  void (TForm2b::*const clicks[])() = {&TForm2b::Button1Click, &TForm2b::Button2Click, &TForm2b::Button3Click,
                                        &TForm2b::Button4Click, &TForm2b::Button5Click, &TForm2b::Button6Click};
  const int lefts[] = {8, 172, 334, 30, 198, 358};
  for (int n = 1; n <= 6; ++n) {
    // Buttons 1 to 3 sit at top 172 and are 160 wide; buttons 4 to 6 sit at top 208 and are 120
    // wide; all are 30 high.
    AddPageButton(n, lefts[n - 1], n <= 3 ? 172 : 208, clicks[n - 1], n <= 3 ? 160 : 120, 30);
  }
  // Sized to its caption; CreateForm sets its left edge once the caption is known.
  AddTextLabel(*this, "GoogleLabel", {0, 248, 0, 14}, {L"MS Sans Serif", 11, false, false, false, ui::kTextGrey},
           ui::Alignment::Right);

  Publish("CreateForm", &TForm2b::CreateForm);
  Publish("ShowForm", &TForm2b::ShowForm);
  Publish("CloseForm", &TForm2b::CloseForm);
  Publish("WMNCHitTest", &TForm2b::WMNCHitTest);
}

void TForm2b::CreateForm() {
  // The 160 x 30 pictures fit buttons 1 to 3; the narrower buttons 4 to 6 get their 120 x 30
  // pictures next.
  LoadSkin(L"Form2b", ui::kSkinBand, L"Detail160x30A", L"Detail160x30B");
  for (int n = 4; n <= 6; ++n) {
    button(n).a->SetPicture(ui::Bitmap::FromResource(L"Detail120x30A"));
    button(n).b->SetPicture(ui::Bitmap::FromResource(L"Detail120x30B"));
  }
  auto text = [this](const wchar_t* section, const wchar_t* key, const wchar_t* english) {
    return context_.texts.Read(section, key, english);
  };
  Find<ui::Label>("ActionLabel")->SetCaption(text(kPage, L"DetailInfo", L"Detail info"));
  marks_[0]->SetHint(text(kPage, L"System", L"System"));
  marks_[1]->SetHint(text(kPage, L"UserChoice", L"User choice"));
  marks_[2]->SetHint(text(kPage, L"Virus", L"Virus"));
  const wchar_t* keys[] = {L"Program", L"Location", L"Developer", L"Version", L"OtherInfo"};
  const wchar_t* english[] = {L"Program", L"Location", L"Developer", L"Version", L"Other info"};
  for (int i = 0; i < 5; ++i) {
    // The colon is added after translation, so language texts hold only the word; width-0 captions
    // grow to fit it.
    Find<ui::Label>("Label" + std::to_string(i + 1) + "a")->SetCaption(text(kPage, keys[i], english[i]) + L":");
  }
  button(1).label->SetCaption(text(kPage, L"OpenFolder", L"Open folder"));
  button(2).label->SetCaption(text(kPage, L"AskGoogle", L"Ask Google"));
  button(3).label->SetCaption(text(kPage, L"Delete", L"Delete from startup"));
  button(4).label->SetCaption(text(L"Buttons", L"Back", L"Back"));
  button(5).label->SetCaption(text(L"Buttons", L"Close", L"Close"));
  button(6).label->SetCaption(text(L"Buttons", L"Next", L"Next"));
  ui::Label& trademark = *Find<ui::Label>("GoogleLabel");
  trademark.SetCaption(text(kPage, L"TradeMark", L"All trademarks used are properties of their respective owners."));
  // This keeps the right edge at 486: a caption 300 wide starts at 186.
  trademark.SetLeft(486 - trademark.Width());

  // Every language after the first gets a smaller Delete caption: 7 * 96 / 72 is 672 / 72,
  // truncated to 9 pixels.
  if (context_.languageId > 1) {
    ui::TextFont font = button(3).label->font();
    font.height = 7 * 96 / 72;
    button(3).label->SetFont(font);
  }
  // French and Portuguese captions are longer: the fields move next to them.
  auto besideCaption = [this](int row, int width) {
    const ui::Label& caption = *Find<ui::Label>("Label" + std::to_string(row) + "a");
    // The value starts 8 pixels right of its caption's right edge, with the width given rather
    // than its old right edge.
    values_[row - 1]->SetBounds({caption.Left() + caption.Width() + 8, kRowTops[row - 1], width, 14});
  };
  if (context_.languageId == 3 || context_.languageId == 6) {
    besideCaption(1, 280);
    besideCaption(5, 280);
  }
  if (context_.languageId == 6) besideCaption(3, 200);
  // Any other caption longer than its column (German "Weitere Angaben:") would
  // run into its field: the field then starts beside it, its right edge kept.
  for (int row = 1; row <= 5; ++row) {
    const ui::Label& caption = *Find<ui::Label>("Label" + std::to_string(row) + "a");
    ui::Label& value = *values_[row - 1];
    const int beside = caption.Left() + caption.Width() + 8;
    // Example: a caption at 88 that is 100 wide gives beside 196; a value at 168, 314 wide (right
    // edge 482), becomes left 196 and width 286. Values are never moved left, and rows already
    // placed by besideCaption sit exactly at beside, so they stay put.
    if (value.Left() < beside) value.SetBounds({beside, value.Top(), value.Left() + value.Width() - beside, value.Height()});
  }
}

// Each showing starts from the view the wizard gives for its current entry.
void TForm2b::ShowForm() { ShowView(wizard_.Show()); }

void TForm2b::ShowView(const DetailView& view) {
  // All five values are emptied first, so nothing from the previous entry remains, even when there
  // is no entry to show.
  for (ui::Label* value : values_) value->SetCaption(std::wstring());
  if (!view.hasEntry) {
    icon_->SetPicture(IconPicture(nullptr));
    return;
  }
  values_[0]->SetCaption(view.program);
  values_[1]->SetPathCaption(view.shownLocation);
  if (view.mark) {
    // The mark's number picks which of the three mark pictures stays visible; the other two are
    // hidden.
    const int front = static_cast<int>(*view.mark);
    for (int i = 0; i < 3; ++i) marks_[i]->SetVisible(i == front);
  }
  ShowIcon(view.file);
  values_[2]->SetCaption(view.version.companyName);
  values_[3]->SetCaption(view.version.productVersion);
  values_[4]->SetCaption(view.version.comments);
}

void TForm2b::ShowIcon(const std::wstring& file) {
  HINSTANCE instance = ui::Application::Instance().instance();
  // ExtractIconW answers 1 for a file that is not an executable, icon or library: no icon.
  const auto extract = [&](const wchar_t* from, UINT index) {
    const HICON icon = ExtractIconW(instance, from, index);
    return win32::Icon(icon == reinterpret_cast<HICON>(1) ? nullptr : icon);
  };
  win32::Icon icon;
  // A file is only read for its icon if it exists; otherwise, or when it yields none, icon 2 of
  // shell32.dll is used.
  if (!file.empty() && GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) icon = extract(file.c_str(), 0);
  if (!icon) icon = extract(L"shell32.dll", 2);
  icon_->SetPicture(IconPicture(icon.get()));
}

// The action is left untouched, so closing goes ahead as usual.
void TForm2b::CloseForm(ui::CloseAction&) {}

// Each step button lets the wizard change its state first, then redraws from the wizard's view
// rather than from a view it returns.
void TForm2b::Button3Click() {
  wizard_.Delete();
  ShowView(wizard_.view());
}

void TForm2b::Button4Click() {
  wizard_.Back();
  ShowView(wizard_.view());
}

void TForm2b::Button6Click() {
  wizard_.Next();
  ShowView(wizard_.view());
}

std::wstring TForm2b::Text(std::wstring_view section, std::wstring_view key, std::wstring_view englishDefault) {
  return context_.Text(section, key, englishDefault);
}

bool TForm2b::Confirm(const std::wstring& text) { return context_.Confirm(text); }

void TForm2b::Inform(const std::wstring& text) { context_.Inform(text); }

// The form's own window owns whatever the shell opens.
void TForm2b::OpenWithShell(const std::wstring& target) { kit::OpenLink(handle(), target); }

}  // namespace tuvora::startup
