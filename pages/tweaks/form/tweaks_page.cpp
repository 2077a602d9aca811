/*
 * Builds the Windows tweaks page: six rows, each with an On picture and an Off picture stacked in
 * one place, a state label, a caption and an attention picture, plus a blinking "Click here" link
 * and a hint label. ShowForm reads every row's registry value through ReadTweaks, and
 * RefreshTweaks shows the result through SetRow. Picture clicks and the link change only
 * tweakStates_ and the controls. Button2Click copies tweakStates_, turns it into the fix script
 * with AddTweakRows and imports it with applying_ set, then reads the registry back and names the
 * rows that do not hold what was written.
 */
#include "pages/tweaks/form/tweaks_page.h"

#include <cstring>

#include "common/limits.h"
#include "common/win32/registry/reg_unit.h"
#include "ui/core/bitmap.h"

namespace tuvora::pages {

using tweaks::kTweakCount;
using tweaks::TweakReading;
using tweaks::TweakTable;

namespace {

constexpr ui::Colour kText = ui::Rgb(102, 102, 102);
constexpr ui::Colour kLinkBlink = ui::Rgb(0, 0, 255);
constexpr ui::TextFont kPageFont{L"Arial", 13, false, false, false, kText};
// The state labels with the language setting 6: 7 points at 96 dots per inch.
constexpr int kSmallStatePixels = 9;
constexpr std::int32_t kSmallStateLanguage = 6;
// Rows are 40 pixels apart. For row 3 (index 2), y is 224, so its caption spans 214 to 248 and its
// attention picture starts at 222.
constexpr int kRowTops[kTweakCount] = {144, 184, 224, 264, 304, 344};
// These numbers are given to AddStepButton and AddPageButton below, and button() and Hover look
// the buttons up by them.
constexpr int kBackButton = 1, kApplyButton = 2, kNextButton = 3;

// The row index starts at 0 and the name's number at 1, so RowName("Image", 2, "b") gives
// "Image3b".
std::string RowName(const char* prefix, int row, const char* suffix) {
  return prefix + std::to_string(row + 1) + suffix;
}

// A value that RegReadRaw cannot read, within kMaxRegValueBytes, leaves the reading Missing, which
// IsTweakOn and HoldsWritten treat as Off and as not written.
TweakReading ReadTweak(const tweaks::Tweak& tweak) {
  TweakReading reading;
  const std::optional<RegRawValue> value =
      RegReadRaw(RootKey(tweak.root), tweak.keyPath, tweak.valueName, limits::kMaxRegValueBytes);
  if (!value) return reading;
  // A REG_DWORD counts only with exactly four bytes of data. Any other size falls through to
  // Other.
  if (value->type == REG_DWORD && value->data.size() == sizeof(std::uint32_t)) {
    reading.kind = TweakReading::Kind::Dword;
    std::memcpy(&reading.dword, value->data.data(), sizeof reading.dword);
  } else if (value->type == REG_SZ || value->type == REG_EXPAND_SZ) {
    reading.kind = TweakReading::Kind::Text;
    reading.text = RegStringData(value->data);
  } else {
    reading.kind = TweakReading::Kind::Other;
  }
  return reading;
}

// SaveAndImport is given this so the page keeps handling messages while the import runs.
void Pump() { ui::Application::Instance().ProcessMessages(); }

}  // namespace

// readings[row] comes from TweakTable()[row], so index 0 is row 1 in every array the page uses.
tweaks::TweakReadings ReadTweaks() {
  tweaks::TweakReadings readings;
  for (int row = 0; row < kTweakCount; ++row) readings[row] = ReadTweak(TweakTable()[row]);
  return readings;
}

// The constructor only creates and places the controls. Pictures, captions and texts are set in
// CreateForm.
TweaksPage::TweaksPage(const kit::PageContext& context)
    : WizardPageForm(context, [] {
        ui::FormArgs f = kit::WindowArgs(L"TForm5", L"Windows tweak", 500, 499);
        f.font = kPageFont;
        return f;
      }(), kText, L"Help file not found !") {
  for (int row = 0; row < kTweakCount; ++row) {
    const int y = kRowTops[row];
    // Both pictures share the same bounds. SetRow makes exactly one of them visible, so the
    // visible one takes the row's clicks.
    onPictures_[row] = &kit::AddClickablePicture(*this, RowName("Image", row, "a"), {40, y, 16, 16}, "ImageAClick");
    offPictures_[row] = &kit::AddClickablePicture(*this, RowName("Image", row, "b"), {40, y, 16, 16}, "ImageBClick");
    stateLabels_[row] =
        &kit::AddTextLabel(*this, RowName("Label", row, "a"), {68, y, 56, 16}, kPageFont, ui::Alignment::Centre);
    ui::LabelArgs caption;
    caption.name = RowName("Label", row, "b");
    // The caption starts 10 pixels above the row and is 34 high, so a wrapped two-line caption
    // stays centred on the row.
    caption.bounds = {132, y - 10, 290, 34};
    caption.font = kPageFont;
    caption.word_wrap = true;
    caption.auto_size = false;
    caption.layout = ui::VerticalLayout::Centre;
    caption.on_mouse_move = "LabelMouseMove";
    captionLabels_[row] = &Add<ui::Label>(caption);
    ui::PictureArgs attention;
    attention.name = RowName("Image", row, "c");
    attention.bounds = {440, y - 2, 21, 19};
    attention.transparent = true;
    attentionPictures_[row] = &Add<ui::Picture>(attention);
  }
  link_ = &kit::AddTextLabel(*this, "Label7a", {32, 376, 0, 16}, {L"Arial", 13, false, false, true, kText},
                             ui::Alignment::Left, false, "Label7aClick");
  kit::AddTextLabel(*this, "Label7b", {32, 376, 0, 16}, kPageFont);
  kit::AddTextLabel(*this, "HintLabel", {16, 400, 470, 48}, kPageFont, ui::Alignment::Centre, true);
  AddStepButton(kBackButton, 24, 458, kit::kStepBack);
  AddPageButton(kApplyButton, 232, 458, &TweaksPage::Button2Click);
  AddStepButton(kNextButton, 360, 458, kit::kStepNext);
  AddBlinkTimer(0);  // on while the link blinks

  // These names are the handler names given to the controls above. A name that is not published
  // here binds no handler.
  Publish("ImageAClick", &TweaksPage::ImageAClick);
  Publish("ImageBClick", &TweaksPage::ImageBClick);
  Publish("Label7aClick", &TweaksPage::Label7aClick);
  Publish("LabelMouseMove", &TweaksPage::LabelMouseMove);
}

void TweaksPage::CreateForm() {
  kit::LoadPageHeader(*this, Text(L"Page4", L"WindowsTweaks", L"Windows tweaks"),
                      Text(L"Page0", L"Hint4", L"Tune Windows for maximum efficiency!"));
  const std::shared_ptr<const ui::Bitmap> on = ui::Bitmap::FromResource(L"TweakOn");
  const std::shared_ptr<const ui::Bitmap> off = ui::Bitmap::FromResource(L"TweakOff");
  const std::shared_ptr<const ui::Bitmap> attention = ui::Bitmap::FromResource(L"Attention");
  const std::wstring onText = Text(L"Page5", L"On", L"On");
  const std::wstring offText = Text(L"Page5", L"Off", L"Off");
  for (int row = 0; row < kTweakCount; ++row) {
    onPictures_[row]->SetPicture(on);
    onPictures_[row]->SetHint(onText);
    offPictures_[row]->SetPicture(off);
    offPictures_[row]->SetHint(offText);
    attentionPictures_[row]->SetPicture(attention);
    // Captions are looked up in section Page4 under the row's captionKey, with the English text as
    // the fallback.
    captionLabels_[row]->SetCaption(Text(L"Page4", TweakTable()[row].captionKey, TweakTable()[row].captionEnglish));
    // Only this one language gets the 9-pixel state font. Every other language keeps kPageFont.
    if (context_.languageId == kSmallStateLanguage) {
      ui::TextFont small = kPageFont;
      small.height = kSmallStatePixels;
      stateLabels_[row]->SetFont(small);
    }
  }
  link_->SetCaption(Text(L"Page4", L"Message3", L"Click here"));
  ui::Label* after = Find<ui::Label>("Label7b");
  after->SetCaption(Text(L"Page4", L"Message4", L"to set recommended settings"));
  // The link's width is known only after its caption is set, so the following text is placed 8
  // pixels to the right of the link's end.
  after->SetLeft(link_->Left() + link_->Width() + 8);
  button(kBackButton).label->SetCaption(Text(L"Buttons", L"Back", L"Back"));
  button(kApplyButton).label->SetCaption(Text(L"Buttons", L"Apply", L"Apply"));
  button(kNextButton).label->SetCaption(Text(L"Buttons", L"Next", L"Next"));
  tweakScript_.Clear();
}

// The rows are read again each time the page is shown, so On and Off changes that were never
// applied are replaced by what the registry holds.
void TweaksPage::ShowForm() {
  stepResult_ = kit::kStepShown;
  RefreshTweaks();
  link_->SetFontColour(kText);
  StartBlink(0);
}

// The readings are returned so that Button2Click can compare them with the states it wrote.
tweaks::TweakReadings TweaksPage::RefreshTweaks() {
  const tweaks::TweakReadings readings = ReadTweaks();
  const tweaks::TweakStates states = tweaks::StatesOf(readings);
  for (int row = 0; row < kTweakCount; ++row) SetRow(row, states[row]);
  return readings;
}

void TweaksPage::SetRow(int row, bool on) {
  tweakStates_[row] = on;
  stateLabels_[row]->SetCaption(on ? Text(L"Page5", L"On", L"On") : Text(L"Page5", L"Off", L"Off"));
  // The picture in front shows the state and takes the row's clicks.
  onPictures_[row]->SetVisible(on);
  offPictures_[row]->SetVisible(!on);
  // The attention picture shows only while the row is Off.
  attentionPictures_[row]->SetVisible(!on);
}

// RowOf compares pointers only, so a sender that is none of these controls gives -1 and the
// handlers ignore it.
template <typename T>
int TweaksPage::RowOf(const ui::Component& sender, const std::array<T*, kTweakCount>& controls) {
  for (int row = 0; row < kTweakCount; ++row) {
    if (controls[row] == &sender) return row;
  }
  return -1;
}

void TweaksPage::ImageAClick(ui::Component& sender) {
  const int row = RowOf(sender, onPictures_);
  if (applying_ || row < 0) return;
  SetRow(row, false);
}

void TweaksPage::ImageBClick(ui::Component& sender) {
  const int row = RowOf(sender, offPictures_);
  if (applying_ || row < 0) return;
  SetRow(row, true);
}

// ImageBClick does not check visibility, so every row ends On, including rows whose Off picture is
// hidden. While applying_ is set, no row changes.
void TweaksPage::Label7aClick() {
  for (ui::Picture* off : offPictures_) ImageBClick(*off);
}

// Apply writes every row as the page shows it, then shows what the registry
// holds. "Settings are saved!" only when every row holds what was written;
// otherwise the rows it does not hold are named.
void TweaksPage::Button2Click() {
  // This guards against a second Apply, since messages, clicks included, are handled during the
  // import.
  if (applying_) return;
  if (!context_.Confirm(Text(L"Page4", L"Message1", L"Apply these settings?"))) return;
  tweakScript_.Clear();
  DeleteFixFile(context_.folders.undoDir);
  // RefreshTweaks overwrites tweakStates_ with what it reads back, so the states that were written
  // are kept here for the comparison.
  const tweaks::TweakStates written = tweakStates_;
  applying_ = true;
  // If the script refuses a line, nothing is imported. The read-back then lists every row whose
  // value differs from the wanted state.
  if (tweaks::AddTweakRows(tweakScript_, written)) tweakScript_.SaveAndImport(context_.folders, Pump);
  applying_ = false;
  tweakScript_.Clear();
  // For example, writing rows 1 and 2 On when row 2 reads back as dword 0 gives {2}, and the
  // message ends with "2".
  const std::vector<int> unwritten = tweaks::UnwrittenRows(written, RefreshTweaks());
  if (unwritten.empty()) {
    context_.Inform(Text(L"Page4", L"Message2", L"Settings are saved!"));
  } else {
    context_.Inform(Text(L"Page4", L"NotSaved",
                         L"Some settings could not be saved; administrator rights may be needed. Rows from the top:") +
                    L" " + tweaks::RowNumberList(unwritten));
  }
}

// This drops any script lines and the fix file, whether or not Apply ran.
void TweaksPage::PageClosed() {
  tweakScript_.Clear();
  DeleteFixFile(context_.folders.undoDir);
}

void TweaksPage::Blink(bool lit) { link_->SetFontColour(lit ? kLinkBlink : kText); }

void TweaksPage::LabelMouseMove(ui::Component& sender, const ui::MouseEvent&) {
  const int row = RowOf(sender, captionLabels_);
  if (row < 0) return;
  // The hint comes from section Page4 under the row's hintKey.
  Find<ui::Label>("HintLabel")->SetCaption(Text(L"Page4", TweakTable()[row].hintKey, TweakTable()[row].hintEnglish));
}

void TweaksPage::WndImageMouseMove() {
  Find<ui::Label>("HintLabel")->SetCaption(Text(L"Page4", L"Hint7", L"All features recommended to be on"));
  ResetButtons();
}

// This does nothing while the button's b control is visible. Otherwise it resets the hint and the
// buttons the way a move over the skin does, then highlights this button.
void TweaksPage::Hover(int number) {
  if (button(number).b->Visible()) return;
  WndImageMouseMove();
  HighlightButton(number);
}

}  // namespace tuvora::pages
