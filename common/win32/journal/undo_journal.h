// The undo journal: the present state of every value or key a page is about
// to change, kept as the lines of a "Windows Registry Editor Version 5.00"
// file and saved as an undo file the undo manager can import again.
//
// Each program keeps one journal: the main window owns the wizard's and lends
// it to the pages; the scheduler owns its own for its run. Use, once per
// change set (one thread):
//   journal.Start(folders);                     // next free "Undo YY-MM-DD-NN.reg" in undoDir
//   if (!CanScriptItem(key, name)) skip;        // passed over, never counted
//   if (!journal.AddValue(root, key, name)) skip;   // no record: no change
//   ... add the fix lines ...
//   if (!journal.Save()) do not import the fix script;
//
// A value is recorded with its exact type and bytes (strings in the string
// form, other types as hex(N)), so importing the undo file restores it
// exactly; a key through the registry editor's own export, appended only
// when it holds nothing but that key's lines.
#pragma once

#include <string>

#include "common/reg_script.h"
#include "common/win32/program/folders.h"

namespace tuvora {

class RegUndoJournal {
 public:
  RegUndoJournal();

  // Chooses the next free name for today in the undo folder and empties the
  // journal; a whole key is exported by the registry editor of the Windows
  // folder.
  void Start(const ProgramFolders& folders);
  // Same with a given date (tests).
  void StartFor(const ProgramFolders& folders, int year, int month, int day);

  // Records one value: its key line and its value line. A missing value
  // gives its deletion line ("name"=-), so that importing the journal removes
  // a value the change creates; a key that does not open, an unsafe key path
  // or name, or data too large gives nothing (false).
  bool AddValue(RegRoot root, const std::wstring& keyPath, const std::wstring& name);
  // Records a whole key through the registry editor's export; false (nothing
  // added) when the key is missing, the export fails, times out, or holds a
  // line that is not plainly part of that key.
  bool AddKey(RegRoot root, const std::wstring& keyPath);
  // Records a value that the registry does not hold (the startup manager's
  // shortcut turned into a Run value).
  bool AddString(RegRoot root, const std::wstring& keyPath, const std::wstring& name,
                 const std::wstring& data);

  bool HasChanges() const { return text_.HasChanges(); }
  const RegScript& text() const { return text_; }
  const std::wstring& fileName() const { return fileName_; }
  std::wstring filePath() const;

  // When the journal holds more than its header: saves it as a new file
  // (never over an existing one: the next number is taken on a collision,
  // and fileName() follows) and empties it. True when saved or nothing was
  // to save; false when the file could not be written (the change must then
  // not be made).
  bool Save();
  // Back to the two header lines.
  void Clear() { text_.Clear(); }

 private:
  std::wstring folder_;
  std::wstring windowsDir_;
  std::wstring fileName_;
  int year_ = 0, month_ = 0, day_ = 0, number_ = 0;
  RegScript text_;
};

// The export file for a key: in the temporary folder, never in the undo
// folder (the undo manager lists every .reg file there); one per process.
std::wstring RegExportFile();

}  // namespace tuvora
