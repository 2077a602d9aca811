/*
 * Turns a base list's text into the names it lists, and names into base file paths. A name without
 * a backslash or a colon gets the list's folder in front.
 */
#include "engine/bases/base_list.h"

#include "common/text_lines.h"
#include "engine/api/signature_trailer.h"
#include "engine/api/limits.h"

namespace zarnkit {
std::vector<std::string> SplitListLines(tuvora::ByteView text) {
  const std::vector<std::string_view> lines = tuvora::SplitLines(text.AsText());
  return std::vector<std::string>(lines.begin(), lines.end());
}

std::vector<std::string> ReadBaseList(tuvora::ByteView text) {
  std::vector<std::string> names;
  for (std::string& line : SplitListLines(text)) {
    if (!line.empty() && (line[0] == ':' || line[0] == ';')) continue;
    if (signing::IsListSignatureLine(line)) continue;
    // The cap counts kept names only; once it is reached, every later line is ignored.
    if (names.size() == limits::kMaxBaseListLines) break;
    names.push_back(std::move(line));
  }
  return names;
}

std::string BaseNameForLine(const std::string& list_folder, const std::string& line) {
  return line.find_first_of("\\:") == std::string::npos ? list_folder + line : line;
}

}  // namespace zarnkit
