// Removing one startup entry, undo record first:
//   1. a new undo journal records the entry as it is (the value, the
//      exported key, or the shortcut turned into a Run value);
//   2. the journal is saved; when that fails nothing changes;
//   3. a Run or RunOnce value or a disabled entry's key is deleted by a
//      REGEDIT4 script imported by the registry editor; a shortcut file is
//      deleted;
//   4. the registry or the folder is read again: the entry counts as
//      removed only when it is really gone.
// The old fix script is deleted before a new one is written, and the one
// imported stays in the undo folder until the next removal.
#pragma once

#include <string>

#include "common/win32/journal/fix_script.h"
#include "common/win32/journal/undo_journal.h"
#include "common/win32/program/folders.h"
#include "pages/startup/logic/removal_plan.h"
#include "pages/startup/win32/startup_sources.h"

namespace tuvora::startup {

enum class RemovalOutcome {
  Removed,      // the entry is gone
  Failed,       // it is still there: refused, undo record not written, or not deleted
  NothingToDo,  // the tag names no source
};

// The removals of the startup page and its detail wizard: into the program's
// undo journal, with the program's folders (the undo folder of the journal
// and the fix script, the registry editor of the Windows folder), for rows
// read from the Startup folders the page holds.
class StartupRemoval {
 public:
  StartupRemoval(RegUndoJournal& journal, const ProgramFolders& folders) : journal_(journal), folders_(folders) {}

  // The Startup folders the page read its rows from (set when it is created;
  // tests point them at their own folders).
  void SetStartupFolders(StartupFolders folders) { startupFolders_ = std::move(folders); }
  const StartupFolders& startupFolders() const { return startupFolders_; }

  // Carries out PlanRemoval for the row's tag, name and location.
  RemovalOutcome Remove(const std::wstring& tag, const std::wstring& name, const std::wstring& location);
  // Carries out one plan.
  RemovalOutcome CarryOut(const RemovalPlan& plan);

 private:
  bool JournalAndScript(const RemovalPlan& plan, FixScript& script);

  RegUndoJournal& journal_;
  const ProgramFolders& folders_;
  StartupFolders startupFolders_;
};

}  // namespace tuvora::startup
