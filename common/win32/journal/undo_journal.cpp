/*
 * Records the registry's state before a change as a version 5 .reg script and saves it as a
 * numbered undo file. Start or StartFor must come first: it sets the folder, the Windows folder
 * and the file name, and without it Save fails whenever there are changes. AddValue reads a value
 * directly. AddKey has the registry editor export the key to a temporary file and appends the
 * export only after checking it. Save writes the file in UTF-16 as a new file and empties the
 * journal.
 */
#include "common/win32/journal/undo_journal.h"

#include <windows.h>

#include "common/limits.h"
#include "common/win32/files/file_removal.h"
#include "common/win32/files/text_file.h"
#include "common/win32/registry/reg_unit.h"
#include "common/win32/registry/regedit.h"

namespace tuvora {

RegUndoJournal::RegUndoJournal() : text_(kVersion5Header) {}

void RegUndoJournal::Start(const ProgramFolders& folders) {
  SYSTEMTIME today;
  GetLocalTime(&today);
  StartFor(folders, today.wYear, today.wMonth, today.wDay);
}

void RegUndoJournal::StartFor(const ProgramFolders& folders, int year, int month, int day) {
  folder_ = folders.undoDir;
  windowsDir_ = folders.winDir;
  year_ = year;
  month_ = month;
  day_ = day;
  number_ = 1;
  // The search stops at kMaxUndoFilesPerDay even if that name exists, so Save then fails on the
  // collision. For example, with numbers 1 and 2 taken, number_ ends at 3.
  while (number_ < limits::kMaxUndoFilesPerDay &&
         GetFileAttributesW(JoinPath(folder_, UndoFileNameFor(year, month, day, number_)).c_str()) !=
             INVALID_FILE_ATTRIBUTES) {
    ++number_;
  }
  fileName_ = UndoFileNameFor(year, month, day, number_);
  // Any unsaved lines from an earlier change set are dropped.
  text_.Clear();
}

std::wstring RegUndoJournal::filePath() const { return JoinPath(folder_, fileName_); }

bool RegUndoJournal::AddValue(RegRoot root, const std::wstring& keyPath, const std::wstring& name) {
  RegBlock block(root, keyPath);
  // An invalid block or an unsafe name records nothing, so the caller skips the change.
  if (!block.valid() || !IsSafeRegText(name)) return false;
  RegRawValue value;
  // A value above kMaxRegValueBytes comes back as TooLarge and is not recorded.
  switch (RegLookupValue(RootKey(root), keyPath, name, limits::kMaxRegValueBytes, value)) {
    case RegLookup::KeyMissing:
    case RegLookup::TooLarge:
      return false;
    case RegLookup::ValueMissing:
      // The change may create it: putting back its absence deletes it.
      block.DeleteValue(name);
      break;
    case RegLookup::Found:
      block.SetRaw(name, value.type, value.data);
      break;
  }
  // The block is recorded only if the script accepts it, and its result is returned as is.
  return text_.Add(block);
}

bool RegUndoJournal::AddKey(RegRoot root, const std::wstring& keyPath) {
  if (!IsSafeRegKeyPath(keyPath)) return false;
  // This is the same lock that SaveAndImport takes, held from the export until the file is read.
  RegFileLock lock;
  if (!lock.held()) return false;
  const std::wstring exportFile = RegExportFile();
  if (exportFile.empty() || !ExportRegKey(windowsDir_, root, keyPath, exportFile)) return false;
  const std::optional<std::vector<std::wstring>> lines = LoadTextLines(exportFile, limits::kMaxRegFileBytes);
  // The export file is deleted right after reading, whether or not the read succeeded.
  DeleteFoundFile(exportFile);
  // The export must begin with the version 5 header and an empty line, and must have at least one
  // more line. A two-line export records nothing.
  if (!lines || lines->size() <= 2 || (*lines)[0] != kVersion5Header || !(*lines)[1].empty()) {
    return false;
  }
  const std::span<const std::wstring> body(lines->begin() + 2, lines->end());
  return IsRegeditExportOf(body, root, keyPath) && text_.AddExportLines(body);
}

bool RegUndoJournal::AddString(RegRoot root, const std::wstring& keyPath, const std::wstring& name,
                               const std::wstring& data) {
  // Nothing is looked up in the registry; the given string is recorded as it is.
  return text_.Add(RegBlock(root, keyPath).SetString(name, data));
}

bool RegUndoJournal::Save() {
  // An empty journal counts as saved, and no file is created.
  if (!HasChanges()) return true;
  if (folder_.empty() || fileName_.empty()) return false;
  RegFileLock lock;
  if (!lock.held()) return false;
  for (;;) {
    const DWORD error = SaveUtf16Lines(filePath(), text_.lines(), WriteMode::CreateNew);
    if (error == ERROR_SUCCESS) break;
    // Another journal took this name since Start: take the next one.
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) ||
        number_ >= limits::kMaxUndoFilesPerDay) {
      return false;
    }
    fileName_ = UndoFileNameFor(year_, month_, day_, ++number_);
  }
  // The lines are cleared only after a successful write, so a failed Save keeps them.
  text_.Clear();
  return true;
}

std::wstring RegExportFile() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH, buffer);
  // Zero means failure, and a length above MAX_PATH means the path did not fit. An empty result
  // then makes AddKey fail.
  if (length == 0 || length > MAX_PATH) return std::wstring();
  // The process id keeps two processes from sharing one export file.
  return WithFinalBackslash(std::wstring(buffer, length)) + L"TuvoraExport-" +
         std::to_wstring(GetCurrentProcessId()) + L".reg";
}

}  // namespace tuvora
