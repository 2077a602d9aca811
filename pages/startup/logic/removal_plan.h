// What removing one startup row means, decided from its source tag alone:
// which value, key or shortcut goes, and what the undo file records first.
// The Win32 side (win32/startup_removal.h) carries the plan out.
// Platform-free: no windows.h.
#pragma once

#include <string>

#include "common/reg_script.h"

namespace tuvora::startup {

enum class RemovalKind {
  None,           // the tag names no source: nothing changes
  RegistryValue,  // a Run or RunOnce value: journalled, then deleted by a script
  Shortcut,       // a Startup-folder shortcut: recorded as a Run value, then the file deleted
  DisabledEntry,  // a disabled entry's key: exported, then deleted by a script
};

struct RemovalPlan {
  RemovalKind kind = RemovalKind::None;
  RegRoot root = RegRoot::CurrentUser;
  // RegistryValue: the Run or RunOnce key. DisabledEntry: the entry's own
  // key. Shortcut: the Run key the undo record names.
  std::wstring keyPath;
  // RegistryValue: the value name. Shortcut: the Run value name the undo
  // record makes (the shortcut's file name). DisabledEntry: empty.
  std::wstring valueName;
  // Shortcut only: the file deleted and the data of its undo record.
  std::wstring shortcutFile;
  std::wstring shortcutTarget;
};

// tag, name and location of the row; the Startup folders as the page holds
// them (with a final backslash; an empty folder matches no tag). Tags are
// compared exactly.
RemovalPlan PlanRemoval(const std::wstring& tag, const std::wstring& name, const std::wstring& location,
                        const std::wstring& userStartupDir, const std::wstring& commonStartupDir);

}  // namespace tuvora::startup
