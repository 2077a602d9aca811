// Fixtures of the startup pages' Wine tests: values in the prefix's real
// Run, RunOnce and disabled-entry keys (every name begins with "TvT", and
// all of them are removed again), Shell Folders values pointed at scratch
// folders and put back afterwards, shortcuts, and scratch folders.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"

namespace tuvora::startup::test {

inline constexpr wchar_t kFixturePrefix[] = L"TvT";

// Writes a REG_SZ value, creating the key.
void SetString(HKEY root, const std::wstring& keyPath, const std::wstring& name, const std::wstring& data);
// Removes every fixture value of the four Run keys and every fixture
// sub-key of the disabled entries.
void RemoveFixtureEntries();

// A registry value read at construction and put back (or deleted when it
// was missing) at destruction.
class SavedValue {
 public:
  SavedValue(HKEY root, std::wstring keyPath, std::wstring name);
  ~SavedValue();
  SavedValue(const SavedValue&) = delete;
  SavedValue& operator=(const SavedValue&) = delete;

 private:
  HKEY root_;
  std::wstring keyPath_, name_;
  std::optional<RegRawValue> value_;
};

// A folder under the temporary folder, removed with all it holds; path()
// ends with a backslash.
class Folder {
 public:
  explicit Folder(const std::wstring& name);
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring WithoutFinalBackslash() const;

 private:
  std::wstring path_;
};

// Writes a shortcut to target at path.
void MakeShortcut(const std::wstring& path, const std::wstring& target);
// An empty file.
void MakeFile(const std::wstring& path);

// How many files (not folders) a folder holds.
int FilesIn(const std::wstring& folder);
// The file's bytes; empty when it is missing.
std::string FileBytes(const std::wstring& path);
// UTF-16LE bytes with byte-order mark of a text (its lines end in CR LF).
std::string Utf16File(const std::wstring& text);

// The Windows and system folders as InitPaths finds them (no folder made),
// and the undo folder given.
ProgramFolders SystemFolders(const std::wstring& undoDir = std::wstring());

}  // namespace tuvora::startup::test
