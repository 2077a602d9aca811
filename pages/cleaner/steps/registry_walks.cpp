/*
 * Judges registry trees for the cleaning steps. EmptyKeys lists the first-level keys of a Software
 * tree and asks CountTreeValues whether each one's whole tree is free of values. StaleValues walks
 * depth first and reads every string value. It turns the value's text into a path and reports the
 * value when that path can be judged and names nothing present. Running() is checked after every
 * pump, so a cancel ends a walk between items, and findings leave only through the found
 * callbacks.
 */
#include "pages/cleaner/steps/registry_walks.h"

#include <memory>
#include <vector>

#include "common/path_text.h"
#include "pages/cleaner/clean_rules.h"
#include "common/limits.h"
#include "pages/cleaner/steps/key_values.h"

namespace tuvora::cleaner {

SoftwareTree CurrentUserSoftware() { return {RegRoot::CurrentUser, L"\\Software\\", L"\\SOFTWARE\\"}; }
SoftwareTree LocalMachineSoftware() { return {RegRoot::LocalMachine, L"\\Software\\", L"\\SOFTWARE\\"}; }
SoftwareTree UsersSoftware(const std::wstring& sid) {
  return {RegRoot::Users, L"\\" + sid + L"\\Software\\", UsersSoftwareKey(sid)};
}
std::wstring UsersSoftwareKey(const std::wstring& sid) { return L"\\" + sid + L"\\SOFTWARE\\"; }

// drives_ is built from probe_.isFixedDrive after probe_ has taken the moved probe, because probe_
// is declared before drives_; swapping those members would read a moved-from probe.
RegistryWalks::RegistryWalks(CleanerHost& host, CleanVariant variant, const RegistryReader& registry, PathProbe probe,
                             std::wstring windowsDir, ScriptableItem scriptable)
    : host_(host),
      variant_(variant),
      registry_(registry),
      probe_(std::move(probe)),
      windowsDir_(std::move(windowsDir)),
      scriptable_(scriptable),
      drives_(probe_.isFixedDrive) {}

void RegistryWalks::EmptyKeys(const SoftwareTree& tree, const std::function<void(const std::wstring& key)>& found) {
  if (!host_.Running()) return;
  for (const std::wstring& name : registry_.KeyNames(tree.root, tree.listKey)) {
    host_.Pump();
    if (!host_.Running()) return;
    const std::wstring key = tree.key + name;
    // A name the .reg files cannot carry is passed over, never counted.
    if (name.empty() || !scriptable_(key, std::wstring(), std::wstring())) continue;
    // Both Some and Cancelled skip the key, so a cancel in the middle of a count never reports a
    // half-read tree; the Running check on the next turn then ends the walk.
    if (CountTreeValues(host_, registry_, tree.root, key + L"\\") != TreeValues::None) continue;
    found(key);
  }
}

void RegistryWalks::StaleValues(RegRoot root, const std::wstring& key,
                                const std::function<void(const StaleValue&)>& found) {
  WalkValues(root, key, 0, found);
}

void RegistryWalks::WalkValues(RegRoot root, const std::wstring& key, int depth,
                               const std::function<void(const StaleValue&)>& found) {
  if (!host_.Running() || depth > limits::kMaxKeyDepth) return;
  if (variant_ == CleanVariant::Scheduler && IsProtectedKeyPath(key)) return;
  // A key the .reg files cannot name cannot be journalled, nor can any key below it.
  if (!scriptable_(key, std::wstring(), std::wstring())) return;
  std::vector<std::wstring> values, subKeys;
  // A key that will not open with full access leaves both lists empty, so it and everything below
  // it is passed over; the handle closes before any value is read again or the walk goes down.
  if (const std::unique_ptr<RegistryKey> open = registry_.Open(root, key, RegAccess::Full)) {
    values = open->ValueNames();
    subKeys = open->SubKeyNames();
  }
  for (const std::wstring& name : values) {
    host_.Pump();
    if (!host_.Running()) return;
    JudgeValue(root, key, name, found);
  }
  for (const std::wstring& name : subKeys) {
    host_.Pump();
    if (!host_.Running()) return;
    if (!name.empty()) WalkValues(root, key + name + L"\\", depth + 1, found);
  }
}

void RegistryWalks::JudgeValue(RegRoot root, const std::wstring& key, const std::wstring& name,
                               const std::function<void(const StaleValue&)>& found) {
  const std::optional<RegRawValue> value = registry_.ReadRaw(root, key, name);
  // Only REG_SZ and REG_EXPAND_SZ are judged; a REG_BINARY holding path text is never reported.
  if (!value || (value->type != kRegSz && value->type != kRegExpandSz)) return;
  const std::wstring data = RegStringData(value->data);
  if (!IsFileReferenceCandidate(data) || !scriptable_(key, name, data)) return;
  const std::wstring path = CommandToFilePath(data, probe_.folders, probe_.upperCase);
  if (!IsJudgeablePath(path) || ReferenceExists(path)) return;
  found(StaleValue{root, key, name, *value});
}

bool RegistryWalks::IsJudgeablePath(const std::wstring& path) {
  if (!IsLocalAbsolutePath(path)) return false;
  return tuvora::IsJudgeablePath(path, [this](wchar_t drive) { return drives_.IsFixed(drive); });
}

bool RegistryWalks::ReferenceExists(const std::wstring& path) const {
  if (probe_.folderExists(path) || SystemFileExists(path, windowsDir_, probe_.fileExists)) return true;
  if (windowsDir_.empty()) return true;  // the Windows folder is unknown: nothing can be judged missing
  // Each candidate joins the Windows folder, then its System and System32 sub-folders, to path;
  // any hit means the reference is not gone.
  for (const wchar_t* sub : {L"", L"System\\", L"System32\\"}) {
    if (SystemFileExists(windowsDir_ + sub + path, windowsDir_, probe_.fileExists)) return true;
  }
  return false;
}

}  // namespace tuvora::cleaner
