#include "pages/cleaner/steps/key_values.h"

#include <vector>

#include "common/limits.h"
#include "common/win32/reg_unit.h"
#include "pages/cleaner/limits.h"
#include "pages/cleaner/steps/cleaning_steps.h"

namespace tuvora::cleaner {
namespace {

// The sub-key names of a key that holds no value; false when the key does
// not open, holds a value or a sub-key cannot be named. The key is closed
// before the walk goes down, so no handle stays open over the walk's depth.
bool ReadSubKeyNames(HKEY root, const std::wstring& key, std::vector<std::wstring>& names) {
  const win32::RegKey open = OpenRegKey(root, key, KEY_READ);
  if (!open) return false;
  DWORD values = 0;
  if (RegQueryInfoKeyW(open.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
      values > 0) {
    return false;
  }
  std::vector<wchar_t> buffer(tuvora::limits::kMaxRegNameChars + 1);
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(buffer.size());
    const LONG status =
        RegEnumKeyExW(open.get(), index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return true;
    if (status != ERROR_SUCCESS) return false;
    names.emplace_back(buffer.data(), length);
  }
}

TreeValues Count(CleanerHost& host, HKEY root, const std::wstring& key, int depth) {
  host.Pump();
  if (!host.Running()) return TreeValues::Cancelled;
  if (depth > limits::kMaxKeyDepth) return TreeValues::Some;
  std::vector<std::wstring> names;
  if (!ReadSubKeyNames(root, key, names)) return TreeValues::Some;
  for (const std::wstring& name : names) {
    if (name.empty()) return TreeValues::Some;
    const TreeValues below = Count(host, root, key + name + L"\\", depth + 1);
    if (below != TreeValues::None) return below;
  }
  return TreeValues::None;
}

}  // namespace

TreeValues CountTreeValues(CleanerHost& host, HKEY root, const std::wstring& key) {
  return Count(host, root, key, 0);
}

}  // namespace tuvora::cleaner
