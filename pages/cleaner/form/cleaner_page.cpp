/*
 * The disk cleaner page's form: it builds its labels, buttons, animation panel and timers. On Scan
 * or Clean it asks steps_ for an ordered list of steps and feeds each one to a cleaner::CleanRun,
 * with the page itself as the run's host: Running reads cleanerBusy_, Pump yields to the message
 * queue, and CountsChanged copies the run's counts to the labels. Scan counts; Clean deletes, but
 * only after a scan and a confirmation. Each run sits between BeginRun and EndRun, which set and
 * clear the busy flag and the animation loop. Showing the page re-reads the folders and resets
 * everything, and closing it drops the run and the detail lists.
 */
#include "pages/cleaner/form/cleaner_page.h"

#include <algorithm>
#include <limits>

#include "common/limits.h"
#include "common/win32/files/text_file.h"
#include "common/win32/journal/fix_script.h"
#include "common/win32/program/folders.h"
#include "pages/cleaner/clean_rules.h"

namespace tuvora::pages {

using cleaner::CleanMode;

namespace {

constexpr ui::Colour kText = ui::Rgb(102, 102, 102);
constexpr ui::Colour kGrey = ui::Rgb(128, 128, 128);
constexpr ui::Colour kMaroon = ui::Rgb(128, 0, 0);
constexpr ui::TextFont kInfoRegular{L"Arial", 13, false, false, false, kText};
constexpr ui::TextFont kInfoBold{L"Arial", 13, true, false, false, kMaroon};
// These numbers are the indices given to button(); the gallery program clicks button(3) to scan.
constexpr int kBackButton = 1, kUndoButton = 2, kScanButton = 3, kCleanButton = 4, kNextButton = 5;
// The x coordinate at which the Label1a and Label2a captions end; the count labels start at 264.
constexpr int kCountRight = 250;
// The player's position on the animation's last picture (Tuvora.avi has 38).
constexpr long kAviLastPosition = 37;
// Looked up in folders_.appDir each time the page is shown; if the file is absent, aviAvailable_
// goes false and the page runs without animation.
constexpr wchar_t kAnimationFile[] = L"Tuvora.avi";

}  // namespace

// Each factory fills only the fields its kind reads; the other fields keep their defaults.
CleanerStep CacheFolderStep(std::wstring folder) {
  CleanerStep step;
  step.kind = CleanerStep::Kind::CacheFolder;
  step.folder = std::move(folder);
  return step;
}

CleanerStep EmptyKeysStep(cleaner::SoftwareTree tree) {
  CleanerStep step;
  step.kind = CleanerStep::Kind::EmptyKeys;
  step.tree = std::move(tree);
  return step;
}

// This is the only kind built with a hint, and RunSteps puts it on HintLabel just before the step
// runs.
CleanerStep StaleValuesStep(std::wstring hint, RegRoot root, std::wstring key) {
  CleanerStep step;
  step.kind = CleanerStep::Kind::StaleValues;
  step.hint = std::move(hint);
  step.root = root;
  step.key = std::move(key);
  return step;
}

// With a usable SID this builds seven steps in the order cache, three empty-key trees, three
// stale-value walks; without one it builds five, with the HKEY_USERS pair left out.
CleanerSteps PageCleanerSteps(CleanMode mode, const std::wstring& cacheFolder, const std::wstring& fixedUserSid) {
  const bool scan = mode == CleanMode::Count;
  const bool users = cleaner::IsUsableFixedUserSid(fixedUserSid);
  // Only the stale-value walks take this spelling, so the lines they report follow the mode; the
  // empty-key trees come from the library helpers unchanged.
  const std::wstring software = scan ? L"\\SOFTWARE\\" : L"\\Software\\";
  CleanerSteps steps = {CacheFolderStep(cacheFolder), EmptyKeysStep(cleaner::CurrentUserSoftware()),
                        EmptyKeysStep(cleaner::LocalMachineSoftware())};
  if (users) steps.push_back(EmptyKeysStep(cleaner::UsersSoftware(fixedUserSid)));
  steps.push_back(StaleValuesStep(L"[HKEY_CURRENT_USER\\SOFTWARE\\]", RegRoot::CurrentUser, software));
  steps.push_back(StaleValuesStep(L"[HKEY_LOCAL_MACHINE\\SOFTWARE\\]", RegRoot::LocalMachine, software));
  if (users) {
    // The hint is "[HKEY_USERS\SOFTWARE\]" while counting and "[HKEY_USERS\]" while deleting,
    // though the key is the same.
    steps.push_back(StaleValuesStep(scan ? L"[HKEY_USERS\\SOFTWARE\\]" : L"[HKEY_USERS\\]", RegRoot::Users,
                                    cleaner::UsersSoftwareKey(fixedUserSid)));
  }
  return steps;
}

CleanerPage::CleanerPage(const kit::PageContext& context, std::function<void()> showUndoManager, StepsFor steps,
                         FoldersFor findFolders)
    : WizardPageForm(context, kit::WizardPageArgs(L"TForm4a", L"Clean your PC", kInfoRegular), kText,
                     L"Help file not found !"),
      showUndoManager_(std::move(showUndoManager)),
      steps_(std::move(steps)),
      findFolders_(std::move(findFolders)),
      folders_(context.folders) {
  if (!steps_) {
    // This default reads folders_ and the SID setting when each run starts, so it sees the folders
    // that ShowForm refreshed.
    steps_ = [this](CleanMode mode) {
      return PageCleanerSteps(mode, folders_.internetCacheDir, cleaner::ReadFixedUserSid());
    };
  }
  if (!findFolders_) findFolders_ = InitPaths;
  ui::PanelArgs panel;
  panel.name = "AviPanel";
  panel.bounds = {130, 160, 252, 102};
  panel.colour = ui::kFormColour;
  player_ = std::make_unique<ui::AviPlayer>(Add<ui::Panel>(panel));
  // Each of the two rows gets a right-aligned caption (a), a bold count (b) and a "Detail info"
  // link (c) whose click is published below.
  for (const auto& [row, top] : {std::pair{"1", 296}, std::pair{"2", 328}}) {
    const std::string n = row;
    kit::AddTextLabel(*this, "Label" + n + "a", {0, top, 0, 16}, kInfoRegular, ui::Alignment::Right);
    kit::AddTextLabel(*this, "Label" + n + "b", {264, top, 64, 16}, {L"Arial", 13, true, false, false, kText},
                      ui::Alignment::Centre);
    kit::AddTextLabel(*this, "Label" + n + "c", {336, top, 0, 16}, {L"Arial", 12, false, false, true, kText},
                      ui::Alignment::Left, false, "Label" + n + "cClick");
  }
  kit::AddTextLabel(*this, "InfoLabel", {20, 368, 460, 16}, kInfoRegular, ui::Alignment::Centre);
  kit::AddTextLabel(*this, "HintLabel", {20, 392, 460, 16}, kInfoRegular, ui::Alignment::Centre);
  AddPageButton(kUndoButton, 64, 418, &CleanerPage::Button2Click);
  AddPageButton(kScanButton, 192, 418, &CleanerPage::Button3Click);
  AddPageButton(kCleanButton, 320, 418, &CleanerPage::Button4Click);
  AddStepButton(kBackButton, 24, 458, kit::kStepBack);
  AddStepButton(kNextButton, 360, 458, kit::kStepNext);
  // The timer ticks every 200 ms. It stays off until BeginRun, so the animation loops only while a
  // run works.
  aviTimer_ = &Add<ui::Timer>(ui::TimerArgs{"AviTimer", 200, false, "AviTimerEvent"});
  AddBlinkTimer(kScanButton);

  // Publish binds the event names given in the control arguments to these methods; without it,
  // those timer ticks and link clicks reach nothing.
  Publish("AviTimerEvent", &CleanerPage::AviTimerEvent);
  Publish("Label1cClick", &CleanerPage::Label1cClick);
  Publish("Label2cClick", &CleanerPage::Label2cClick);
}

// The player closes its device before the panel's window goes.
CleanerPage::~CleanerPage() = default;

void CleanerPage::CreateForm() {
  kit::LoadPageHeader(*this, Text(L"Page3", L"CleanYourPC", L"Clean your PC"),
                      Text(L"Page0", L"Hint3", L"Do not accumulate temporary files!") + L"\r" +
                          Text(L"Page3", L"Item0",
                               L"Tuvora cleans Temporary Internet Files and removes temporary registry values."));
  Find<ui::Label>("Label1a")->SetCaption(Text(L"Page3", L"Item1", L"Temporary files") + L":");
  Find<ui::Label>("Label2a")->SetCaption(Text(L"Page3", L"Item2", L"Temporary registry values") + L":");
  // The captions are placed after they are set, so each label's width follows its translated text.
  kit::PlaceRightEdge(*this, "Label1a", kCountRight);
  kit::PlaceRightEdge(*this, "Label2a", kCountRight);
  for (const char* link : {"Label1c", "Label2c"}) {
    Find<ui::Label>(link)->SetCaption(Text(L"Page1", L"DetailInfo", L"Detail info"));
  }
  button(kBackButton).label->SetCaption(Text(L"Buttons", L"Back", L"Back"));
  button(kUndoButton).label->SetCaption(Text(L"Buttons", L"Undo", L"Undo"));
  button(kScanButton).label->SetCaption(Text(L"Buttons", L"Scan", L"Scan"));
  button(kCleanButton).label->SetCaption(Text(L"Buttons", L"Clean", L"Clean"));
  button(kNextButton).label->SetCaption(Text(L"Buttons", L"Next", L"Next"));
}

void CleanerPage::ShowForm() {
  // The folders are set up again each time the page is shown.
  folders_ = findFolders_();
  ResetCounts();
  Find<ui::Label>("InfoLabel")->SetCaption(L"");
  Find<ui::Label>("HintLabel")->SetCaption(PleaseScan());
  // Clean stays grey until a scan lights it.
  button(kCleanButton).label->SetFontColour(kGrey);
  stepResult_ = kit::kStepShown;
  cleanerBusy_ = false;
  scanDone_ = false;
  const std::wstring animation = folders_.appDir + kAnimationFile;
  aviAvailable_ = FileExists(animation);
  // Here the animation plays once; AviTimerEvent restarts it only while a run's timer is on.
  if (aviAvailable_ && player_->Open(animation)) player_->Play();
  StartBlink(kScanButton);
}

void CleanerPage::ResetCounts() {
  tempFileCount_ = 0;
  tempFileBytes_ = 0;
  registryItemCount_ = 0;
  tempFileList_.clear();
  registryItemList_.clear();
  ShowCounts();
}

void CleanerPage::ShowCounts() {
  Find<ui::Label>("Label1b")->SetCaption(std::to_wstring(tempFileCount_));
  Find<ui::Label>("Label2b")->SetCaption(std::to_wstring(registryItemCount_));
}

void CleanerPage::SetCaptionColours(std::initializer_list<int> buttons, ui::Colour colour) {
  for (int number : buttons) button(number).label->SetFontColour(colour);
}

// ---- the run and its host

void CleanerPage::BeginRun(int stopButton, std::initializer_list<int> greyButtons) {
  ui::Label* info = Find<ui::Label>("InfoLabel");
  info->SetCaption(L"");
  info->SetFont(kInfoRegular);
  Find<ui::Label>("HintLabel")->SetCaption(L"");
  SetCaptionColours(greyButtons, kGrey);
  button(stopButton).label->SetCaption(Text(L"Buttons", L"Stop", L"Stop"));
  if (aviAvailable_) aviTimer_->SetEnabled(true);
  cleanerBusy_ = true;
}

void CleanerPage::RunSteps(CleanMode mode) {
  using Kind = CleanerStep::Kind;
  // steps_ is asked once per run, with the run's mode.
  const CleanerSteps steps = steps_(mode);
  run_ = std::make_unique<cleaner::CleanRun>(static_cast<cleaner::CleanerHost&>(*this), mode,
                                             cleaner::CleanVariant::Page, folders_, context_.undoJournal);
  lastPump_ = GetTickCount64();
  ui::Label* hint = Find<ui::Label>("HintLabel");
  // Messages are pumped before every step except the first, so a queued Stop click and a Yes to
  // the cancel question end the loop before the next step.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i > 0) {
      ui::Application::Instance().ProcessMessages();
      lastPump_ = GetTickCount64();
      if (!cleanerBusy_) break;
    }
    const CleanerStep& step = steps[i];
    if (!step.hint.empty()) hint->SetCaption(step.hint);
    switch (step.kind) {
      case Kind::CacheFolder:
        run_->CleanDir(step.folder);
        break;
      case Kind::EmptyKeys:
        run_->CleanEmptyKeys(step.tree);
        break;
      case Kind::StaleValues:
        run_->CleanApplicationsHistory(step.root, step.key);
        break;
    }
  }
  // A cancelled clean saves its journal and makes its registry changes too.
  run_->Finish();
  // The detail lists are copied once at the end; the counts also arrive during the run through
  // CountsChanged.
  tempFileList_ = run_->tempFileList();
  registryItemList_ = run_->registryItemList();
  CountsChanged();
}

void CleanerPage::EndRun() {
  if (aviAvailable_) aviTimer_->SetEnabled(false);
  // A button lit during the run goes back first, so the captions set next stay.
  ResetButtons();
  cleanerBusy_ = false;
}

void CleanerPage::Pump() {
  // The check throttles message pumping to one pass per limits::kPumpSliceMs; a host call that
  // comes sooner returns at once.
  if (GetTickCount64() - lastPump_ < limits::kPumpSliceMs) return;
  ui::Application::Instance().ProcessMessages();
  lastPump_ = GetTickCount64();
}

void CleanerPage::ShowFolder(const std::wstring& folder) { Find<ui::Label>("HintLabel")->SetPathCaption(folder); }

void CleanerPage::CountsChanged() {
  // The host can be called when no run exists, and then there is nothing to read.
  if (!run_) return;
  // found() holds what the run has found so far, in either mode.
  const cleaner::CleanCounts& found = run_->found();
  tempFileCount_ = found.tempFiles;
  tempFileBytes_ = found.tempBytes;
  registryItemCount_ = found.registryItems;
  ShowCounts();
}

void CleanerPage::OfferCancel() {
  // This only clears the flag. The run and the step loop notice it at their next check and stop
  // there, keeping what they have done.
  if (context_.Confirm(Text(L"Messages", L"CancelOperation", L"Cancel operation?"))) cleanerBusy_ = false;
}

// ---- Scan and Clean

void CleanerPage::Button3Click() {
  if (cleanerBusy_) {
    OfferCancel();
    return;
  }
  // Counts and lists are zeroed first, so a cancelled scan shows only what it reached.
  ResetCounts();
  BeginRun(kScanButton, {kBackButton, kUndoButton, kCleanButton, kNextButton});
  RunSteps(CleanMode::Count);
  run_.reset();

  ui::Label* info = Find<ui::Label>("InfoLabel");
  info->SetFont(kInfoBold);
  // For example, three files of 700000 bytes together plus two registry items give "Summary: 5
  // items found (683 Kb)", because 700000 / 1024 truncates to 683.
  info->SetCaption(cleaner::ReportText(Text(L"Page2", L"Summary", L"Summary"),
                                       static_cast<std::uint64_t>(tempFileCount_ + registryItemCount_),
                                       Text(L"Page3", L"ItemsFound", L"items found"), tempFileBytes_));
  Find<ui::Label>("HintLabel")
      ->SetCaption(tempFileCount_ + registryItemCount_ >= 1
                       ? Text(L"Page3", L"Message3", L"Click \"Clean\" button to remove temporary items.")
                       : L"");
  // EndRun restores the lit buttons first, so the rest colours and captions set next are the ones
  // that stay.
  EndRun();
  SetCaptionColours({kBackButton, kUndoButton, kCleanButton, kNextButton}, ui::kCaptionRest);
  button(kScanButton).label->SetCaption(Text(L"Buttons", L"Scan", L"Scan"));
  // This is set even after a cancel, so Clean is offered on the partial counts and then makes its
  // own full pass.
  scanDone_ = true;
  StartBlink(kCleanButton);
}

void CleanerPage::Button4Click() {
  // The guards run in order: nothing found returns silently, no scan informs, a running clean
  // offers a cancel, and then the wipe question comes.
  if (tempFileCount_ + registryItemCount_ == 0) return;
  if (!scanDone_) {
    context_.Inform(PleaseScan());
    return;
  }
  if (cleanerBusy_) {
    OfferCancel();
    return;
  }
  if (!context_.Confirm(Text(L"Page3", L"Message2",
                         L"Are you sure to wipe all displayed information from all locations ?"))) {
    return;
  }
  ResetCounts();
  // An old fix script is removed before every clean; the run writes a new one only when it removes
  // empty keys.
  DeleteFixFile(folders_.undoDir);
  // The journal starts before any step, so registry removals have an undo record to go into.
  context_.undoJournal.Start(folders_);
  BeginRun(kCleanButton, {kBackButton, kUndoButton, kScanButton, kNextButton});
  RunSteps(CleanMode::Delete);
  context_.undoJournal.Clear();

  // What is really gone is what the page reports and the wizard adds up.
  const cleaner::CleanCounts cleaned = run_->cleaned();
  // A file that could not be removed, or registry items left because the journal could not be
  // saved, show up here and in the hint.
  const bool notCleaned = run_->failed() > 0;
  const bool journalSaved = run_->journalSaved();
  run_.reset();
  tempFileCount_ = cleaned.tempFiles;
  tempFileBytes_ = cleaned.tempBytes;
  registryItemCount_ = cleaned.registryItems;
  ShowCounts();
  kit::WizardTotals& totals = context_.wizard.totals;
  totals.cleanedItems = kit::AddSaturated(totals.cleanedItems, cleaned.total());
  // Bytes are clamped to the int64 maximum before being added to the signed total.
  totals.cleanedBytes += static_cast<std::int64_t>(
      std::min<std::uint64_t>(cleaned.tempBytes, std::numeric_limits<std::int64_t>::max()));

  ui::Label* info = Find<ui::Label>("InfoLabel");
  info->SetFont(kInfoBold);
  info->SetCaption(cleaner::ReportText(Text(L"Page2", L"Summary", L"Summary"),
                                       static_cast<std::uint64_t>(cleaned.total()),
                                       Text(L"Page3", L"ItemsCleaned", L"items cleaned"), cleaned.tempBytes));
  Find<ui::Label>("HintLabel")
      ->SetCaption(notCleaned ? Text(L"Page3", L"NotCleaned", L"Some items could not be removed.") : L"");
  EndRun();
  SetCaptionColours({kBackButton, kUndoButton, kScanButton, kNextButton}, ui::kCaptionRest);
  button(kCleanButton).label->SetCaption(Text(L"Buttons", L"Clean", L"Clean"));
  button(kCleanButton).label->SetFontColour(kGrey);
  // A second Clean needs a new scan; until then it informs instead.
  scanDone_ = false;
  StartBlink(kNextButton);
  // The run saw the journal fail: files were deleted, but the registry was left as it was.
  if (!journalSaved) {
    context_.Inform(Text(L"Messages", L"UndoNotSaved",
                     L"The undo file could not be saved: nothing was removed from the registry."));
  }
}

// ---- the other buttons, links and keys

void CleanerPage::Button2Click() {
  // Undo does nothing during a run. Otherwise it removes the fix script before opening the
  // manager.
  if (cleanerBusy_) return;
  DeleteFixFile(folders_.undoDir);
  if (showUndoManager_) showUndoManager_();
}

void CleanerPage::ShowDetails(const std::vector<std::wstring>& lines) {
  if (cleanerBusy_) return;
  // Before a scan, or after closing the page, both lists are empty and this message is shown.
  if (lines.empty()) {
    context_.Inform(Text(L"Page3", L"Message1", L"You have nothing to view !"));
    return;
  }
  context_.ShowDetailList(lines);
}

void CleanerPage::PageClosed() {
  // Dropping the run and the lists here frees the detail text whichever way the page was left.
  run_.reset();
  tempFileList_.clear();
  registryItemList_.clear();
}

// ---- timers and highlights

void CleanerPage::AviTimerEvent() {
  if (!aviAvailable_) return;
  // Messages are pumped on each tick. The player's last position is 37 because positions start at
  // 0 for the 38 pictures, and reaching it rewinds and plays again.
  ui::Application::Instance().ProcessMessages();
  if (player_->Position() == kAviLastPosition) {
    player_->Rewind();
    player_->Play();
  }
}

void CleanerPage::Hover(int number) {
  switch (number) {
    case kScanButton:
      break;  // lights during a run too: it is the Stop button then
    case kCleanButton:
      // Clean lights only after a scan and never during a run, which matches its grey caption
      // then.
      if (!scanDone_ || cleanerBusy_) return;
      break;
    default:
      if (cleanerBusy_) return;
      break;
  }
  HighlightButton(number);
}

void CleanerPage::WndImageMouseMove() {
  // During a run only Scan goes back, so the grey captions stay grey.
  for (int number : {kBackButton, kUndoButton, kScanButton, kCleanButton, kNextButton}) {
    if (number == kScanButton || !cleanerBusy_) ResetButton(number);
  }
}

}  // namespace tuvora::pages
