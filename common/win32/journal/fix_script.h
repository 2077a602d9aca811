// The fix script: the changes themselves as a "REGEDIT4" file in the ANSI
// code page, saved as "Tuvora.reg" in the undo folder and imported silently
// by the registry editor. It is a RegScript whose every line must convert to the
// ANSI code page exactly; a block that does not is refused as a whole.
//
//   FixScript script;                              // "REGEDIT4", empty line
//   script.DeleteValue(RegRoot::CurrentUser, key, name);
//   script.DeleteKey(RegRoot::LocalMachine, key);
//   script.Add(RegBlock(root, key).DeleteValue(v).SetDword(path, 1));
//   if (journal.Save()) script.SaveAndImport(folders);
#pragma once

#include <functional>
#include <string>

#include "common/reg_script.h"
#include "common/win32/program/folders.h"

namespace tuvora {

class FixScript : public RegScript {
 public:
  FixScript();

  // Writes the script as ANSI text with CR LF, replacing the file; false
  // when what is there cannot be deleted (DeleteFoundFile: a link stays).
  bool Save(const std::wstring& path) const;
  // When the script holds more than its header: saves it as
  // FixFilePath(folders.undoDir), waits 1000 ms and imports it with the
  // registry editor of folders.winDir (ImportRegFile: a large script takes
  // longer than the usual ten seconds, and an editor that hangs is ended when
  // the import's time is up, so the lock is never let go while it still
  // writes); all under the .reg file lock. pump, when given, handles window messages
  // during both waits. True when the editor ran to its end (what it changed
  // is for the caller to check); false when nothing was to import, a step
  // failed or the editor timed out.
  bool SaveAndImport(const ProgramFolders& folders, const std::function<void()>& pump = {});
};

// "Tuvora.reg" in folder.
std::wstring FixFilePath(const std::wstring& folder);
// Deletes the fix script of the undo folder when it exists (nothing for an
// unnamed folder).
void DeleteFixFile(const std::wstring& undoDir);

// Whether an item with this key path, value name and string datum can go
// into both the undo journal and the fix script; one that cannot is passed
// over (not journalled, not fixed, not counted).
bool CanScriptItem(const std::wstring& keyPath, const std::wstring& name = std::wstring(),
                   const std::wstring& data = std::wstring());

}  // namespace tuvora
