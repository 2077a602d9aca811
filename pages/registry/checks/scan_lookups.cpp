/*
 * Answers the checks' questions about files, folders and class keys through a RegistryReader and a
 * PathProbe, and walks registry key trees. File and class-key answers are kept in per-scan maps,
 * and drive kinds are kept in drives_; Restart swaps in a new probe and empties all three. Each
 * Judge method first drops paths that cannot be judged, then asks the probe or the remembered
 * answer. CountKeyValues searches a key tree depth-first for any value, stopping on cancel or at
 * the depth limit; ReadStrAt and FileNameOf are small helpers the checks share.
 */
#include "pages/registry/checks/scan_lookups.h"

#include "pages/registry/checks/check_context.h"
#include "common/limits.h"

namespace tuvora::registry {

namespace {

// Returns the stored answer when there is one; otherwise calls ask once and stores its result.
// When the map is full it is emptied first, so memory stays bounded at the cost of asking again.
template <typename Ask>
bool Remembered(std::unordered_map<std::wstring, bool>& seen, const std::wstring& what, Ask ask) {
  if (const auto found = seen.find(what); found != seen.end()) return found->second;
  if (seen.size() >= limits::kMaxRememberedLookups) seen.clear();
  return seen.emplace(what, ask()).first->second;
}

}  // namespace

// drives_ reaches the probe through this, so after Restart replaces probe_ the drive questions go
// to the new probe.
ScanLookups::ScanLookups(const RegistryReader& registry, PathProbe probe)
    : registry_(registry), probe_(std::move(probe)), drives_([this](wchar_t drive) { return probe_.isFixedDrive(drive); }) {}

void ScanLookups::Restart(PathProbe probe) {
  probe_ = std::move(probe);
  // Without this, drive kinds learned from the previous probe would outlive it.
  drives_.Forget();
  filesSeen_.clear();
  classKeysSeen_.clear();
}

bool ScanLookups::ClassKeyExists(RegRoot root, const std::wstring& keyPath) {
  // The root's number prefixes the path, so the same path under two roots is stored as two
  // entries, e.g. "1:CLSID\X" and "2:CLSID\X".
  const std::wstring what = std::to_wstring(static_cast<int>(root)) + L":" + keyPath;
  return Remembered(classKeysSeen_, what, [&] {
    // The 32-bit view is asked only when the default view lacks the key.
    return registry_.KeyExists(root, keyPath) || registry_.KeyExists(root, keyPath, RegView::Wow32);
  });
}

bool ScanLookups::FileFound(const std::wstring& path) {
  // Stored by the exact path text, so two spellings differing only in case are asked separately.
  return Remembered(filesSeen_, path, [&] { return probe_.fileExists(path); });
}

bool ScanLookups::IsJudgeablePath(const std::wstring& path) {
  return tuvora::IsJudgeablePath(path, [this](wchar_t drive) { return drives_.IsFixed(drive); });
}

PathState ScanLookups::JudgeFile(const std::wstring& path) {
  if (!IsJudgeablePath(path)) return PathState::NotJudged;
  return FileFound(path) ? PathState::Present : PathState::Missing;
}

PathState ScanLookups::JudgeFolder(const std::wstring& path) {
  if (!IsJudgeablePath(path)) return PathState::NotJudged;
  // Folder answers are not stored; each call asks the probe.
  return probe_.folderExists(path) ? PathState::Present : PathState::Missing;
}

PathState ScanLookups::JudgeInSystemFolders(const std::wstring& path, const std::wstring& windowsDir,
                                            bool joinWhole) {
  if (!IsJudgeablePath(path)) return PathState::NotJudged;
  const auto found = [this](const std::wstring& file) { return FileFound(file); };
  // The whole path is tried first; the Windows folder is then tried only by name.
  if (SystemFileExists(path, windowsDir, found)) return PathState::Present;
  if (windowsDir.empty()) return PathState::Missing;
  // With joinWhole, a relative path such as "sub\a.dll" is kept whole, so the lookup becomes
  // windowsDir + "System32\sub\a.dll" instead of using only "a.dll".
  const std::wstring name = joinWhole ? path : FileNameOf(path);
  if (name.empty()) return PathState::Missing;
  // sub is joined to windowsDir with no separator, so windowsDir must end in a backslash, e.g.
  // "C:\Windows\" + "System32\" + "a.dll".
  for (const wchar_t* sub : {L"", L"System\\", L"System32\\"}) {
    if (SystemFileExists(windowsDir + sub + name, windowsDir, found)) return PathState::Present;
  }
  return PathState::Missing;
}

std::wstring ScanLookups::CommandToFilePath(const std::wstring& text) const {
  return tuvora::CommandToFilePath(text, probe_.folders, probe_.upperCase);
}

namespace {

KeyTree CountValues(const RegistryKey& parent, const std::wstring& name, WorkGate& gate, int depth);

// The count of a key already open (the sub-keys are opened from it, not
// from the root again).
KeyTree CountOpenKey(const RegistryKey& key, WorkGate& gate, int depth, uint32_t* subKeysOut = nullptr) {
  const std::optional<RegKeyCounts> counts = key.Counts();
  // A key whose counts cannot be read counts as Empty, not Cancelled.
  if (!counts) return KeyTree::Empty;
  if (subKeysOut) *subKeysOut = counts->subKeys;
  if (counts->values > 0) return KeyTree::HasValues;
  if (counts->subKeys == 0) return KeyTree::Empty;
  // Named as the working lists name sub-keys, through the key opened again
  // with full access.
  const std::unique_ptr<RegistryKey> listed = key.Open(L"", RegAccess::Full);
  if (!listed) return KeyTree::Empty;
  for (const std::wstring& name : listed->SubKeyNames()) {
    if (name.empty()) continue;
    // Each child is opened from the already open key. The first child that is not Empty decides
    // the result, so a Cancelled child stops the loop too.
    const KeyTree tree = CountValues(key, name, gate, depth + 1);
    if (tree != KeyTree::Empty) return tree;
  }
  return KeyTree::Empty;
}

KeyTree CountValues(const RegistryKey& parent, const std::wstring& name, WorkGate& gate, int depth) {
  if (!gate.KeepGoing()) return KeyTree::Cancelled;
  // Trees deeper than the limit count as Empty rather than failing.
  if (depth > limits::kMaxKeyDepth) return KeyTree::Empty;
  const std::unique_ptr<RegistryKey> key = parent.Open(name, RegAccess::Read);
  if (!key) return KeyTree::Empty;
  return CountOpenKey(*key, gate, depth);
}

}  // namespace

KeyTree CountKeyValues(const RegistryKey& key, WorkGate& gate, uint32_t* subKeys) {
  if (!gate.KeepGoing()) return KeyTree::Cancelled;
  return CountOpenKey(key, gate, 0, subKeys);
}

std::wstring ReadStrAt(const RegistryKey& key, const std::wstring& subKey, const std::wstring& name,
                       bool* opened) {
  // Both an empty sub-key and a lone backslash mean the key itself.
  if (subKey.empty() || subKey == L"\\") {
    if (opened) *opened = true;
    return key.ReadStr(name);
  }
  const std::unique_ptr<RegistryKey> sub = key.Open(subKey, RegAccess::Read);
  if (opened) *opened = sub != nullptr;
  return sub ? sub->ReadStr(name) : std::wstring();
}

std::wstring FileNameOf(const std::wstring& path) {
  // "C:\a\b.exe" gives "b.exe"; "C:\a\" gives an empty string.
  const size_t slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace tuvora::registry
