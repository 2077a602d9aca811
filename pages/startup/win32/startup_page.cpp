/*
 * Carries out the startup page's handlers and its detail wizard's over their state, reaching
 * windows, message boxes and the shell only through the host. Create binds the scanning engine
 * and, when the program folder holds the base list, loads it and sets three engine switches.
 * Refresh reads the startup sources, shows the rows and judges each one; a row judged User choice
 * with a resolved file is scanned, and the verdict returns through the notifier into OnAfterScan,
 * which re-marks the row and may ask for a disinfection. busy_ is raised around engine setup and
 * the rebuild, and handlers that check it do nothing meanwhile. The wizard walks the shared
 * DetailList, rebuilding its view on each move.
 */
#include "pages/startup/win32/startup_page.h"

#include "common/limits.h"
#include "common/win32/files/text_file.h"
#include "pages/startup/win32/startup_removal.h"
#include "pages/startup/win32/startup_sources.h"

namespace tuvora::startup {

namespace {

// The language-file section that every page and wizard text is read from.
constexpr wchar_t kPage[] = L"Page1";

}  // namespace

StartupPage::StartupPage(StartupPageHost& host, DetailList& details, StartupRemoval& removal,
                         const ProgramFolders& folders, int windowsMajorVersion)
    : host_(host),
      removal_(removal),
      folders_(folders),
      windowsMajorVersion_(windowsMajorVersion),
      probe_(SystemFileProbe(folders)),
      details_(details),
      disinfections_(limits::kMaxNestedDisinfections) {}

std::wstring StartupPage::PageText(std::wstring_view key, std::wstring_view englishDefault) {
  return host_.Text(kPage, key, englishDefault);
}

// Null when nothing is selected or the index is past the list (selected 5 in a 5-row list gives
// null), so every caller returns without acting.
const StartupRow* StartupPage::Selected(std::optional<size_t> selected) const {
  return selected && *selected < list_.size() ? &list_.row(*selected) : nullptr;
}

// The order matters: removal gets the Startup folders and the user name is read before any Refresh
// lists rows with them.
void StartupPage::Create() {
  removal_.SetStartupFolders(InitStartupFolders());
  userName_ = GetCurrentUser();
  BindEngine();
}

void StartupPage::Destroy() { engine_.UnloadZarnkit(); }

void StartupPage::BindEngine() {
  engine_.LoadZarnkit(engineFolder_);
  // An empty program folder gives no list path at all rather than a bare file name.
  const std::wstring baseList = folders_.appDir.empty() ? std::wstring() : folders_.appDir + kBaseListFileName;
  if (baseList.empty() || !FileExists(baseList)) return;  // no bases, and the switches keep their defaults
  // busy_ and the busy cursor hold for the whole engine setup; one pump turn runs before the load.
  busy_ = true;
  host_.ShowBusyCursor(true);
  host_.PumpMessages();
  if (zarnkit::IZarnkit* engine = engine_.ZarnkitApi()) {
    // The list by its full path when the engine's ANSI text can name it, else by the short
    // name the system gives it; never by a name in the working directory, which need not be
    // the program folder.
    std::optional<std::string> listName = EncodeAnsiExact(baseList);
    // GetShortPathNameW returns the needed size, larger than the buffer, when the name does not
    // fit; the length check rejects that case. A short name that still does not convert exactly
    // leaves listName empty.
    if (!listName) {
      wchar_t shortName[MAX_PATH + 1] = {};
      const DWORD length = GetShortPathNameW(baseList.c_str(), shortName, MAX_PATH);
      if (length > 0 && length <= MAX_PATH) listName = EncodeAnsiExact(std::wstring(shortName, length));
    }
    // Without a name no bases are loaded, but the three switches below are still set.
    if (listName) engine->LoadBaseList(listName->c_str());
    // Each switch fetches the settings anew, so a failed fetch skips only that switch.
    const auto settings = [engine] {
      zarnkit::Ref<zarnkit::IZarnSettings> held;
      engine->GetSettings(held.Put());
      return held;
    };
    if (const auto held = settings()) held->SetExtraVerdicts(zarnkit::kTrue);
    if (const auto held = settings()) held->SetScanArchives(zarnkit::kFalse);
    if (const auto held = settings()) held->SetScanMail(zarnkit::kFalse);
  }
  host_.ShowBusyCursor(false);
  busy_ = false;
}

// Clears the busy_ that PrepareShow raised; Refresh raises it again for the rebuild.
void StartupPage::Show() {
  busy_ = false;
  Refresh();
}

void StartupPage::Refresh() {
  busy_ = true;
  ReadStartupSources(list_, {userName_, PageText(L"AllUsers", L"All users")}, removal_.startupFolders(),
                     windowsMajorVersion_, [this] { host_.PumpMessages(); });
  host_.ShowRows(list_);
  list_.ClearMarks();
  // One question per drive for the whole refresh, not one per row.
  FileProbe judging = probe_;
  judging.isFixedDrive = RememberDriveAnswers(probe_.isFixedDrive);
  // One pump turn per row keeps the window answering while handlers that check busy_ stay idle.
  for (size_t row = 0; row < list_.size(); ++row) {
    host_.PumpMessages();
    JudgeRow(row, judging);
  }
  busy_ = false;
}

void StartupPage::AnalyzeItem(size_t index) { JudgeRow(index, probe_); }

void StartupPage::JudgeRow(size_t index, const FileProbe& probe) {
  // Only a User choice judgement with a file goes on to a scan, which may then replace that mark.
  if (index >= list_.size()) return;
  const Judgement judgement = JudgeLocation(list_.row(index).location, probe);
  SetRowMark(index, judgement.mark);
  if (judgement.mark == StartupMark::UserChoice && !judgement.file.empty()) ScanRow(index, judgement.file);
}

void StartupPage::SetRowMark(size_t index, StartupMark mark) {
  const std::optional<StartupMark> shown = list_.mark(index);
  // The icon changes only when the mark does (a clean scan leaves User choice as it was).
  if (list_.SetMark(index, mark) && shown != mark) host_.ShowMark(index, mark);
}

void StartupPage::ScanRow(size_t index, const std::wstring& file) {
  zarnkit::IZarnkit* engine = engine_.ZarnkitApi();
  if (engine == nullptr) return;
  // The engine takes ANSI paths: one that does not convert exactly would name (and
  // disinfect) some other file, so such a row stays User choice unscanned.
  const std::optional<std::string> path = EncodeAnsiExact(file);
  if (!path) return;
  // Set only for the ScanFile call, so OnAfterScan ignores any report that arrives outside it.
  scanItemIndex_ = index;
  engine->ScanFile(path->c_str(), &notifier_);  // the verdict comes through the notifier
  scanItemIndex_.reset();
}

void StartupPage::OnAfterScan(zarnkit::IFileInfo* object) {
  if (object == nullptr || !scanItemIndex_) return;
  const EngineVerdict verdict = VerdictOfScanStatus(object->GetStatus());
  SetRowMark(*scanItemIndex_, verdict.mark);
  zarnkit::IZarnkit* engine = engine_.ZarnkitApi();
  // The nesting counter, bounded by limits::kMaxNestedDisinfections at construction, guards the
  // call below; when Enter declines, the row keeps the verdict's mark and no disinfection is
  // asked.
  if (!verdict.disinfect || engine == nullptr || !disinfections_.Enter()) return;
  // A rescan after the disinfection reports here again, one level deeper: the last report decides.
  engine->Disinfect(object, &notifier_);
  disinfections_.Leave();
}

HRESULT STDMETHODCALLTYPE StartupPage::EngineNotifier::QueryInterface(REFIID iid, void** out) {
  // Only IUnknown and the notifier interface are answered; no AddRef is made, as reference
  // counting is off.
  if (out == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, zarnkit::IZarnNotifier::kIid)) {
    *out = static_cast<zarnkit::IZarnNotifier*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

void STDMETHODCALLTYPE StartupPage::EngineNotifier::AfterScan(zarnkit::IFileInfo* object) {
  try {
    page_.OnAfterScan(object);
  } catch (...) {
    // Nothing may unwind into the engine; the row keeps the mark it had.
  }
}

void STDMETHODCALLTYPE StartupPage::EngineNotifier::AfterDisinfect(zarnkit::IFileInfo* object) {
  // The outcome of the disinfection changes no mark: a rescan, if any, reports through AfterScan.
  if (object != nullptr) object->GetStatus();
}

// While busy nothing happens; otherwise the list is rebuilt after a removal whether or not it
// succeeded.
void StartupPage::DeleteSelected(std::optional<size_t> selected) {
  const StartupRow* row = busy_ ? nullptr : Selected(selected);
  if (row == nullptr) return;
  if (!host_.Confirm(PageText(L"QuestionDelete", L"Are you sure to delete selected item from startup ?"))) return;
  if (removal_.Remove(row->tag, row->name, row->location) != RemovalOutcome::Removed) {
    host_.Inform(PageText(kDeleteFailedKey, kDeleteFailedText));
  }
  Refresh();
}

// The wizard's entries are filled from the current rows; after the modal wizard closes the list is
// rebuilt, since the wizard can remove entries.
void StartupPage::OpenDetailWizard() {
  if (busy_ || list_.empty()) return;
  details_.Fill(list_);
  host_.ShowDetailWizard();
  Refresh();
}

void StartupPage::OpenFolder(std::optional<size_t> selected) {
  const StartupRow* row = Selected(selected);
  if (row == nullptr) return;
  // The row's command is resolved to a file first; a missing or empty folder gives File not found.
  const std::wstring folder = FolderOf(MenuFilePath(row->location, probe_));
  if (!folder.empty() && FolderExists(folder)) {
    host_.OpenWithShell(folder);
  } else {
    host_.Inform(PageText(L"FileNotFound", L"File not found !"));
  }
}

// The confirmation comes before the existence check, so a missing file is reported only after the
// user said Yes.
void StartupPage::Launch(std::optional<size_t> selected) {
  const StartupRow* row = Selected(selected);
  if (row == nullptr) return;
  const std::wstring file = MenuFilePath(row->location, probe_);
  if (!host_.Confirm(PageText(L"QuestionLaunch", L"Are your sure to launch software ?"))) return;
  if (probe_.fileExists(file)) {
    host_.OpenWithShell(file);
  } else {
    host_.Inform(PageText(L"FileNotFound", L"File not found !"));
  }
}

void StartupPage::Help() {
  // The help file is looked for in the program folder only; an empty folder counts as not found.
  const std::wstring help = folders_.appDir.empty() ? std::wstring() : folders_.appDir + L"Tuvora.chm";
  if (!help.empty() && FileExists(help)) {
    host_.OpenWithShell(help);
  } else {
    host_.Inform(host_.Text(L"Messages", L"HelpNotFound", L"Help file not found !"));
  }
}

// While busy the answer is false without asking.
bool StartupPage::ConfirmSkip() {
  return !busy_ && host_.Confirm(host_.Text(L"Messages", L"CloseProgram", L"Are you sure to skip other steps ?"));
}

bool StartupPage::Close() { return !busy_; }

DetailWizard::DetailWizard(WindowHost& host, DetailList& details, StartupRemoval& removal,
                           const ProgramFolders& folders)
    : host_(host), details_(details), removal_(removal), probe_(SystemFileProbe(folders)) {}

std::wstring DetailWizard::PageText(std::wstring_view key, std::wstring_view englishDefault) {
  return host_.Text(kPage, key, englishDefault);
}

// The view is reset first, so with no current entry hasEntry stays false and every field is empty;
// busy_ covers resolving the file and reading its version.
const DetailView& DetailWizard::Show() {
  view_ = DetailView();
  const DetailEntry* entry = details_.current();
  if (entry == nullptr) return view_;
  view_.hasEntry = true;
  view_.program = entry->program;
  view_.shownLocation = CommandToFilePath(entry->location, probe_.folders, probe_.upperCase);
  view_.mark = MarkOfDigit(entry->mark);
  busy_ = true;
  view_.file = DetailFilePath(entry->program, entry->location, probe_);
  view_.version = ReadVersionDetails(view_.file, PageText(L"NotSpecified", L"Not specified"));
  busy_ = false;
  return view_;
}

// Ignored while busy; the view is rebuilt for the entry the list now points at.
void DetailWizard::Back() {
  if (busy_) return;
  details_.Back();
  Show();
}

void DetailWizard::Next() {
  if (busy_) return;
  details_.Next();
  Show();
}

void DetailWizard::OpenFolder() {
  // Uses the file Show resolved, not the raw command.
  if (busy_ || !view_.hasEntry) return;
  const std::wstring folder = FolderOf(view_.file);
  if (!folder.empty() && FolderExists(folder)) {
    host_.OpenWithShell(folder);
  } else {
    host_.Inform(PageText(L"FileNotFound", L"File not found !"));
  }
}

void DetailWizard::AskSearch() {
  if (busy_ || !view_.hasEntry) return;
  host_.OpenWithShell(SearchAddress(searchHost_, view_.program));
}

// Removal goes by the resolved file in view_, unlike the page's, which passes the row's location.
// On success the current entry leaves the list and Show displays whichever the list now points at;
// on failure the same entry is shown again.
void DetailWizard::Delete() {
  const DetailEntry* entry = busy_ ? nullptr : details_.current();
  if (entry == nullptr) return;
  const std::wstring question = PageText(L"QuestionDelete1", L"Are your sure to delete software") + L"\r" +
                                entry->program + L"\r" + PageText(L"QuestionDelete2", L"from startup list?");
  if (!host_.Confirm(question)) return;
  if (removal_.Remove(entry->tag, entry->name, view_.file) == RemovalOutcome::Removed) {
    host_.Inform(PageText(L"ConfirmDelete", L"The program removed from startup list!"));
    details_.RemoveCurrent();
  } else {
    host_.Inform(PageText(kDeleteFailedKey, kDeleteFailedText));
  }
  Show();
}

}  // namespace tuvora::startup
