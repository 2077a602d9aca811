#include "pages/registry/checks/system_files.h"

#include <array>
#include <optional>
#include <unordered_map>

#include "common/path_text.h"
#include "common/win32/folders.h"
#include "common/win32/reg_unit.h"
#include "common/win32/text_file.h"
#include "pages/registry/checks/registry_limits.h"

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

bool WalkFolder(const std::wstring& folder, FileIndex& index, WorkGate& gate,
                const std::function<void(const std::wstring&)>& showFolder, int depth) {
  if (depth > limits::kMaxFolderDepth) return true;
  FileSearch search(folder + L"*.*");
  if (!search.valid()) return true;
  if (showFolder) showFolder(folder);
  uint32_t folderNumber = 0;
  bool folderAdded = false;
  do {
    if (!gate.KeepGoing()) return false;
    const WIN32_FIND_DATAW& entry = search.entry();
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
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
  if (folder.empty() || folder.back() != L'\\') return true;
  return WalkFolder(folder, index, gate, showFolder, 0);
}

std::vector<std::wstring> IndexedFolders(const std::wstring& windowsDir) {
  std::vector<std::wstring> folders;
  for (const std::wstring* folder : std::initializer_list<const std::wstring*>{&windowsDir, &ProgramFilesDir, &ProgramFilesX86Dir}) {
    if (folder->empty()) continue;
    bool seen = false;
    for (const std::wstring& earlier : folders) seen = seen || _wcsicmp(earlier.c_str(), folder->c_str()) == 0;
    if (!seen) folders.push_back(*folder);
  }
  return folders;
}

namespace {

KeyTree CountValues(HKEY root, const std::wstring& keyPath, WorkGate& gate, int depth);

// The count of a key already open (the sub-keys are opened from it, not
// from the root again).
KeyTree CountOpenKey(HKEY key, WorkGate& gate, int depth, DWORD* subKeysOut = nullptr) {
  DWORD subKeys = 0, values = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS) {
    return KeyTree::Empty;
  }
  if (subKeysOut) *subKeysOut = subKeys;
  if (values > 0) return KeyTree::HasValues;
  if (subKeys == 0) return KeyTree::Empty;
  std::vector<std::wstring> names;
  RegGetKeyNames(key, L"", names);
  for (const std::wstring& name : names) {
    if (name.empty()) continue;
    const KeyTree tree = CountValues(key, name, gate, depth + 1);
    if (tree != KeyTree::Empty) return tree;
  }
  return KeyTree::Empty;
}

KeyTree CountValues(HKEY root, const std::wstring& keyPath, WorkGate& gate, int depth) {
  if (!gate.KeepGoing()) return KeyTree::Cancelled;
  if (depth > limits::kMaxKeyDepth) return KeyTree::Empty;
  const win32::RegKey key = OpenRegKey(root, keyPath, KEY_READ);
  if (!key) return KeyTree::Empty;
  return CountOpenKey(key.get(), gate, depth);
}

}  // namespace

KeyTree CountKeyValues(HKEY root, const std::wstring& keyPath, WorkGate& gate) {
  return CountValues(root, keyPath, gate, 0);
}

KeyTree CountKeyValues(HKEY key, WorkGate& gate, DWORD* subKeys) {
  if (!gate.KeepGoing()) return KeyTree::Cancelled;
  return CountOpenKey(key, gate, 0, subKeys);
}

std::wstring ReadStrAt(HKEY key, const std::wstring& subKey, const std::wstring& name, bool* opened) {
  win32::RegKey sub;
  if (!RegApiPath(subKey).empty()) {
    sub = OpenRegKey(key, subKey, KEY_READ);
    if (opened) *opened = sub.valid();
    if (!sub) return std::wstring();
  } else if (opened) {
    *opened = true;
  }
  // Most data fit this buffer: one read instead of a size query and a read.
  uint8_t buffer[512];
  DWORD type = REG_NONE, size = sizeof buffer;
  const LONG status = RegQueryValueExW(sub ? sub.get() : key, name.c_str(), nullptr, &type, buffer, &size);
  if (status == ERROR_MORE_DATA) return RegReadStr(key, subKey, name);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::wstring();
  return UpperAsciiLetters(RegStringData(std::vector<uint8_t>(buffer, buffer + size)));
}

namespace {

// What one scan has learnt of the disks. The kind of each drive letter as
// GetDriveTypeW answers it, plus 1 (0: not asked yet).
std::array<UINT, 26> driveKinds{};
// Whether each path judged is a file: many registrations name the same file,
// and under Wine a path whose letters differ in case from the disk's costs a
// listing of every folder on its way.
std::unordered_map<std::wstring, bool> filesSeen;
// Whether each class, interface or type-library key asked for exists (by
// root and path): thousands of interfaces name the same proxy-stub class.
std::unordered_map<std::wstring, bool> classKeysSeen;

template <typename Ask>
bool Remembered(std::unordered_map<std::wstring, bool>& seen, const std::wstring& what, Ask ask) {
  if (const auto found = seen.find(what); found != seen.end()) return found->second;
  if (seen.size() >= limits::kMaxRememberedLookups) seen.clear();
  return seen.emplace(what, ask()).first->second;
}

bool FileFound(const std::wstring& path) {
  return Remembered(filesSeen, path, [&] { return FileExists(path); });
}

bool IsFixedDrive(wchar_t drive) {
  UINT& kind = driveKinds[drive - L'A'];
  if (kind == 0) {
    const wchar_t root[] = {drive, L':', L'\\', 0};
    kind = GetDriveTypeW(root) + 1;
  }
  return kind == DRIVE_FIXED + 1;
}

}  // namespace

bool ClassKeyExists(HKEY root, const std::wstring& keyPath) {
  const std::wstring what = std::to_wstring(reinterpret_cast<uintptr_t>(root)) + L":" + keyPath;
  return Remembered(classKeysSeen, what, [&] {
    if (RegKeyExists(root, keyPath)) return true;
    return OpenRegKey(root, keyPath, KEY_READ | KEY_WOW64_32KEY).valid();
  });
}

void ForgetScanLookups() {
  driveKinds.fill(0);
  filesSeen.clear();
  classKeysSeen.clear();
}

bool IsJudgeablePath(const std::wstring& path) { return tuvora::IsJudgeablePath(path, IsFixedDrive); }

PathState JudgeFile(const std::wstring& path) {
  if (!IsJudgeablePath(path)) return PathState::NotJudged;
  return FileFound(path) ? PathState::Present : PathState::Missing;
}

PathState JudgeFolder(const std::wstring& path) {
  if (!IsJudgeablePath(path)) return PathState::NotJudged;
  return FolderExists(path) ? PathState::Present : PathState::Missing;
}

PathState JudgeInSystemFolders(const std::wstring& path, const std::wstring& windowsDir, bool joinWhole) {
  if (!IsJudgeablePath(path)) return PathState::NotJudged;
  if (SystemFileExists(path, windowsDir, FileFound)) return PathState::Present;
  if (windowsDir.empty()) return PathState::Missing;
  const std::wstring name = joinWhole ? path : FileNameOf(path);
  if (name.empty()) return PathState::Missing;
  for (const wchar_t* sub : {L"", L"System\\", L"System32\\"}) {
    if (SystemFileExists(windowsDir + sub + name, windowsDir, FileFound)) return PathState::Present;
  }
  return PathState::Missing;
}

std::wstring FileNameOf(const std::wstring& path) {
  const size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace tuvora::registry
