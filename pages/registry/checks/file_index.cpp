#include "pages/registry/checks/file_index.h"

#include <cmath>

namespace tuvora::registry {
namespace {

// Width of a full progress bar as the checks compute it (not the bar picture's 378 pixels:
// the fill may run up to 6 pixels past it).
constexpr int kProgressWidth = 384;

}  // namespace

uint32_t FileIndex::AddFolder(const std::wstring& folder) {
  folders_.push_back(folder);
  return static_cast<uint32_t>(folders_.size() - 1);
}

void FileIndex::AddFile(const std::wstring& name, uint32_t folder) {
  if (folder >= folders_.size() || name.empty()) return;
  names_.try_emplace(upperCase_(name), folder);
}

std::optional<std::wstring_view> FileIndex::Find(const std::wstring& name) const {
  if (name.empty()) return std::nullopt;
  const auto found = names_.find(upperCase_(name));
  if (found == names_.end()) return std::nullopt;
  return std::wstring_view(folders_[found->second]);
}

void FileIndex::Clear() {
  names_.clear();
  folders_.clear();
}

size_t FileIndex::ApproximateBytes() const {
  size_t bytes = folders_.capacity() * sizeof(std::wstring);
  for (const std::wstring& folder : folders_) bytes += folder.capacity() * sizeof(wchar_t);
  // One node per name: the key, its folder number, the next pointer and the bucket.
  bytes += names_.bucket_count() * sizeof(void*);
  for (const auto& [name, folder] : names_) {
    bytes += sizeof(std::wstring) + sizeof(folder) + 2 * sizeof(void*) + name.capacity() * sizeof(wchar_t);
  }
  return bytes;
}

std::optional<int> ProgressMeter::Step(size_t item) {
  if (count_ == 0) return std::nullopt;
  // nearbyint rounds half to even in the default rounding mode.
  const int percent = static_cast<int>(std::nearbyint(static_cast<double>(item) * 100.0 / count_));
  if (percent <= percent_) return std::nullopt;
  percent_ = percent;
  return static_cast<int>(std::nearbyint(percent * static_cast<double>(kProgressWidth) / 100.0));
}

}  // namespace tuvora::registry
