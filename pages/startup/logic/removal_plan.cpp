/*
 * Decides from a row's source tag which registry value, Startup-folder shortcut or disabled-entry
 * key its removal touches, and returns that as a RemovalPlan for the caller to carry out. The four
 * registry tags are tried first, then the two Startup folders, then the disabled-entry key. Any
 * other tag, or a name those cases refuse, gives an empty plan of kind None.
 */
#include "pages/startup/logic/removal_plan.h"

#include "pages/startup/logic/startup_list.h"

namespace tuvora::startup {

namespace {

RemovalPlan ValuePlan(RegRoot root, const wchar_t* keyPath, const std::wstring& name) {
  RemovalPlan plan;
  plan.kind = RemovalKind::RegistryValue;
  plan.root = root;
  plan.keyPath = keyPath;
  plan.valueName = name;
  return plan;
}

RemovalPlan ShortcutPlan(RegRoot root, const std::wstring& folder, const std::wstring& name,
                         const std::wstring& location) {
  RemovalPlan plan;
  plan.kind = RemovalKind::Shortcut;
  plan.root = root;
  plan.keyPath = kRunKey;
  plan.valueName = name;
  // The folders end in a backslash, so folder + name is the shortcut file's full path.
  plan.shortcutFile = folder + name;
  plan.shortcutTarget = location;
  return plan;
}

}  // namespace

RemovalPlan PlanRemoval(const std::wstring& tag, const std::wstring& name, const std::wstring& location,
                        const std::wstring& userStartupDir, const std::wstring& commonStartupDir) {
  if (tag == kTagUserRun) return ValuePlan(RegRoot::CurrentUser, kRunKey, name);
  if (tag == kTagUserRunOnce) return ValuePlan(RegRoot::CurrentUser, kRunOnceKey, name);
  if (tag == kTagMachineRun) return ValuePlan(RegRoot::LocalMachine, kRunKey, name);
  if (tag == kTagMachineRunOnce) return ValuePlan(RegRoot::LocalMachine, kRunOnceKey, name);
  // A shortcut's name is a file name found in the folder: one with a
  // separator or nothing at all names no file of it.
  const bool fileName = !name.empty() && name.find_first_of(L"\\/") == std::wstring::npos;
  // The user folder is tried before the common one, so a tag equal to both is planned as the
  // user's shortcut.
  if (!userStartupDir.empty() && tag == userStartupDir) {
    return fileName ? ShortcutPlan(RegRoot::CurrentUser, userStartupDir, name, location) : RemovalPlan();
  }
  if (!commonStartupDir.empty() && tag == commonStartupDir) {
    return fileName ? ShortcutPlan(RegRoot::LocalMachine, commonStartupDir, name, location) : RemovalPlan();
  }
  // Without the empty-name check, the plan would name the startupreg key itself, which is the
  // parent of every disabled entry.
  if (tag == kDisabledEntriesKey && !name.empty()) {
    RemovalPlan plan;
    plan.kind = RemovalKind::DisabledEntry;
    plan.root = RegRoot::LocalMachine;
    // The base key ends in a backslash, so appending the sub-key name gives the entry's own key;
    // valueName stays empty.
    plan.keyPath = std::wstring(kDisabledEntriesKey) + name;
    return plan;
  }
  return RemovalPlan();
}

}  // namespace tuvora::startup
