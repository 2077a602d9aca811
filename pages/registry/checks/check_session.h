// One registry scan and its fix, as the registry fixer page runs them (the
// page's working lists without its window): the file index, the findings'
// counters and detail lines per group, the fix script, the undo journal
// records and the Fix that imports the script and then checks, finding by
// finding, what really changed.
//
//   CheckSession session(CheckVariant::Page, journal, pump);
//   session.Begin(folders);          // empties everything, new undo journal
//   if (session.IndexFolders() && session.RunChecks()) ...;
//   FixOutcome outcome = session.Fix();
//
// Begin sets the busy flag; Cancel clears it (the running walk stops at its
// next item). The window's parts (bars, item text, step labels) are
// callbacks; a session without them runs headless (tests, benchmark).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/limits.h"
#include "common/win32/journal/fix_script.h"
#include "common/win32/journal/undo_journal.h"
#include "pages/registry/checks/check_context.h"
#include "pages/registry/checks/file_index.h"

namespace tuvora::registry {

// What a Fix did.
struct FixOutcome {
  enum class Status {
    NeedScan,      // no completed scan since the page was shown or fixed
    NothingFound,  // the scan found nothing
    Fixed,         // the script was imported; fixed tells what a re-check confirmed
    NotSaved,      // the undo journal could not be saved: nothing was changed
    NotImported,   // the script could not be saved or the editor did not end
  };
  Status status = Status::NeedScan;
  int found = 0;                           // findings of the scan
  std::array<int, kGroupCount + 1> fixed{};  // per group (index 1..5), confirmed
  int totalFixed() const;
};

class CheckSession : public CheckContext {
 public:
  // journal is where the findings are recorded: the program's (the scheduler
  // records its checks and its cleaning in one). pump runs the window's
  // message loop once (empty: nothing to pump).
  CheckSession(CheckVariant variant, RegUndoJournal& journal, std::function<void()> pump = {},
               uint32_t pumpSliceMs = limits::kPumpSliceMs);

  // The window's parts.
  std::function<void(int group, int width)> onBar;
  std::function<void(const std::wstring&)> onItem;
  std::function<void(const std::wstring&)> onFolder;
  std::function<std::wstring(const wchar_t*, const wchar_t*, const wchar_t*)> onText;
  // The writable gate (tests replace it); RegistryReader::KeyWritable by default.
  std::function<bool(RegRoot, const std::wstring&)> writable;

  // Empties the index, counters, details and script, deletes an old fix
  // file, starts a new undo journal in the undo folder and sets the busy
  // flag; the scan judges against the folders given.
  void Begin(const ProgramFolders& folders);
  // Indexes the Windows and program-files folders; false when cancelled
  // (the index is then emptied).
  bool IndexFolders();
  // Indexes one folder tree (tests index a fixture folder).
  bool IndexFolder(const std::wstring& folder);
  // The sixteen checks in their groups; stepDone after each step. Ends the
  // run (the busy flag is cleared) whether it completed or was cancelled.
  bool RunChecks(const std::function<void(int group)>& stepDone = {});
  // Runs some checks as a whole scan (tests, the benchmark): Fix may follow
  // unless the run was cancelled.
  bool Run(const std::function<void(CheckContext&)>& checks);
  // Clears the busy flag and empties the index, so Fix asks for a new scan.
  void Cancel();
  // Clears the busy flag and keeps what was found: the running walk passes
  // over its remaining items, and FixFound fixes the findings up to here.
  void Stop() { busy_ = false; }
  bool busy() const { return busy_; }

  // Saves the journal, imports the script, re-checks every finding; then
  // empties the script and the index.
  FixOutcome Fix();
  // The same for whatever the session found, also after a Stop (the
  // unattended run fixes a stopped run's findings like a complete one's).
  FixOutcome FixFound();
  // Forgets the scan (the page closes or is shown again).
  void Reset();

  int count(int group) const { return counts_.at(group); }
  int total() const;
  const std::vector<std::wstring>& details(int group) const { return details_.at(group); }
  const FixScript& script() const { return script_; }
  RegUndoJournal& journal() { return journal_; }
  FileIndex& index() { return index_; }
  // Items passed over because a .reg file could not carry them.
  int skipped() const { return skipped_; }
  // Findings counted but not scripted because their undo record failed.
  int unjournalled() const { return unjournalled_; }

  // CheckContext.
  CheckVariant variant() const override { return variant_; }
  bool KeepGoing() override;
  void Report(Finding finding) override;
  bool Writable(RegRoot root, const std::wstring& keyPath) override;
  OpenKey OpenWritable(RegRoot root, const std::wstring& keyPath) override;
  ScanLookups& lookups() override { return lookups_; }
  const FileIndex& files() const override { return index_; }
  const std::wstring& windowsDir() const override { return folders_.winDir; }
  std::wstring Text(const wchar_t* section, const wchar_t* key, const wchar_t* english) override;
  void SetBar(int group, int width) override;
  void ShowItem(const std::wstring& text) override;

 private:
  CheckVariant variant_;
  std::function<void()> pump_;
  uint32_t pumpSliceMs_;
  unsigned long long lastPump_ = 0;
  bool busy_ = false;
  bool completed_ = false;  // a scan ran to its end: Fix may run
  ProgramFolders folders_;
  FileIndex index_;
  ScanLookups lookups_;
  FixScript script_;
  RegUndoJournal& journal_;
  std::array<int, kGroupCount + 1> counts_{};
  std::array<std::vector<std::wstring>, kGroupCount + 1> details_;
  std::vector<Finding> scripted_;
  int skipped_ = 0;
  int unjournalled_ = 0;
};

// Whether the registry now shows the finding's fix: the key gone, the
// values deleted or holding the new data.
bool FixConfirmed(const Finding& finding);

}  // namespace tuvora::registry
