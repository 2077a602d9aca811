// RFC 822 header lines and the small header-value tools: priorities, comma
// lists and the charset parameter of a Content-Type.
//
// A header list holds raw lines: "Name: value" lines and continuation lines
// beginning with TAB or space. Reading a value joins its continuation lines
// with their leading blanks removed and nothing put between them; writing a
// value folds it at kHeaderFoldWidth with CR LF and a space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tuvora::mail {

// Header fold width of part headers.
inline constexpr std::size_t kHeaderFoldWidth = 78;

class TmIdHeaderList {
 public:
  std::vector<std::string> Lines;

  // Text of line `index` before its first ':' (blanks before the colon cut), upper-cased;
  // empty without ':'.
  std::string HeaderName(std::size_t index) const;
  // First line whose name equals `name` ignoring case, else -1.
  long long IndexOfHeader(std::string_view name) const;
  std::string HeaderValue(std::string_view name) const;
  // An empty value removes the header and its continuation lines.
  void SetHeaderValue(std::string_view name, std::string_view value);
  void Clear() { Lines.clear(); }

 private:
  std::size_t ContinuationEnd(std::size_t index) const;
};

// Folds "name: value" for a header: breaks at the last TAB or space before
// the fold width (or the first one after it), never inside double quotes.
std::vector<std::string> FoldHeaderLine(std::string_view line);

// Priority levels, highest first.
enum TmIdMessagePriority : int { mpHighest = 0, mpHigh = 1, mpNormal = 2, mpLow = 3, mpLowest = 4 };

// Priority or X-Priority value -> level; numbers outside 1..5 pass through
// as number - 1.
int ParsePriority(std::string_view text);

// Items end at a comma, except inside an open double quote; trimmed, empty
// items dropped.
std::vector<std::string> SplitCommaList(std::string_view text);

struct ContentTypeParts {
  std::string content_type;
  std::string charset;
};
ContentTypeParts SplitCharset(std::string_view content_type);

}  // namespace tuvora::mail
