#include "pages/cleaner/steps/key_values.h"

#include <memory>
#include <vector>

#include "common/limits.h"
#include "pages/cleaner/steps/cleaner_host.h"

namespace tuvora::cleaner {
namespace {

// The sub-key names of a key that holds no value; false when the key does
// not open, holds a value or its sub-keys cannot all be named (the list is
// shorter than the key's count). The key is closed before the walk goes
// down, so no key stays open over the walk's depth.
bool ReadSubKeyNames(const RegistryReader& registry, RegRoot root, const std::wstring& key,
                     std::vector<std::wstring>& names) {
  const std::unique_ptr<RegistryKey> open = registry.Open(root, key, RegAccess::Read);
  if (!open) return false;
  const std::optional<RegKeyCounts> counts = open->Counts();
  if (!counts || counts->values > 0) return false;
  names = open->SubKeyNames();
  return names.size() == counts->subKeys;
}

TreeValues Count(CleanerHost& host, const RegistryReader& registry, RegRoot root, const std::wstring& key,
                 int depth) {
  host.Pump();
  if (!host.Running()) return TreeValues::Cancelled;
  if (depth > limits::kMaxKeyDepth) return TreeValues::Some;
  std::vector<std::wstring> names;
  if (!ReadSubKeyNames(registry, root, key, names)) return TreeValues::Some;
  for (const std::wstring& name : names) {
    if (name.empty()) return TreeValues::Some;
    const TreeValues below = Count(host, registry, root, key + name + L"\\", depth + 1);
    if (below != TreeValues::None) return below;
  }
  return TreeValues::None;
}

}  // namespace

TreeValues CountTreeValues(CleanerHost& host, const RegistryReader& registry, RegRoot root, const std::wstring& key) {
  return Count(host, registry, root, key, 0);
}

}  // namespace tuvora::cleaner
