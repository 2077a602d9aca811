// The file index of a scan: every file found under the indexed folder trees,
// as its upper-case name and the folder it was first found in. A name found
// again later keeps its first folder (the Windows folder is indexed first, so
// a name in both trees maps to its place there). Folders are stored once and
// shared by their files. Platform-free: the Win32 walk that fills it lives in
// system_files.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/path_text.h"

namespace tuvora::registry {

class FileIndex {
 public:
  // upperCase compares names without regard to case (the system's rules on
  // Windows).
  explicit FileIndex(UpperCaseFunction upperCase = UpperLatinLetters) : upperCase_(upperCase) {}

  // Adds a folder (with its final backslash) and answers its number.
  uint32_t AddFolder(const std::wstring& folder);
  // Adds one file name found in folder number `folder`; a name already
  // indexed keeps its first folder.
  void AddFile(const std::wstring& name, uint32_t folder);

  // The folder a file of this name was first found in.
  std::optional<std::wstring_view> Find(const std::wstring& name) const;

  // Empty except after a completed indexing.
  bool empty() const { return names_.empty(); }
  size_t size() const { return names_.size(); }
  void Clear();

  // Bytes held by names and folders (an estimate for the benchmark).
  size_t ApproximateBytes() const;

 private:
  UpperCaseFunction upperCase_;
  std::vector<std::wstring> folders_;
  std::unordered_map<std::wstring, uint32_t> names_;
};

// The progress of a check over n items as the bars show it: the percentage
// of item i (rounded half to even) and the bar width for it, reported only
// when the percentage grows.
class ProgressMeter {
 public:
  explicit ProgressMeter(size_t count) : count_(count) {}
  // The new bar width when item i raises the percentage; nothing otherwise.
  std::optional<int> Step(size_t item);

 private:
  size_t count_;
  int percent_ = 0;
};

}  // namespace tuvora::registry
