/*
 * The scheduler's run window: built hidden and off screen with its row labels, pictures, slider
 * and two timers, it polls on Timer2 for the due time, then shows itself and runs the whole task
 * in one call chain, ExecuteTask then RunSteps then EndRun, inside that timer event. The run stays
 * responsive by pumping messages through PumpNow, at every checkpoint and on time slices from the
 * check session and the cleaner. Stop clears taskRunning_, which CheckPoint hands back so RunSteps
 * returns early, yet EndRun always follows. Timer1 animates the slider during the run and closes
 * the window kCloseDelayMs after it; CloseForm refuses while inRun_ is set.
 */
#include "scheduler/forms/schedule_window.h"

#include "common/language_files.h"
#include "common/limits.h"
#include "common/win32/journal/fix_script.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "pages/registry/checks/checks.h"
#include "pages/registry/checks/system_files.h"
#include "scheduler/win/schedule_store.h"
#include "ui/core/application.h"
#include "ui/core/bitmap.h"
#include "ui/core/skin_window.h"

namespace tuvora::schedule {
namespace {

// Client size, also used by Timer2Event to centre the window: on a 1920 by 1080 screen it lands at
// 795, 375.
constexpr int kWidth = 330, kHeight = 329;
constexpr int kRows = 7;
// Row r sits at kRowTop + (r - 1) * kRowPitch, so row 1 is at 44 and row 7 at 164.
constexpr int kRowTop = 44, kRowPitch = 20;
// The thumb's left edge bounces between 20 and 280 in steps of 20: thirteen steps out, thirteen
// back.
constexpr int kSliderFirst = 20, kSliderLast = 280, kSliderStride = 20;
// Rows rest grey, turn blue while their step runs; kStopDone greys the Stop label once the run is
// over.
constexpr ui::Colour kRowRest = ui::Rgb(153, 153, 153);
constexpr ui::Colour kRowRunning = ui::Rgb(0, 0, 255);
constexpr ui::Colour kStopDone = ui::Rgb(128, 128, 128);

// Row names: the five check groups, then the two cleaning rows (the last
// one's name is spelt with a capital as the window has always had it).
std::string RowName(int row) { return (row == 7 ? "Label" : "label") + std::to_string(row) + "a"; }
// The count label is "Label<row>b" for every row, so row 3 pairs "label3a" with "Label3b".
std::string CountName(int row) { return "Label" + std::to_string(row) + "b"; }

// The on_create and on_close names must match the handlers the constructor publishes.
ui::FormArgs WindowArgs() {
  ui::FormArgs args;
  args.class_name = L"TForm1";
  args.caption = kScheduleWindowTitle;
  // Parked off screen until the run starts.
  args.left = -1000;
  // With left -1000 the window stays out of sight until Timer2Event moves it.
  args.top = -300;
  args.client_width = kWidth;
  args.client_height = kHeight;
  args.position = ui::FormPosition::Designed;
  args.app_window = true;
  // The form font is what font() returns in the constructor, so every row, count and message label
  // shares it.
  args.font = {L"Arial", 11, true, false, false, kRowRest};
  args.on_create = "CreateForm";
  args.on_close = "CloseForm";
  return args;
}

// Converts a counter difference to milliseconds: 3,000,000 counts at a frequency of 10,000,000
// give 300 ms.
double MsSince(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

// The third stale-value root is added only when the stored user SID passes IsUsableFixedUserSid.
RunScope FullRunScope() {
  RunScope scope;
  scope.steps = registry::CheckSteps();
  scope.staleValueRoots = {{RegRoot::CurrentUser, L"\\SOFTWARE\\"}, {RegRoot::LocalMachine, L"\\SOFTWARE\\"}};
  const std::wstring sid = cleaner::ReadFixedUserSid();
  if (cleaner::IsUsableFixedUserSid(sid)) scope.staleValueRoots.emplace_back(RegRoot::Users, cleaner::UsersSoftwareKey(sid));
  return scope;
}

// Control names given here are the ones CreateForm, the run and the timers later look up by Find.
ScheduleWindow::ScheduleWindow(DueDecision due, Clocks clocks, RunScope scope)
    : SkinForm(WindowArgs()),
      due_(due),
      clocks_(std::move(clocks)),
      scope_(std::move(scope)),
      texts_(std::make_unique<ui::EnglishTexts>()) {
  // A missing clock falls back to local time and the system tick count, so callers fill only the
  // ones they replace.
  if (!clocks_.now) clocks_.now = LocalNow;
  if (!clocks_.ticks) clocks_.ticks = [] { return static_cast<uint64_t>(GetTickCount64()); };
  AddSkin();
  ui::PictureArgs icon;
  icon.name = "WndIcon";
  icon.bounds = {16, 2, 19, 19};
  icon.transparent = true;
  Add<ui::Picture>(icon);
  AddTitle(44, 3).SetFont({L"Verdana", 13, true, false, false, ui::kTitleColour});
  // Taken after the base form is built from WindowArgs, so the rows get that font.
  const ui::TextFont rowFont = font();
  for (int row = 1; row <= kRows; ++row) {
    const int top = kRowTop + (row - 1) * kRowPitch;
    ui::LabelArgs name;
    name.name = RowName(row);
    name.bounds = {22, top, 0, 0};
    name.font = rowFont;
    Add<ui::Label>(name);
    ui::LabelArgs count;
    count.name = CountName(row);
    count.bounds = {111, top, 200, 16};  // right edge at 311
    count.auto_size = false;
    count.alignment = ui::Alignment::Right;
    count.font = rowFont;
    Add<ui::Label>(count);
  }
  // The first letter picks the top: ResultLabel at 184, InfoLabel at 224.
  for (const char* name : {"ResultLabel", "InfoLabel"}) {
    ui::LabelArgs label;
    label.name = name;
    label.bounds = {14, name[0] == 'R' ? 184 : 224, 300, 30};
    label.auto_size = false;
    label.word_wrap = true;
    label.alignment = ui::Alignment::Centre;
    label.font = rowFont;
    Add<ui::Label>(label);
  }
  ui::PictureArgs track;
  track.name = "ProgressBarA";
  track.bounds = {12, 260, 304, 17};
  Add<ui::Picture>(track);
  ui::PictureArgs thumb;
  thumb.name = "ProgressBarB";
  // The thumb starts at kSliderFirst, where sliderLeft_ starts too.
  thumb.bounds = {kSliderFirst, 260, 24, 17};
  Add<ui::Picture>(thumb);
  AddImageButton(1, 100, 286);
  ui::TimerArgs slider;
  slider.name = "Timer1";
  // Disabled until the run starts; Timer2Event enables it.
  slider.interval = 400;
  slider.enabled = false;
  slider.on_timer = "Timer1Event";
  timer1_ = &Add<ui::Timer>(slider);
  ui::TimerArgs wait;
  wait.name = "Timer2";
  // Enabled from creation: polls the due time once a second.
  wait.interval = 1000;
  wait.enabled = true;
  wait.on_timer = "Timer2Event";
  timer2_ = &Add<ui::Timer>(wait);

  // Binds the event names given in the control and form args to these methods.
  Publish("CreateForm", &ScheduleWindow::CreateForm);
  Publish("CloseForm", &ScheduleWindow::CloseForm);
  Publish("Timer1Event", &ScheduleWindow::Timer1Event);
  Publish("Timer2Event", &ScheduleWindow::Timer2Event);
  Publish("Button1Click", &ScheduleWindow::Button1Click);
  Publish("Button1MouseMove", &ScheduleWindow::Button1MouseMove);
  Publish("WndImageMouseMove", &ScheduleWindow::WndImageMouseMove);
}

ScheduleWindow::~ScheduleWindow() = default;

const ui::Texts& ScheduleWindow::texts() const { return *texts_; }

std::wstring ScheduleWindow::Text(const wchar_t* section, const wchar_t* key, const wchar_t* english) const {
  return texts_->Read(section, key, english);
}

// texts_ stays English until here, so Text works before creation; the language file read now
// replaces it.
void ScheduleWindow::CreateForm() {
  folders_ = InitSchedulerPaths();
  const int32_t language = RegReadInt(HKEY_CURRENT_USER, kSettingsKey, L"Language");
  texts_ = std::make_unique<ui::IniTexts>(folders_.appDir + L"\\" + std::wstring(LanguageFileName(language)));
  // The pictures now; the region only when the run shows the window.
  wnd_image().SetPicture(ui::Bitmap::FromResource(L"ScheduleSkin"));
  Find<ui::Picture>("WndIcon")->SetPicture(ui::Bitmap::FromResource(L"ScheduleIcon"));
  Find<ui::Picture>("ProgressBarA")->SetPicture(ui::Bitmap::FromResource(L"SliderTrack"));
  Find<ui::Picture>("ProgressBarB")->SetPicture(ui::Bitmap::FromResource(L"SliderThumb"));
  button(1).a->SetPicture(ui::Bitmap::FromResource(L"Button120x30A"));
  button(1).b->SetPicture(ui::Bitmap::FromResource(L"Button120x30B"));

  Find<ui::Label>("WndLabel")->SetCaption(Text(L"Schedule", L"Schedule", L"Tuvora schedule"));
  static const struct {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* english;
  } kRowTexts[kRows] = {
      {L"Page2", L"Item1", L"Software locations"}, {L"Page2", L"Item2", L"Help/Font/Sound"},
      {L"Page2", L"Item3", L"Com/ActiveX"},        {L"Page2", L"Item4", L"Interfaces/Types"},
      {L"Page2", L"Item5", L"Startup/Uninstall"},  {L"Page3", L"Item1", L"Temporary files"},
      {L"Page3", L"Item2", L"Temporary registry values"},
  };
  // Counts start empty, and EndRun rewrites only rows whose count is no longer empty.
  for (int row = 1; row <= kRows; ++row) {
    const auto& text = kRowTexts[row - 1];
    Find<ui::Label>(RowName(row))->SetCaption(Text(text.section, text.key, text.english));
    Find<ui::Label>(CountName(row))->SetCaption(L"");
  }
  button(1).label->SetCaption(Text(L"Buttons", L"Stop", L"Stop"));
  Find<ui::Label>("InfoLabel")->SetCaption(L"");
  // Left at 0 when registration fails, and SeeMessage then ignores every message.
  restartMessage_ = RegisterWindowMessageW(kScheduleRestartMessageName);
  sliderStep_ = 1;
  sliderLeft_ = kSliderFirst;
  taskRunning_ = false;
}

// Only the restart message is looked at. Outside a run it closes the window just for
// kScheduleCloseCode; other codes pass on unhandled.
void ScheduleWindow::SeeMessage(MSG& message, bool& handled) {
  if (restartMessage_ == 0 || message.message != restartMessage_) return;
  // During a run the message is dropped; the run's end closes the window anyway.
  if (inRun_) {
    handled = true;
    return;
  }
  if (message.wParam != kScheduleCloseCode) return;
  handled = true;
  Close();
}

// started_ makes this one-shot, since the pumps during the run can still deliver queued timer
// events.
void ScheduleWindow::Timer2Event() {
  if (started_ || !TimeReached(due_.mode, due_.time, clocks_.now())) return;
  started_ = true;
  // The run counts as made from here on, also when it is stopped later.
  MarkRunStarted(clocks_.now());
  // Timer2 is stopped before the run, which executes synchronously inside this handler.
  timer1_->SetEnabled(true);
  timer2_->SetEnabled(false);
  SetPosition((GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2, (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2);
  SetRegion(ui::SkinRegion(*wnd_image().picture()));
  Show();
  // Topmost then not topmost raises the window above the others without keeping it on top.
  SetWindowPos(handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetWindowPos(handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ExecuteTask();
}

// Records the longest gap between consecutive pumps; the first pump is skipped only while
// lastPump_ is still zero, and ExecuteTask sets it at the run's start.
void ScheduleWindow::PumpNow() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  if (lastPump_.QuadPart != 0) longestGapMs_ = std::max(longestGapMs_, MsSince(lastPump_, now));
  // onPump runs before the messages, so a stop it requests is already seen by the CheckPoint that
  // called it.
  if (onPump) onPump();
  ui::Application::Instance().ProcessMessages();
  QueryPerformanceCounter(&lastPump_);
  // Restarts the slice that Pump measures from, whichever path pumped.
  lastSlicePump_ = GetTickCount64();
}

// Returns without pumping until kPumpSliceMs have passed since the last pump of either kind.
void ScheduleWindow::Pump() {
  // Called once per item: the messages are handled on a short time slice.
  if (GetTickCount64() - lastSlicePump_ < limits::kPumpSliceMs) return;
  PumpNow();
}

// Always pumps, then reports whether the run goes on, so a Stop clicked during the pump ends the
// run at this point.
bool ScheduleWindow::CheckPoint() {
  PumpNow();
  return taskRunning_;
}

void ScheduleWindow::ShowFolder(const std::wstring& folder) { Find<ui::Label>("InfoLabel")->SetPathCaption(folder); }

void ScheduleWindow::SetRowColour(int row, bool running) {
  Find<ui::Label>(RowName(row))->SetFontColour(running ? kRowRunning : kRowRest);
}

void ScheduleWindow::SetCount(int row, int64_t count, bool cleaning) {
  const std::wstring suffix = cleaning ? Text(L"Page3", L"ItemsCleaned", L"items cleaned")
                                       : Text(L"Page2", L"ErrorsFixed", L"errors fixed");
  Find<ui::Label>(CountName(row))->SetCaption(std::to_wstring(count) + L" " + suffix);
}

// The check session and the cleaning run write to the same journal_, and both reach the window for
// pumps: the session through PumpNow, the cleaner through the CleanerHost overrides.
void ScheduleWindow::ExecuteTask() {
  ui::Label* info = Find<ui::Label>("InfoLabel");
  session_ = std::make_unique<registry::CheckSession>(registry::CheckVariant::Scheduler, journal_,
                                                      [this] { PumpNow(); }, limits::kPumpSliceMs);
  session_->onItem = [info](const std::wstring& item) { info->SetPathCaption(item); };
  session_->onFolder = session_->onItem;
  session_->onText = [this](const wchar_t* section, const wchar_t* key, const wchar_t* english) {
    return Text(section, key, english);
  };
  cleanRun_ = std::make_unique<cleaner::CleanRun>(static_cast<cleaner::CleanerHost&>(*this), cleaner::CleanMode::Delete,
                                                  cleaner::CleanVariant::Scheduler, folders_, journal_);
  // Empties the counters, the index and the fix script, deletes an old fix
  // file and starts a new undo journal in the undo folder.
  session_->Begin(folders_);
  outcome_ = {};
  cleaned_ = {};
  // The first pump gap is measured from the run's start, which runMs also counts from.
  QueryPerformanceCounter(&lastPump_);
  runStart_ = lastPump_;
  inRun_ = true;
  taskRunning_ = true;
  // Row 1 is coloured here because RunSteps colours only groups above 1 when they begin.
  SetRowColour(1, true);
  RunSteps();
  EndRun();
}

// Indexes the folders first; a failed index or a stop returns at once, leaving later rows with
// empty counts, and EndRun still runs.
void ScheduleWindow::RunSteps() {
  for (const std::wstring& folder : registry::IndexedFolders(folders_)) {
    if (!session_->IndexFolder(folder) || !CheckPoint()) return;
  }
  const std::vector<registry::CheckStep>& steps = scope_.steps;
  for (size_t i = 0; i < steps.size(); ++i) {
    const int group = steps[i].group;
    // Group edges come from the neighbours: with groups 1, 1, 2, 2, step 2 is the first of group 2
    // and step 3 the last.
    const bool firstOfGroup = i == 0 || steps[i - 1].group != group;
    const bool lastOfGroup = i + 1 == steps.size() || steps[i + 1].group != group;
    if (firstOfGroup && group > 1) SetRowColour(group, true);
    steps[i].run(*session_);
    // The first row turns grey after each of its steps, the last after each
    // but its first, the others after their last.
    if (group == 1 || lastOfGroup || (group == registry::kGroupCount && !firstOfGroup)) SetRowColour(group, false);
    // The count shown is the session's running total for the group after each of its steps.
    SetCount(group, session_->count(group), false);
    if (!CheckPoint()) return;
  }
  // Rows 6 and 7 follow the check groups with no checkpoint between them.
  SetRowColour(6, true);
  cleanRun_->CleanDir(folders_.internetCacheDir);
  SetRowColour(6, false);
  SetCount(6, cleanRun_->cleaned().tempFiles, true);
  SetRowColour(7, true);
  for (const auto& [root, key] : scope_.staleValueRoots) cleanRun_->CleanApplicationsHistory(root, key);
  SetRowColour(7, false);
  // Row 7 shows values found; EndRun replaces this with the count actually cleaned.
  SetCount(7, cleanRun_->found().registryItems, true);
}

// ending_ is set first, so Stop clicks and button highlighting are ignored from here on.
void ScheduleWindow::EndRun() {
  ending_ = true;
  SetRowColour(1, false);
  // The walks end here; the close stays refused until the import is over.
  session_->Stop();
  // One undo journal holds the checks' and the cleaning's records: it is
  // saved first, and only when it was saved are the stale values deleted and
  // the fix script imported.
  cleanRun_->Finish();
  if (cleanRun_->journalSaved()) {
    outcome_ = session_->FixFound();
  } else {
    outcome_.status = registry::FixOutcome::Status::NotSaved;
    outcome_.found = session_->total();
  }
  cleaned_ = cleanRun_->cleaned();
  // What the rows and the summary show is what is really gone or set.
  for (int group = 1; group <= registry::kGroupCount; ++group) {
    // A row the run never reached keeps its empty count: a run stopped in group 3 leaves the later
    // rows blank.
    if (!Find<ui::Label>(CountName(group))->caption().empty()) SetCount(group, outcome_.fixed[group], false);
  }
  if (!Find<ui::Label>(CountName(6))->caption().empty()) SetCount(6, cleaned_.tempFiles, true);
  if (!Find<ui::Label>(CountName(7))->caption().empty()) SetCount(7, cleaned_.registryItems, true);
  Find<ui::Label>("ResultLabel")
      ->SetCaption(Text(L"Page2", L"Summary", L"Summary") + L": " + std::to_wstring(outcome_.totalFixed()) + L" " +
                   Text(L"Page2", L"ErrorsFixed", L"errors fixed") + L", " + std::to_wstring(cleaned_.total()) + L" " +
                   Text(L"Page3", L"ItemsCleaned", L"items cleaned") + L".");
  Find<ui::Label>("InfoLabel")
      ->SetCaption(Text(L"Schedule", L"Message5", L"This window will be closed in a few seconds"));
  // The Stop button shows as done and no longer offers a clickable cursor.
  button(1).label->SetFontColour(kStopDone);
  for (ui::Control* control : {static_cast<ui::Control*>(button(1).a), static_cast<ui::Control*>(button(1).b),
                               static_cast<ui::Control*>(button(1).label)}) {
    control->SetCursor(ui::Cursor::Default);
  }
  // Cleared only after the import: from now on the window may close and the restart message may
  // close it.
  taskRunning_ = false;
  inRun_ = false;
  finished_ = true;
  LARGE_INTEGER end;
  QueryPerformanceCounter(&end);
  runMs_ = MsSince(runStart_, end);
  // Read from the injectable tick clock, which Timer1Event compares against kCloseDelayMs.
  finishTick_ = clocks_.ticks();
}

// While the run is on, moves the thumb one stride and reverses at either end; afterwards it closes
// at the first tick at least kCloseDelayMs after finishTick_, for example at 14000 when the run
// ended at 10000.
void ScheduleWindow::Timer1Event() {
  ui::Application::Instance().ProcessMessages();
  if (inRun_) {
    if (sliderStep_ == 1) {
      sliderLeft_ += kSliderStride;
      if (sliderLeft_ >= kSliderLast) sliderStep_ = -1;
    } else {
      sliderLeft_ -= kSliderStride;
      if (sliderLeft_ <= kSliderFirst) sliderStep_ = 1;
    }
    Find<ui::Picture>("ProgressBarB")->SetLeft(sliderLeft_);
    return;
  }
  if (finished_ && clocks_.ticks() - finishTick_ >= kCloseDelayMs) Close();
}

// Ignored when no run is going, while ending, or when no box was given. Any answer but kNo stops,
// provided the run had not begun ending by the time the box returned.
void ScheduleWindow::Button1Click() {
  if (!taskRunning_ || ending_ || !stopBox_) return;
  stopBox_->SetMessage(Text(L"Messages", L"CancelOperation", L"Cancel operation?"));
  stopBox_->ShowModal();
  if (stopBox_->Answer() != ui::ConfirmBox::kNo && !ending_) {
    taskRunning_ = false;
    if (session_) session_->Stop();
  }
}

void ScheduleWindow::Button1MouseMove() {
  if (inRun_ && !ending_) HighlightButton(1);
}

void ScheduleWindow::WndImageMouseMove() {
  if (inRun_) ResetButtons();
}

// Refused during a run. Otherwise the timers stop, the session, cleaner and journal are released,
// and the fix file in the undo folder is deleted.
void ScheduleWindow::CloseForm(ui::CloseAction& action) {
  if (inRun_) {
    action = ui::CloseAction::None;
    return;
  }
  closed_ = true;
  timer1_->SetEnabled(false);
  timer2_->SetEnabled(false);
  cleanRun_.reset();
  session_.reset();
  journal_.Clear();
  DeleteFixFile(folders_.undoDir);
}

}  // namespace tuvora::schedule
