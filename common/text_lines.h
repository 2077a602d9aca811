// The lines of a text, as the platform's text lists read them: split at CR LF,
// LF or CR; a last line without a line end counts, a final line end starts no
// further line, and an empty text has none. One rule for every reader of line
// files: the signed base list is split by it where its signature is checked,
// where the engine reads it and where the online update rewrites it, and the
// signature holds only while all three split alike. Platform-free, header only.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tuvora {

template <typename Char>
std::vector<std::basic_string_view<Char>> SplitLines(std::basic_string_view<Char> text) {
  std::vector<std::basic_string_view<Char>> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != Char('\r') && text[i] != Char('\n')) continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == Char('\r') && i + 1 < text.size() && text[i + 1] == Char('\n')) ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace tuvora
