/*
 * Drives the registry page: the constructor builds five numbered groups, each with a name label, a
 * result label, a detail link and two stacked bar pictures, and wires the CheckSession's progress
 * callbacks into them. Scan turns into Stop while the session is busy, indexes the folders, runs
 * the checks and ends in EndScan, which sums up and blinks either Fix or Next. Fix hands the work
 * to the session and shows what the session reports as done. The session is the one shared state,
 * and its busy() gates each handler and the hover highlight.
 */
#include "pages/registry/form/registry_page.h"

#include "common/limits.h"
#include "common/win32/journal/fix_script.h"
#include "ui/core/application.h"
#include "ui/core/bitmap.h"

namespace tuvora::pages {

namespace {

using registry::kBarFull;
using registry::kGroupCount;

// Indexed by group number 1 to 5; entry 0 only pads the array. For group 3 the labels sit at y 228
// and its bars at y 244.
constexpr int kGroupTop[kGroupCount + 1] = {0, 140, 184, 228, 272, 316};
constexpr int kLinkLeft = 380;
constexpr int kBarLeft = 60;
constexpr int kBarWidth = 378;
constexpr int kBarHeight = 23;
constexpr ui::Colour kText = ui::Rgb(102, 102, 102);
constexpr ui::Colour kGrey = ui::Rgb(128, 128, 128);
constexpr ui::Colour kMaroon = ui::Rgb(128, 0, 0);
constexpr int kScanButton = 3, kFixButton = 4, kNextButton = 5;

// Builds control names such as Numbered("ProgressBar", 2, "B") giving "ProgressBar2B". The "a"
// labels use lowercase "label" and the others "Label", and Find needs the exact case.
std::string Numbered(const char* prefix, int group, const char* suffix) {
  return prefix + std::to_string(group) + suffix;
}

}  // namespace

// The session's last argument pumps the message queue, so the form keeps painting and can take a
// Stop click while the checks run.
RegistryPage::RegistryPage(const kit::PageContext& context, std::function<void()> showUndoManager)
    : WizardPageForm(
          context, kit::WizardPageArgs(L"TForm3a", L"Fix registry errors", {L"Arial", 13, false, false, false, kText}),
          kText, L"Help file not found!"),
      showUndoManager_(std::move(showUndoManager)),
      session_(std::make_unique<registry::CheckSession>(registry::CheckVariant::Page, context.undoJournal,
                                                        [] { ui::Application::Instance().ProcessMessages(); })) {
  for (int group = 1; group <= kGroupCount; ++group) {
    const int top = kGroupTop[group];
    // Column a holds the group's name.
    kit::AddTextLabel(*this, Numbered("label", group, "a"), {62, top, 0, 16}, {L"Arial", 13, false, false, false, kText});
    // Column b holds the count, right-aligned against the link; ShowGroupResult moves it again
    // after each caption change.
    kit::AddTextLabel(*this, Numbered("Label", group, "b"), {kLinkLeft - 8, top, 0, 16},
                      {L"Arial", 13, false, false, false, kText}, ui::Alignment::Right);
    // Column c is the detail link; its clicks go to the handler published as "DetailLabelClick"
    // below.
    kit::AddTextLabel(*this, Numbered("Label", group, "c"), {kLinkLeft, top, 0, 16},
                      {L"Arial", 12, false, false, true, kText}, ui::Alignment::Left, false, "DetailLabelClick");
    for (const char* part : {"A", "B"}) {
      ui::PictureArgs bar;
      bar.name = Numbered("ProgressBar", group, part);
      // Bar A is the full-width empty track, and bar B is the fill laid over it; B starts at width
      // 0 and the session widens it.
      bar.bounds = {kBarLeft, top + 16, part[0] == 'A' ? kBarWidth : 0, kBarHeight};
      Add<ui::Picture>(bar);
    }
  }
  kit::AddTextLabel(*this, "InfoLabel", {20, 368, 460, 16}, {L"Arial", 13, false, false, false, kText},
                    ui::Alignment::Centre);
  kit::AddTextLabel(*this, "HintLabel", {20, 392, 460, 16}, {L"Arial", 13, false, false, false, kText},
                    ui::Alignment::Centre);
  AddPageButton(2, 64, 418, &RegistryPage::Button2Click);
  AddPageButton(kScanButton, 192, 418, &RegistryPage::Button3Click);
  AddPageButton(kFixButton, 320, 418, &RegistryPage::Button4Click);
  AddStepButton(1, 24, 458, kit::kStepBack);
  AddStepButton(kNextButton, 360, 458, kit::kStepNext);
  // The blink timer starts on the Scan button; ShowForm calls StartBlink on it each time the page
  // shows.
  AddBlinkTimer(kScanButton);
  Publish("DetailLabelClick", &RegistryPage::DetailLabelClick);

  // Session progress is routed into the page: bar widths per group, the current item in InfoLabel,
  // the current folder in HintLabel, and the page's translated texts for the session's own
  // messages.
  session_->onBar = [this](int group, int width) { SetBarWidth(group, width); };
  session_->onItem = [this](const std::wstring& item) { Find<ui::Label>("InfoLabel")->SetPathCaption(item); };
  session_->onFolder = [this](const std::wstring& folder) { Find<ui::Label>("HintLabel")->SetPathCaption(folder); };
  session_->onText = [this](const wchar_t* section, const wchar_t* key, const wchar_t* english) {
    return Text(section, key, english);
  };
}

void RegistryPage::CreateForm() {
  kit::LoadPageHeader(
      *this, Text(L"Page2", L"FixProblems", L"Fix PC problems"),
      Text(L"Page0", L"Hint2", L"PC operation causes errors, which get accumulated and influence PC efficiency."));
  // Entry 0 is empty, so the group number indexes both tables directly.
  static const wchar_t* const kGroupKeys[] = {L"", L"Item1", L"Item2", L"Item3", L"Item4", L"Item5"};
  static const wchar_t* const kGroupNames[] = {L"", L"Software locations", L"Help/Font/Sound", L"Com/ActiveX",
                                               L"Interfaces/Types", L"Startup/Uninstall"};
  // The two bitmaps are loaded once here and set on all five groups.
  const auto empty = ui::Bitmap::FromResource(L"BarEmpty");
  const auto full = ui::Bitmap::FromResource(L"BarFull");
  for (int group = 1; group <= kGroupCount; ++group) {
    Find<ui::Label>(Numbered("label", group, "a"))->SetCaption(Text(L"Page2", kGroupKeys[group], kGroupNames[group]));
    Find<ui::Label>(Numbered("Label", group, "c"))->SetCaption(Text(L"Page1", L"DetailInfo", L"Detail info"));
    Find<ui::Picture>(Numbered("ProgressBar", group, "A"))->SetPicture(empty);
    Find<ui::Picture>(Numbered("ProgressBar", group, "B"))->SetPicture(full);
  }
  button(1).label->SetCaption(Text(L"Buttons", L"Back", L"Back"));
  button(2).label->SetCaption(Text(L"Buttons", L"Undo", L"Undo"));
  button(3).label->SetCaption(Text(L"Buttons", L"Scan", L"Scan"));
  button(4).label->SetCaption(Text(L"Buttons", L"Fix", L"Fix"));
  button(5).label->SetCaption(Text(L"Buttons", L"Next", L"Next"));
}

// Every bar goes back to zero and each count is cleared. Detail links stay disabled until a scan
// finds something in their group.
void RegistryPage::ResetView() {
  for (int group = 1; group <= kGroupCount; ++group) {
    SetBarWidth(group, 0);
    Find<ui::Label>(Numbered("Label", group, "b"))->SetCaption(L"");
    Find<ui::Label>(Numbered("Label", group, "c"))->SetEnabled(false);
  }
  Find<ui::Label>("InfoLabel")->SetCaption(L"");
}

// Resetting the session makes a Fix before any scan report NeedScan. Fix stays grey until EndScan
// blinks it.
void RegistryPage::ShowForm() {
  ResetView();
  Find<ui::Label>("HintLabel")->SetCaption(Text(L"Page2", L"Message1", L"Please click \"Scan\" button!"));
  button(4).label->SetFontColour(kGrey);
  session_->Reset();
  stepResult_ = kit::kStepShown;
  StartBlink(kScanButton);
}

// kBarFull is a sentinel for width; it is replaced by the width of track A (378), so a full fill
// always matches its track.
void RegistryPage::SetBarWidth(int group, int width) {
  ui::Picture* bar = Find<ui::Picture>(Numbered("ProgressBar", group, "B"));
  if (width == kBarFull) width = Find<ui::Picture>(Numbered("ProgressBar", group, "A"))->bounds().width;
  bar->SetWidth(width);
}

// The caption is set first, then the label is moved so that it ends 8 pixels left of the link. For
// example, with the link at 380 and a caption 90 wide, left becomes 282 and the text ends at 372.
void RegistryPage::ShowGroupResult(int group, int count, const wchar_t* key, const wchar_t* english) {
  ui::Label* result = Find<ui::Label>(Numbered("Label", group, "b"));
  ui::Label* link = Find<ui::Label>(Numbered("Label", group, "c"));
  result->SetCaption(std::to_wstring(count) + L" " + Text(L"Page2", key, english));
  result->SetLeft(link->bounds().left - result->bounds().width - 8);
}

void RegistryPage::SetCaptionsGrey(bool grey) {
  // Button 3 is not greyed, because during a scan it serves as Stop.
  for (int number : {1, 2, 4, 5}) button(number).label->SetFontColour(grey ? kGrey : ui::kCaptionRest);
}

// While a scan runs this button acts as Stop: it asks first and cancels only on a yes. The running
// scan then unwinds through its own call.
void RegistryPage::Button3Click() {
  if (session_->busy()) {
    if (context_.Confirm(Text(L"Messages", L"CancelOperation", L"Cancel operation?"))) session_->Cancel();
    return;
  }
  session_->Begin(context_.folders);
  ResetView();
  ui::Label* info = Find<ui::Label>("InfoLabel");
  ui::Label* hint = Find<ui::Label>("HintLabel");
  hint->SetCaption(L"");
  info->SetFont({L"Arial", 12, false, false, false, kText});
  SetCaptionsGrey(true);
  button(3).label->SetCaption(Text(L"Buttons", L"Stop", L"Stop"));
  info->SetCaption(Text(L"Page2", L"Item0", L"Scan system folders. Please wait..."));
  // IndexFolders failing, for example through a Stop, skips the checks. EndScan still runs on both
  // paths, so the captions and the Scan label always come back.
  if (session_->IndexFolders()) {
    hint->SetCaption(L"");
    // Called once per finished group: the count is shown and the detail link is enabled only when
    // that group found at least one item.
    session_->RunChecks([this](int group) {
      const int count = session_->count(group);
      ShowGroupResult(group, count, L"ErrorsFound", L"errors found");
      Find<ui::Label>(Numbered("Label", group, "c"))->SetEnabled(count > 0);
    });
  } else {
    session_->Cancel();
  }
  EndScan();
}

void RegistryPage::EndScan() {
  ui::Label* info = Find<ui::Label>("InfoLabel");
  info->SetFont({L"Arial", 13, true, false, false, kMaroon});
  const int total = session_->total();
  info->SetCaption(Text(L"Page2", L"Summary", L"Summary") + L": " + std::to_wstring(total) + L" " +
                   Text(L"Page2", L"ErrorsFound", L"errors found") + L" !");
  // A total above zero points the user to Fix; a total of zero blinks Next instead.
  if (total > 0) {
    Find<ui::Label>("HintLabel")->SetCaption(Text(L"Page2", L"Message2", L"Click \"Fix\" button to fix the errors."));
    StartBlink(kFixButton);
  } else {
    Find<ui::Label>("HintLabel")->SetCaption(L"");
    StartBlink(kNextButton);
  }
  SetCaptionsGrey(false);
  button(3).label->SetCaption(Text(L"Buttons", L"Scan", L"Scan"));
}

void RegistryPage::Button4Click() {
  // Fix is ignored while a scan runs.
  if (session_->busy()) return;
  const registry::FixOutcome outcome = session_->Fix();
  // Only Fixed and NotImported go past this switch. The other three statuses leave the page, the
  // findings and the wizard totals untouched.
  switch (outcome.status) {
    case registry::FixOutcome::Status::NeedScan:
      context_.Inform(Text(L"Page2", L"Message1", L"Please click \"Scan\" button!"));
      return;
    case registry::FixOutcome::Status::NothingFound:
      context_.Inform(L"0 " + Text(L"Page2", L"ErrorsFound", L"errors found") + L" !");
      return;
    case registry::FixOutcome::Status::NotSaved:
      // Nothing was changed: the scan's findings stand and Fix may be tried again.
      context_.Inform(Text(L"Messages", L"UndoNotSaved",
                       L"The undo file could not be saved: nothing was removed from the registry."));
      return;
    case registry::FixOutcome::Status::Fixed:
    case registry::FixOutcome::Status::NotImported:
      // What the re-check confirmed is what the page shows and the wizard adds up.
      break;
  }
  // Each group is shown, including those at zero, so a group with nothing fixed reads "0 errors
  // fixed".
  for (int group = 1; group <= kGroupCount; ++group) {
    SetBarWidth(group, 0);
    ShowGroupResult(group, outcome.fixed[group], L"ErrorsFixed", L"errors fixed");
  }
  const int fixed = outcome.totalFixed();
  // The wizard total grows by what the session confirmed, not by what was found.
  context_.wizard.totals.fixedItems += fixed;
  Find<ui::Label>("InfoLabel")
      ->SetCaption(Text(L"Page2", L"Summary", L"Summary") + L": " + std::to_wstring(fixed) + L" " +
                   Text(L"Page2", L"ErrorsFixed", L"errors fixed") + L" !");
  // Fix goes grey once it has been tried. The NotSaved path returns before this line, so in that
  // case Fix stays offered.
  button(4).label->SetFontColour(kGrey);
  StartBlink(kNextButton);
  // Said plainly when less was fixed than found (an import that failed or
  // timed out fixes nothing it did not finish).
  const std::wstring notFixed =
      fixed < outcome.found ? std::to_wstring(outcome.found - fixed) + L" " +
                                  Text(L"Page2", L"NotFixed", L"errors could not be fixed.")
                            : std::wstring();
  Find<ui::Label>("HintLabel")->SetCaption(notFixed);
  if (!notFixed.empty()) context_.Inform(notFixed);
}

void RegistryPage::Button2Click() {
  if (session_->busy()) return;
  // The fix file in the undo folder is deleted before the undo manager opens.
  DeleteFixFile(context_.folders.undoDir);
  if (showUndoManager_) showUndoManager_();
}

void RegistryPage::DetailLabelClick(ui::Component& sender) {
  if (session_->busy()) return;
  // Index 5 is the group digit: "Label3c"[5] is '3', giving group 3. Shorter names and digits
  // outside 1..5 are ignored.
  const std::string& name = sender.name();  // "Label1c" .. "Label5c"
  if (name.size() < 7) return;
  const int group = name[5] - '0';
  if (group < 1 || group > kGroupCount) return;
  context_.ShowDetailList(session_->details(group));
}

// Closing the page drops the session's findings and deletes the fix file from the undo folder.
void RegistryPage::PageClosed() {
  session_->Reset();
  DeleteFixFile(context_.folders.undoDir);
}

// While busy, only Scan/Stop highlights. When idle, Fix highlights only once a scan has built the
// index, and every other button highlights.
void RegistryPage::Hover(int number) {
  const bool busy = session_->busy();
  if (number == kFixButton && (busy || session_->index().empty())) return;
  if (number != kScanButton && number != kFixButton && busy) return;
  HighlightButton(number);
}

}  // namespace tuvora::pages
