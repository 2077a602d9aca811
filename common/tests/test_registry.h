// Scratch registry keys and folders for the common library's Wine tests:
// every test works under its own HKCU\Software\TuvoraTest\Common<name>, removed
// before and after, and in its own temporary folder.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/win32/program/folders.h"

namespace tuvora::test {

class ScratchKey {
 public:
  explicit ScratchKey(const std::wstring& name);
  ~ScratchKey();
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  // "\Software\TuvoraTest\Common<name>" (with the leading backslash callers pass).
  const std::wstring& path() const { return path_; }
  // Writes a value of any type under path() + sub (sub empty or "\x\y").
  void Set(const std::wstring& sub, const std::wstring& name, DWORD type, const void* data,
           size_t size) const;
  void SetString(const std::wstring& sub, const std::wstring& name, const std::wstring& text,
                 DWORD type = REG_SZ) const;
  void SetDword(const std::wstring& sub, const std::wstring& name, DWORD value) const;

 private:
  std::wstring path_;
};

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::wstring& name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // Without a final backslash.
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// A symbolic link at `link` to the file or folder `target`, for the object's
// lifetime. On Windows a real symbolic link (a reparse point). Under Wine,
// whose CreateSymbolicLinkW makes nothing, a Unix link made by the shell's
// ln: such a link looks like a plain file there. It is removed again without
// DeleteFileW, which under Wine deletes the target. made() is false when
// the system makes no link. swap: a file already at `link` is replaced by the
// link in one step (as another program could swap it at any moment, also
// while this one holds it open), never deleted through Windows.
class FileLink {
 public:
  FileLink(const std::wstring& link, const std::wstring& target, bool folder = false, bool swap = false);
  ~FileLink();
  FileLink(const FileLink&) = delete;
  FileLink& operator=(const FileLink&) = delete;
  bool made() const { return made_; }

 private:
  std::wstring link_;
  bool folder_ = false;
  bool made_ = false;
  bool unix_ = false;
};

// Removes a link that something else has put (or moved) at path, never its target.
void RemoveLink(const std::wstring& path);

// Sets a string value of HKCU for the object's lifetime (a shell folder, a
// setting), then puts back exactly what was there, or nothing.
class StringValueOverride {
 public:
  StringValueOverride(const std::wstring& keyPath, const std::wstring& name, const std::wstring& text);
  ~StringValueOverride();
  StringValueOverride(const StringValueOverride&) = delete;
  StringValueOverride& operator=(const StringValueOverride&) = delete;

 private:
  std::wstring keyPath_, name_;
  bool had_ = false;
  DWORD type_ = REG_NONE;
  std::vector<uint8_t> data_;
};

// Keeps the named values of HKCU + keyPath as a test found them: each is
// read raw first and written back exactly (or deleted) when the guard goes.
class ValuesKept {
 public:
  ValuesKept(std::wstring keyPath, std::vector<std::wstring> names);
  ~ValuesKept();
  ValuesKept(const ValuesKept&) = delete;
  ValuesKept& operator=(const ValuesKept&) = delete;

 private:
  struct Saved {
    std::wstring name;
    bool had = false;
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
  };
  std::wstring keyPath_;
  std::vector<Saved> saved_;
};

// The registry editor's export of HKCU + path, as bytes; empty when none.
std::string ExportBytes(const std::wstring& keyPath, const std::wstring& file);

// The Windows folder as InitPaths finds it, with its final backslash.
std::wstring SystemWindowsFolder();
// The folders a test hands on: the Windows and system folders as InitPaths
// finds them (no folder made) and the undo folder given.
ProgramFolders FoldersWithUndo(const std::wstring& undoDir);

void DeleteTree(const std::wstring& folder);

// The registry editor that hangs (regedit_stand_in.exe beside the test
// program), and whether one this program started still runs.
std::wstring HungRegeditPath();
bool HungRegeditRuns();
// Whether another thread, standing for the scheduler, gets the .reg file lock,
// waiting as the programs do (other tests' imports may hold it for a while; a
// lock this thread kept would make it wait in vain).
bool AnotherThreadGetsRegFileLock();

// The undo files ("Undo *.reg") in folder, full paths, and all their lines
// one after another, each ending in "\n".
std::vector<std::wstring> UndoFilesIn(const std::wstring& folder);
std::wstring UndoTextIn(const std::wstring& folder);

}  // namespace tuvora::test
