/*
 * Builds a FileIndex by walking folder trees with FindFirstFileEx. A folder gets a number from the
 * index only once it turns out to hold a file, and each file is added under that number.
 * Sub-folders are walked depth-first as they are met, and the WorkGate is tested before each
 * entry. IndexedFolders gives the roots to walk, with case-insensitive duplicates removed.
 */
#include "pages/registry/checks/system_files.h"

#include "common/limits.h"
#include "common/win32/owned_handle.h"
#include "common/win32/program/folders.h"

namespace tuvora::registry {

namespace {

// A FindFirstFile search with the entry it stands on.
class FileSearch {
 public:
  explicit FileSearch(const std::wstring& pattern)
      : handle_(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found_, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH)) {}

  bool valid() const { return handle_.valid(); }
  const WIN32_FIND_DATAW& entry() const { return found_; }
  bool Next() { return FindNextFileW(handle_.get(), &found_) != FALSE; }

 private:
  WIN32_FIND_DATAW found_ = {};
  win32::FindHandle handle_;
};

// False only when the gate stops the walk. A folder that cannot be listed, or that lies too deep,
// counts as done, so its siblings are still walked.
bool WalkFolder(const std::wstring& folder, FileIndex& index, WorkGate& gate,
                const std::function<void(const std::wstring&)>& showFolder, int depth) {
  if (depth > limits::kMaxIndexedFolderDepth) return true;
  FileSearch search(folder + L"*.*");
  if (!search.valid()) return true;
  if (showFolder) showFolder(folder);
  // Numbered lazily, so a folder holding only sub-folders takes no slot in the index.
  uint32_t folderNumber = 0;
  bool folderAdded = false;
  do {
    if (!gate.KeepGoing()) return false;
    const WIN32_FIND_DATAW& entry = search.entry();
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      // A false from a sub-folder is passed straight up, which unwinds the whole walk.
      if (!WalkFolder(folder + name + L"\\", index, gate, showFolder, depth + 1)) return false;
      // The walk of a sub-folder may show its own name; show ours again.
      if (showFolder) showFolder(folder);
    } else {
      if (!folderAdded) {
        folderNumber = index.AddFolder(folder);
        folderAdded = true;
      }
      index.AddFile(name, folderNumber);
    }
  } while (search.Next());
  return true;
}

}  // namespace

bool ScanSystemFolder(const std::wstring& folder, FileIndex& index, WorkGate& gate,
                      const std::function<void(const std::wstring&)>& showFolder) {
  // A folder without its final backslash is not walked, yet reports true (not cancelled).
  if (folder.empty() || folder.back() != L'\\') return true;
  return WalkFolder(folder, index, gate, showFolder, 0);
}

std::vector<std::wstring> IndexedFolders(const ProgramFolders& folders) {
  std::vector<std::wstring> indexed;
  for (const std::wstring* folder : {&folders.winDir, &folders.programFilesDir, &folders.programFilesX86Dir}) {
    if (folder->empty()) continue;
    bool seen = false;
    // Compared without regard to case, so "C:\Program Files\" named twice in different case is
    // kept once, at its first place.
    for (const std::wstring& earlier : indexed) seen = seen || _wcsicmp(earlier.c_str(), folder->c_str()) == 0;
    if (!seen) indexed.push_back(*folder);
  }
  return indexed;
}

}  // namespace tuvora::registry
