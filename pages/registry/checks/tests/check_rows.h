// What the check tests compare, shared by the Wine tests over the prefix's
// registry and the native ones over the in-memory registry: the lines of a
// check's output that name one item (its tag). Platform-free.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/path_text.h"

namespace tuvora::registry::test {

inline bool NamesTag(const std::wstring& text, const std::wstring& tag, UpperCaseFunction upper) {
  return upper(text).find(upper(tag)) != std::wstring::npos;
}

// The lines that name tag (compared in upper case).
inline std::vector<std::wstring> LinesNaming(const std::vector<std::wstring>& lines, const std::wstring& tag,
                                             UpperCaseFunction upper = UpperLatinLetters) {
  std::vector<std::wstring> named;
  for (const std::wstring& line : lines) {
    if (NamesTag(line, tag, upper)) named.push_back(line);
  }
  return named;
}

// The blocks of a .reg file's lines after its two header lines, each with
// its closing empty line, that name tag.
inline std::vector<std::wstring> BlocksNaming(const std::vector<std::wstring>& fileLines, const std::wstring& tag,
                                              UpperCaseFunction upper = UpperLatinLetters) {
  std::vector<std::wstring> lines, block;
  bool named = false;
  for (size_t i = 2; i < fileLines.size(); ++i) {
    block.push_back(fileLines[i]);
    named = named || NamesTag(fileLines[i], tag, upper);
    if (fileLines[i].empty()) {
      if (named) lines.insert(lines.end(), block.begin(), block.end());
      block.clear();
      named = false;
    }
  }
  if (named) lines.insert(lines.end(), block.begin(), block.end());
  return lines;
}

// One item's findings against a row's expectation: its detail lines, its
// fix-script blocks, and (when it is fixed) a journal record first.
inline void ExpectItem(const std::wstring& tag, const std::vector<std::wstring>& expectedDetails,
                       const std::vector<std::wstring>& expectedLines, const std::vector<std::wstring>& details,
                       const std::vector<std::wstring>& scriptLines, const std::vector<std::wstring>& journalLines,
                       UpperCaseFunction upper = UpperLatinLetters) {
  SCOPED_TRACE(testing::PrintToString(tag));
  EXPECT_EQ(LinesNaming(details, tag, upper), expectedDetails);
  EXPECT_EQ(BlocksNaming(scriptLines, tag, upper), expectedLines);
  // Every scripted finding was journalled first.
  if (!expectedLines.empty()) {
    EXPECT_FALSE(BlocksNaming(journalLines, tag, upper).empty());
  }
}

// SlowInfoCache data of a cached uninstall entry: a small header, then the
// program's path in UTF-16.
inline std::string SlowInfo(const std::wstring& path) {
  std::string bytes("\x28\x02\x00\x00\x01\x00\x00\x00", 8);
  for (wchar_t c : path) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  return bytes + std::string(2, '\0');
}

}  // namespace tuvora::registry::test
