/*
 * Does the undo manager's file work: lists an undo folder, loads a file's lines and joins them for
 * the preview, imports ticked files through the registry editor, deletes files, and saves shown
 * text. Each loop calls the optional pump once per entry, so a caller's window keeps handling
 * messages. Apply holds RegFileLock for the whole run and counts only the imports that succeeded.
 * Delete counts every file that was not kept.
 */
#include "pages/undo/undo_manager.h"

#include <windows.h>

#include "common/limits.h"
#include "common/path_text.h"
#include "common/win32/files/file_removal.h"
#include "common/win32/files/text_file.h"
#include "common/win32/owned_handle.h"
#include "common/win32/registry/regedit.h"
#include "pages/undo/undo_list.h"

namespace tuvora::undo {

std::vector<std::wstring> ListUndoFolder(const std::wstring& undoDir, const std::function<void()>& pump) {
  std::vector<std::wstring> names;
  // An empty or missing folder gives an empty list, not an error.
  if (undoDir.empty() || !FolderExists(undoDir)) return names;
  WIN32_FIND_DATAW found;
  // FindHandle closes the search when it goes out of scope, even when pump throws.
  const win32::FindHandle search(FindFirstFileW(JoinPath(undoDir, L"*.reg").c_str(), &found));
  if (!search) return names;
  do {
    // Folders whose names match *.reg are skipped; UndoFileNames then filters and sorts the names
    // that remain.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    if (pump) pump();
  } while (FindNextFileW(search.get(), &found));
  return UndoFileNames(std::move(names));
}

std::optional<std::vector<std::wstring>> LoadUndoFile(const std::wstring& undoDir, const std::wstring& name) {
  return LoadTextLines(JoinPath(undoDir, name), limits::kMaxRegFileBytes);
}

std::wstring PreviewText(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const std::wstring& line : lines) {
    if (!text.empty()) text += L"\r\n";
    text += line;
  }
  return text;
}

int ApplyUndoFiles(const ProgramFolders& folders, const std::vector<std::wstring>& names,
                   const std::function<void()>& pump) {
  RegFileLock lock;
  // Without the lock nothing is imported and 0 is returned.
  if (!lock.held()) return 0;
  int ran = 0;
  for (const std::wstring& name : names) {
    if (pump) pump();
    // The file name comes from the folder listing: it holds no quote.
    if (ImportRegFile(folders.winDir, JoinPath(folders.undoDir, name), pump)) ++ran;
  }
  return ran;
}

int DeleteUndoFiles(const std::wstring& undoDir, const std::vector<std::wstring>& names,
                    const std::function<void()>& pump) {
  int gone = 0;
  for (const std::wstring& name : names) {
    if (pump) pump();
    // A file that was already gone counts as gone; only Kept counts as a failure.
    if (DeleteFoundFile(JoinPath(undoDir, name)) != FileRemoval::Kept) ++gone;
  }
  return gone;
}

bool SaveUndoText(const std::wstring& path, const std::vector<std::wstring>& lines) {
  return SaveUtf16Lines(path, lines, WriteMode::Replace) == ERROR_SUCCESS;
}

}  // namespace tuvora::undo
