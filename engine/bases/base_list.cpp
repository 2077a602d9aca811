#include "engine/bases/base_list.h"

#include "engine/api/signature_trailer.h"
#include "engine/api/limits.h"

namespace zarnkit {
std::vector<std::string> SplitListLines(tuvora::ByteView text) {
  std::vector<std::string> lines;
  const std::string_view s = text.AsText();
  size_t start = 0;
  while (start < s.size()) {
    size_t end = s.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = s.size();
    lines.emplace_back(s.substr(start, end - start));
    if (end < s.size() && s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> ReadBaseList(tuvora::ByteView text) {
  std::vector<std::string> names;
  for (std::string& line : SplitListLines(text)) {
    if (!line.empty() && (line[0] == ':' || line[0] == ';')) continue;
    if (signing::IsListSignatureLine(line)) continue;
    if (names.size() == limits::kMaxBaseListLines) break;
    names.push_back(std::move(line));
  }
  return names;
}

std::string BaseNameForLine(const std::string& list_folder, const std::string& line) {
  return line.find_first_of("\\:") == std::string::npos ? list_folder + line : line;
}

}  // namespace zarnkit
