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
// imported stays in UndoDir until the next removal.
#pragma once

#include <string>

#include "pages/startup/logic/removal_plan.h"

namespace tuvora::startup {

enum class RemovalOutcome {
  Removed,      // the entry is gone
  Failed,       // it is still there: refused, undo record not written, or not deleted
  NothingToDo,  // the tag names no source
};

// Carries out PlanRemoval for the row's tag, name and location with the
// Startup folder globals.
RemovalOutcome RemoveStartupEntry(const std::wstring& tag, const std::wstring& name,
                                  const std::wstring& location);

// Carries out one plan.
RemovalOutcome CarryOut(const RemovalPlan& plan);

}  // namespace tuvora::startup
