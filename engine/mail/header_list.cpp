/*
 * Reads, replaces and folds raw RFC 822 header lines, and parses a few header values. Lookups go
 * through IndexOfHeader, which finds a header's first line by name. ContinuationEnd then finds the
 * lines folded under it, which HeaderValue joins and SetHeaderValue replaces with fresh pieces
 * from FoldHeaderLine. ParsePriority, SplitCommaList and SplitCharset work on value text alone.
 */
#include "engine/mail/header_list.h"

#include "engine/mail/text_util.h"

namespace tuvora::mail {

namespace {

bool IsContinuation(std::string_view line) {
  return !line.empty() && (line[0] == '\t' || line[0] == ' ');
}

bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

// Name part of a line, compared without building the upper-case copy. Blanks between the
// name and its colon (RFC 822's obsolete syntax) are not part of it.
std::string_view NameOf(std::string_view line) {
  const std::size_t colon = line.find(':');
  // Without a colon the name is empty, so such a line never matches a non-empty name.
  if (colon == std::string_view::npos) return std::string_view();
  std::string_view name = line.substr(0, colon);
  while (!name.empty() && IsBlankChar(name.back())) name.remove_suffix(1);
  return name;
}

}  // namespace

std::string TmIdHeaderList::HeaderName(std::size_t index) const {
  if (index >= Lines.size()) return std::string();
  return UpperCase(NameOf(Lines[index]));
}

// For a non-empty name, a line whose character at name.size() is neither ':' nor a blank cannot
// match, so most lines are rejected before NameOf runs. Only the first match is returned.
long long TmIdHeaderList::IndexOfHeader(std::string_view name) const {
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    const std::string_view line = Lines[i];
    // A matching name ends at the line's first ':' or at blanks before it; reject the rest cheaply.
    if (!name.empty() && (line.size() <= name.size() || (line[name.size()] != ':' && !IsBlankChar(line[name.size()]))))
      continue;
    if (EqualsIgnoreCase(NameOf(line), name)) return static_cast<long long>(i);
  }
  return -1;
}

// Gives one past the last continuation line of header `index`, or index + 1 when it has none.
std::size_t TmIdHeaderList::ContinuationEnd(std::size_t index) const {
  std::size_t end = index + 1;
  while (end < Lines.size() && IsContinuation(Lines[end])) ++end;
  return end;
}

std::string TmIdHeaderList::HeaderValue(std::string_view name) const {
  const long long index = IndexOfHeader(name);
  if (index < 0) return std::string();
  const std::string& line = Lines[static_cast<std::size_t>(index)];
  const std::string_view first = std::string_view(line).substr(line.find(':') + 1);
  const std::size_t end = ContinuationEnd(static_cast<std::size_t>(index));
  // E.g. "Subject: a" with continuation " b" reads "ab".
  if (end == static_cast<std::size_t>(index) + 1) return std::string(TrimLeft(first));
  std::string value(first);
  for (std::size_t i = static_cast<std::size_t>(index) + 1; i < end; ++i) {
    value.append(TrimLeft(Lines[i]));
  }
  return std::string(TrimLeft(value));
}

// Builds pieces in `current` and remembers the first blank outside quotes after a non-blank
// (last_break). Once the piece passes kHeaderFoldWidth it is cut there, and the blank starts the
// next piece. If no such blank came before the width, the first blank after it breaks instead.
std::vector<std::string> FoldHeaderLine(std::string_view line) {
  std::vector<std::string> pieces;
  std::string current;
  std::size_t last_break = std::string::npos;  // index in `current` of a blank to break at
  bool in_quotes = false;
  auto flush = [&pieces](std::string_view piece) {
    const std::string_view trimmed = TrimRight(piece);
    if (!trimmed.empty()) pieces.emplace_back(trimmed);
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\r' && i + 1 < line.size() && line[i + 1] == '\n') {
      // A break already present.
      flush(current);
      current.clear();
      last_break = std::string::npos;
      ++i;
      continue;
    }
    // Each '"' toggles the quote state, so blanks inside a quoted string are never break points;
    // an unclosed quote keeps the rest of the line unbroken.
    if (c == '"') in_quotes = !in_quotes;
    const bool blank = (c == ' ' || c == '\t') && !in_quotes;
    const bool afterBlank = !current.empty() && (current.back() == ' ' || current.back() == '\t');
    if (blank && current.size() >= kHeaderFoldWidth && last_break == std::string::npos && !afterBlank) {
      // No blank before the width: break at the first one after it.
      flush(current);
      current.assign(1, c);
      continue;
    }
    // A blank after another blank, or in a piece that is still only blanks, is not a break point,
    // so a cut never leaves an empty piece.
    if (blank && !afterBlank && !TrimLeft(current).empty()) last_break = current.size();
    current.push_back(c);
    if (current.size() > kHeaderFoldWidth && last_break != std::string::npos) {
      flush(std::string_view(current).substr(0, last_break));
      // The remainder keeps the blank at its front, so it reads back as a continuation line.
      current.erase(0, last_break);
      last_break = std::string::npos;
    }
  }
  flush(current);
  // Continuation pieces keep one leading blank so they read back as such.
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    if (!IsContinuation(pieces[i])) pieces[i].insert(0, 1, ' ');
  }
  return pieces;
}

// Replacing keeps the header's place: its continuation lines are erased, then its first line is
// replaced by the folded pieces. A new header goes at the end. Only the first header of that name
// is touched.
void TmIdHeaderList::SetHeaderValue(std::string_view name, std::string_view value) {
  const long long found = IndexOfHeader(name);
  if (value.empty()) {
    if (found >= 0) {
      const auto at = static_cast<std::size_t>(found);
      Lines.erase(Lines.begin() + static_cast<long long>(at), Lines.begin() + static_cast<long long>(ContinuationEnd(at)));
    }
    return;
  }
  std::size_t at;
  if (found < 0) {
    at = Lines.size();
    Lines.emplace_back();
  } else {
    at = static_cast<std::size_t>(found);
    Lines.erase(Lines.begin() + static_cast<long long>(at) + 1, Lines.begin() + static_cast<long long>(ContinuationEnd(at)));
  }
  std::string line(name);
  line += ": ";
  line += value;
  std::vector<std::string> pieces = FoldHeaderLine(line);
  Lines.erase(Lines.begin() + static_cast<long long>(at));
  Lines.insert(Lines.begin() + static_cast<long long>(at), pieces.begin(), pieces.end());
}

// Words win over numbers: a value containing "urgent" is high and one containing "non-priority" is
// low. Otherwise the value is the number before the first space minus one.
int ParsePriority(std::string_view text) {
  const std::string lower = LowerCase(text);
  if (lower.find("urgent") != std::string::npos) return mpHigh;
  if (lower.find("non-priority") != std::string::npos) return mpLow;
  const std::string_view trimmed = Trim(text);
  const std::size_t space = trimmed.find(' ');
  return IntegerOr(trimmed.substr(0, space), 3) - 1;
}

// `quotes` counts '"' since the last split and resets at each split, so only a comma after exactly
// one quote is kept: a,"b,c",d gives a, "b,c" and d.
std::vector<std::string> SplitCommaList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  int quotes = 0;
  auto add = [&](std::size_t end) {
    const std::string_view item = Trim(text.substr(start, end - start));
    if (!item.empty()) items.emplace_back(item);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') ++quotes;
    if (text[i] == ',' && quotes != 1) {
      add(i);
      start = i + 1;
      quotes = 0;
    }
  }
  add(text.size());
  return items;
}

// Searches a lower-cased copy, whose offsets match the original, for "charset" preceded by the
// start, a blank or ';'. The value runs from the next '=' to the end, trimmed, and the type keeps
// what comes before the word minus trailing separators. E.g. "text/plain; charset=koi8-r" gives
// "text/plain" and "koi8-r".
ContentTypeParts SplitCharset(std::string_view content_type) {
  ContentTypeParts out{std::string(content_type), std::string()};
  const std::string lower = LowerCase(content_type);
  constexpr std::string_view kWord = "charset";
  auto is_sep = [](char c) { return c == '\t' || c == ' ' || c == ';'; };
  std::size_t at = lower.find(kWord);
  while (at != std::string::npos) {
    const bool start_ok = at == 0 || is_sep(lower[at - 1]);
    const std::size_t after = at + kWord.size();
    // A word at the very end, with nothing after it, is not taken.
    const bool end_ok = after < lower.size() && (lower[after] == '\t' || lower[after] == ' ' || lower[after] == '=');
    if (start_ok && end_ok) break;
    at = lower.find(kWord, at + 1);
  }
  if (at == std::string::npos) return out;
  const std::size_t eq = content_type.find('=', at + kWord.size());
  // Without '=', the charset stays empty but the word is still cut from the type.
  if (eq != std::string_view::npos) out.charset = std::string(Trim(content_type.substr(eq + 1)));
  std::size_t cut = at;
  while (cut > 0 && is_sep(content_type[cut - 1])) --cut;
  out.content_type = std::string(content_type.substr(0, cut));
  return out;
}

}  // namespace tuvora::mail
