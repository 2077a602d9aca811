// The scheduler's window TForm1: made hidden and off screen when the run is
// due, it waits on a one-second timer for the set time, then shows itself
// centred, runs the sixteen registry checks and the two cleaning steps
// without questions (every finding journalled first, the registry fixes
// imported once at the end), shows per-row counts, a busy slider and the
// summary, and closes four seconds after the end. Stop asks its own box
// (TForm2); a registered restart message from the schedule dialog closes it
// whenever no run is in progress.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/win32/journal/undo_journal.h"
#include "common/win32/program/folders.h"
#include "pages/cleaner/steps/cleaning_steps.h"
#include "pages/registry/checks/check_session.h"
#include "pages/registry/checks/checks.h"
#include "scheduler/logic/due_decision.h"
#include "ui/boxes/message_boxes.h"
#include "ui/core/language.h"
#include "ui/core/skin_form.h"
#include "ui/core/timer.h"

namespace tuvora::schedule {

inline constexpr wchar_t kScheduleWindowTitle[] = L"TuvoraSchedule";
inline constexpr wchar_t kScheduleRestartMessageName[] = L"TuvoraScheduleRestart";
inline constexpr WPARAM kScheduleCloseCode = 1128;
inline constexpr uint64_t kCloseDelayMs = 4000;

// What a run walks: the check steps in their order and the roots of the
// stale-value walk. The program walks everything (FullRunScope); tests
// narrow it to their fixtures.
struct RunScope {
  std::vector<registry::CheckStep> steps;
  std::vector<std::pair<RegRoot, std::wstring>> staleValueRoots;
};
// The sixteen checks, and the stale values under the current user's, the
// machine's and the FixedUserSid user's SOFTWARE keys.
RunScope FullRunScope();

class ScheduleWindow final : public ui::SkinForm, private cleaner::CleanerHost {
 public:
  struct Clocks {
    std::function<DateTime()> now;      // the wait for the set time (local date-time)
    std::function<uint64_t()> ticks;    // elapsed times (the close after the run)
  };
  ScheduleWindow(DueDecision due, Clocks clocks, RunScope scope = FullRunScope());
  ~ScheduleWindow() override;

  // The Stop box; made after the window (its texts are the window's).
  void SetStopBox(ui::ConfirmBox* box) { stopBox_ = box; }
  // The language file the window opened at creation (English without one).
  const ui::Texts& texts() const;
  // The hook that sees the restart message; the program installs it.
  void SeeMessage(MSG& message, bool& handled);

  bool running() const { return inRun_; }
  bool finished() const { return finished_; }
  // The window agreed to close (the program then ends).
  bool closed() const { return closed_; }
  UINT restartMessage() const { return restartMessage_; }
  ui::Timer& waitTimer() { return *timer2_; }
  ui::Timer& sliderTimer() { return *timer1_; }
  // What the run did: confirmed counts after the import.
  const registry::FixOutcome& fixOutcome() const { return outcome_; }
  const cleaner::CleanCounts& cleaned() const { return cleaned_; }
  // The longest time between two message pumps during the run, in ms.
  double longestPumpGapMs() const { return longestGapMs_; }
  // How long the last run took from its start to the end of its import, in ms.
  double runMs() const { return runMs_; }
  // Runs before each pump of the run (tests stop the run from there).
  std::function<void()> onPump;
  // The folders the window set up when it was made (tests point them elsewhere before the run).
  ProgramFolders& folders() { return folders_; }

 private:
  void CreateForm();
  void Timer1Event();
  void Timer2Event();
  void Button1Click();
  void Button1MouseMove();
  void WndImageMouseMove();
  void CloseForm(ui::CloseAction& action);

  void ExecuteTask();
  void RunSteps();
  bool CheckPoint();
  void EndRun();
  void SetRowColour(int row, bool running);
  void SetCount(int row, int64_t count, bool cleaning);
  std::wstring Text(const wchar_t* section, const wchar_t* key, const wchar_t* english) const;
  void PumpNow();

  // CleanerHost.
  bool Running() override { return taskRunning_; }
  void Pump() override;
  void ShowFolder(const std::wstring& folder) override;

  DueDecision due_;
  Clocks clocks_;
  RunScope scope_;
  ProgramFolders folders_;
  // The run's one journal: the checks' and the cleaning's records, saved once.
  RegUndoJournal journal_;
  std::unique_ptr<ui::Texts> texts_;
  ui::ConfirmBox* stopBox_ = nullptr;
  ui::Timer* timer1_ = nullptr;
  ui::Timer* timer2_ = nullptr;
  UINT restartMessage_ = 0;
  std::unique_ptr<registry::CheckSession> session_;
  std::unique_ptr<cleaner::CleanRun> cleanRun_;
  registry::FixOutcome outcome_;
  cleaner::CleanCounts cleaned_;
  bool taskRunning_ = false;  // TaskRunning: the steps go on; Stop clears it
  bool inRun_ = false;        // from the start of the run to the end of its import: no close
  bool ending_ = false;       // saving and importing: Stop has nothing left to stop
  bool started_ = false;
  bool closed_ = false;
  bool finished_ = false;
  uint64_t finishTick_ = 0;
  int sliderStep_ = 1;
  int sliderLeft_ = 20;
  uint64_t lastSlicePump_ = 0;
  LARGE_INTEGER lastPump_{};
  double longestGapMs_ = 0;
  double runMs_ = 0;
  LARGE_INTEGER runStart_{};
};

}  // namespace tuvora::schedule
