// What the undo manager does with the files of the undo folder: lists them,
// shows one, imports the ticked ones with the registry editor, deletes them,
// and saves the shown text under another name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/win32/program/folders.h"

namespace tuvora::undo {

// The undo file names in the folder (see UndoFileNames), pump called after
// each entry found; empty when the folder does not exist.
std::vector<std::wstring> ListUndoFolder(const std::wstring& undoDir, const std::function<void()>& pump = {});

// The file's lines, its encoding told by its byte-order mark (UTF-16LE,
// UTF-16BE, UTF-8; none: the ANSI code page); nothing when it is gone.
std::optional<std::vector<std::wstring>> LoadUndoFile(const std::wstring& undoDir, const std::wstring& name);
// The lines as the preview shows them, joined by CR LF.
std::wstring PreviewText(const std::vector<std::wstring>& lines);

// Imports each file of the undo folder in order with the registry editor of
// the Windows folder (ImportRegFile: a bounded wait that handles window
// messages through pump), under the .reg file lock (the scheduler may be
// importing too). Answers the number of editor runs that ended by themselves
// in time: 0 when the lock was not had.
int ApplyUndoFiles(const ProgramFolders& folders, const std::vector<std::wstring>& names,
                   const std::function<void()>& pump = {});
// Deletes each file that is still there (never a link, nor what it leads
// to: DeleteFoundFile). Answers how many of the names have no file left (one
// already gone counts).
int DeleteUndoFiles(const std::wstring& undoDir, const std::vector<std::wstring>& names,
                    const std::function<void()>& pump = {});
// Saves the lines as UTF-16LE with a byte-order mark, replacing the file.
bool SaveUndoText(const std::wstring& path, const std::vector<std::wstring>& lines);

}  // namespace tuvora::undo
