// Files and folders held as a set of paths, for tests of what judges file
// references through a PathProbe (common/path_probe.h): paths compare in
// upper case (a to z and the Latin letters), a folder with or without its
// final backslash, and only drive C: is a present fixed disk. Platform-free.
#pragma once

#include <set>
#include <string>

#include "common/path_probe.h"
#include "common/path_text.h"

namespace tuvora::test {

class MemoryFiles {
 public:
  void File(const std::wstring& path) { files_.insert(UpperLatinLetters(path)); }
  void Folder(const std::wstring& path) { folders_.insert(UpperLatinLetters(WithFinalBackslash(path))); }

  // A probe over these files with the given folders; the files must outlive it.
  PathProbe Probe(const FolderSet& folders) {
    PathProbe probe;
    probe.folders = folders;
    probe.fileExists = [this](const std::wstring& path) { return files_.contains(UpperLatinLetters(path)); };
    probe.folderExists = [this](const std::wstring& path) {
      return folders_.contains(UpperLatinLetters(WithFinalBackslash(path)));
    };
    probe.isFixedDrive = [](wchar_t drive) { return drive == L'C'; };
    return probe;
  }

 private:
  std::set<std::wstring> files_, folders_;
};

}  // namespace tuvora::test
