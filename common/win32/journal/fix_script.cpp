/*
 * Turns the finished fix script into a file and has the registry editor import it. Save encodes
 * each line to ANSI and joins them with CR LF. SaveAndImport saves under the .reg file lock,
 * waits, then imports with the Windows folder's editor. CanScriptItem decides up front which items
 * both scripts can hold.
 */
#include "common/win32/journal/fix_script.h"

#include <windows.h>

#include "common/limits.h"
#include "common/path_text.h"
#include "common/win32/files/file_removal.h"
#include "common/win32/files/text_file.h"
#include "common/win32/registry/regedit.h"

namespace tuvora {

// IsExactAnsi is given to RegScript as the test for lines that are added, which Save's encoding
// relies on.
FixScript::FixScript() : RegScript(kRegedit4Header, IsExactAnsi) {}

bool FixScript::Save(const std::wstring& path) const {
  std::string bytes;
  for (const std::wstring& line : lines()) {
    const std::optional<std::string> ansi = EncodeAnsiExact(line);
    if (!ansi) return false;  // cannot be: every line was checked when added
    bytes += *ansi;
    bytes += "\r\n";
  }
  // Never written through a link planted in its place: the old file goes
  // first, and the new one must be new.
  if (DeleteFoundFile(path) == FileRemoval::Kept) return false;
  // CreateNew makes the write fail if anything reappeared at the path after the deletion.
  return WriteFileBytes(path, bytes, WriteMode::CreateNew) == ERROR_SUCCESS;
}

bool FixScript::SaveAndImport(const ProgramFolders& folders, const std::function<void()>& pump) {
  // A script with only its header, or no undo folder, is never written or imported.
  if (!HasChanges() || folders.undoDir.empty()) return false;
  RegFileLock lock;
  if (!lock.held()) return false;
  const std::wstring path = FixFilePath(folders.undoDir);
  if (!Save(path)) return false;
  WaitPumping(limits::kFixImportDelayMs, pump);
  return ImportRegFile(folders.winDir, path, pump);
}

std::wstring FixFilePath(const std::wstring& folder) { return JoinPath(folder, L"Tuvora.reg"); }

void DeleteFixFile(const std::wstring& undoDir) {
  if (!undoDir.empty()) DeleteFoundFile(FixFilePath(undoDir));
}

// Both the registry-text checks and exact ANSI are required, because the fix script can only hold
// ANSI lines.
bool CanScriptItem(const std::wstring& keyPath, const std::wstring& name, const std::wstring& data) {
  return IsSafeRegKeyPath(keyPath) && IsSafeRegText(name) && IsSafeRegText(data) && IsExactAnsi(keyPath) &&
         IsExactAnsi(name) && IsExactAnsi(data);
}

}  // namespace tuvora
