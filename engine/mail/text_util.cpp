/*
 * ASCII-only case mapping, trimming and lenient integer parsing over byte strings. Bytes 0x80 and
 * above never change case, so UTF-8 text passes through with its multibyte sequences intact. The
 * trim functions return views into the caller's text, so that text must outlive the views.
 */
#include "engine/mail/text_util.h"

#include <cstdint>

namespace tuvora::mail {

// Letters a..z and A..Z are 32 apart, so a single add or subtract maps one case to the other;
// every other byte is returned unchanged.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// The cast keeps bytes 0x80 and above from reading as negative chars, which would otherwise count
// as trimmable and strip UTF-8 lead bytes.
bool IsTrimmable(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimLeft(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsTrimmable(text[i])) ++i;
  return text.substr(i);
}

std::string_view TrimRight(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && IsTrimmable(text[n - 1])) --n;
  return text.substr(0, n);
}

std::string_view Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

std::string_view TrimTabSpace(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

bool IsBlank(std::string_view text) { return Trim(text).empty(); }

// Spaces are allowed only before the sign and digits. For example, "  -12" gives -12, while "12 ",
// "", "+" and "1x" each give the fallback.
int IntegerOr(std::string_view text, int fallback) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i >= text.size()) return fallback;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return fallback;
    value = value * 10 + (text[i] - '0');
    // The limit is one above INT_MAX so that "-2147483648" can pass. Stopping here also keeps a
    // long digit string from overflowing the 64-bit accumulator, and the check after negation
    // rejects the positive 2147483648.
    if (value > 2147483648LL) return fallback;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return fallback;
  return static_cast<int>(value);
}

}  // namespace tuvora::mail
