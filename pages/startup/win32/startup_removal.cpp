#include "pages/startup/win32/startup_removal.h"

#include <windows.h>

#include "common/win32/files/file_removal.h"
#include "common/win32/files/text_file.h"
#include "common/win32/registry/reg_unit.h"

namespace tuvora::startup {

namespace {

bool StillThere(const RemovalPlan& plan) {
  switch (plan.kind) {
    case RemovalKind::RegistryValue:
      return RegValueExists(RootKey(plan.root), plan.keyPath, plan.valueName);
    case RemovalKind::DisabledEntry:
      return RegKeyExists(RootKey(plan.root), plan.keyPath);
    case RemovalKind::Shortcut:
      return FileExists(plan.shortcutFile);
    case RemovalKind::None:
      break;
  }
  return false;
}

}  // namespace

// Records the entry in the undo journal and, for the registry, puts its
// deletion in the script. False when either is refused: nothing may change.
bool StartupRemoval::JournalAndScript(const RemovalPlan& plan, FixScript& script) {
  switch (plan.kind) {
    case RemovalKind::RegistryValue:
      return CanScriptItem(plan.keyPath, plan.valueName) &&
             journal_.AddValue(plan.root, plan.keyPath, plan.valueName) &&
             script.DeleteValue(plan.root, plan.keyPath, plan.valueName);
    case RemovalKind::DisabledEntry:
      return CanScriptItem(plan.keyPath) && journal_.AddKey(plan.root, plan.keyPath) &&
             script.DeleteKey(plan.root, plan.keyPath);
    case RemovalKind::Shortcut:
      return journal_.AddString(plan.root, plan.keyPath, plan.valueName, plan.shortcutTarget);
    case RemovalKind::None:
      break;
  }
  return false;
}

RemovalOutcome StartupRemoval::Remove(const std::wstring& tag, const std::wstring& name,
                                      const std::wstring& location) {
  return CarryOut(PlanRemoval(tag, name, location, startupFolders_.user, startupFolders_.common));
}

RemovalOutcome StartupRemoval::CarryOut(const RemovalPlan& plan) {
  if (plan.kind == RemovalKind::None) return RemovalOutcome::NothingToDo;
  // Gone already (removed meanwhile): nothing to record, nothing to delete.
  if (!StillThere(plan)) return RemovalOutcome::Removed;

  journal_.Start(folders_);
  FixScript script;
  DeleteFixFile(folders_.undoDir);
  const bool recorded = JournalAndScript(plan, script) && journal_.HasChanges() && journal_.Save();
  journal_.Clear();
  if (!recorded) return RemovalOutcome::Failed;

  if (plan.kind == RemovalKind::Shortcut) {
    // A shortcut that is a link to another file stays, and so does that file.
    if (DeleteFoundFile(plan.shortcutFile) == FileRemoval::Kept) return RemovalOutcome::Failed;
  } else {
    script.SaveAndImport(folders_);
  }
  return StillThere(plan) ? RemovalOutcome::Failed : RemovalOutcome::Removed;
}

}  // namespace tuvora::startup
