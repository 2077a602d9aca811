/*
 * Converts Cyrillic code-page bytes between single-byte pages, and converts charsets to UTF-8,
 * using the lookup tables of code_page_tables.inc. ConvertCharset picks a route of one or two
 * 128-entry tables and remaps only bytes 128..255 through Through. BuiltinCodePages::ToUtf8
 * normalizes the charset name with NormalCharsetName, then maps each high byte through a char16_t
 * table, widens Latin-1 bytes, or checks and copies UTF-8. An unknown charset or invalid UTF-8
 * makes ToUtf8 return false before `utf8` is touched.
 */
#include "engine/mail/code_pages.h"

#include "engine/mail/text_util.h"

namespace tuvora::mail {

namespace {

#include "engine/mail/code_page_tables.inc"

// Each high byte indexes `first` by its value minus 0x80. A result still at or above 0x80 also
// goes through `second`, which gives the two-step routes through DOS866.
std::string Through(std::string_view text, const unsigned char* first, const unsigned char* second) {
  std::string out(text);
  for (char& ch : out) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) continue;
    c = first[c - 0x80];
    if (second != nullptr && c >= 0x80) c = second[c - 0x80];
    ch = static_cast<char>(c);
  }
  return out;
}

// Writes one code point as one, two or three UTF-8 bytes; e.g. 0x410 gives 0xD0 0x90.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    if (c < 0x80) n = 0;
    else if ((c >> 5) == 6) n = 1;
    else if ((c >> 4) == 14) n = 2;
    else if ((c >> 3) == 30) n = 3;
    else return false;
    // The n continuation bytes must fit after the lead byte; written this way, the subtraction
    // cannot wrap because i < size.
    if (n > s.size() - i - 1) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    }
    i += n + 1;
  }
  return true;
}

std::string NormalCharsetName(std::string_view charset) {
  std::string name;
  for (char c : Trim(charset)) {
    if (c != '"' && c != '\'') name.push_back(UpperAscii(c));
  }
  name = std::string(Trim(name));
  if (name == "WINDOWS-1251") name = "WIN-1251";
  return name;
}

std::string ConvertCharset(std::string_view text, std::string_view from, std::string_view to) {
  const std::string source = NormalCharsetName(from);
  std::string target = UpperCase(to);
  // `to` is only upper-cased; it is not trimmed or unquoted the way `from` is.
  if (target == "WINDOWS-1251") target = "WIN-1251";
  struct Route {
    std::string_view from, to;
    const unsigned char* first;
    const unsigned char* second;
  };
  const Route routes[] = {
      {"ISO-8859-5", "DOS866", kIsoToDos, nullptr}, {"ISO-8859-5", "WIN-1251", kIsoToDos, kDosToWin},
      {"KOI8-R", "DOS866", kKoiToDos, nullptr},     {"KOI8-R", "WIN-1251", kKoiToDos, kDosToWin},
      {"WIN-1251", "DOS866", kWinToDos, nullptr},   {"WIN-1251", "KOI8-R", kWinToDos, kDosToKoi},
      {"DOS866", "WIN-1251", kDosToWin, nullptr},   {"DOS866", "KOI8-R", kDosToKoi, nullptr},
  };
  for (const Route& r : routes) {
    if (r.from == source && r.to == target) return Through(text, r.first, r.second);
  }
  // With no matching route (from equal to to included), the text comes back unchanged.
  return std::string(text);
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

bool BuiltinCodePages::ToUtf8(std::string_view charset, std::string_view bytes, std::string& utf8) {
  const std::string name = NormalCharsetName(charset);
  const char16_t* table = nullptr;
  if (name == "KOI8-R") table = kUnicodeKoi8R;
  else if (name == "DOS866" || name == "CP866" || name == "IBM866") table = kUnicodeDos866;
  else if (name == "WIN-1251" || name == "CP1251") table = kUnicodeWin1251;
  else if (name == "ISO-8859-5") table = kUnicodeIso8859_5;
  else if (name == "ISO-8859-1" || name == "LATIN1" || name == "US-ASCII") {
    utf8 = Latin1ToUtf8(bytes);
    return true;
  } else if (name == "UTF-8") {
    if (!IsValidUtf8(bytes)) return false;
    utf8.assign(bytes);
    return true;
  } else {
    return false;
  }
  utf8.clear();
  // Reserves two bytes per input byte; a three-byte result just grows the string.
  utf8.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // ASCII bytes map to themselves; e.g. byte 0xC0 reads table[0x40].
    AppendUtf8(utf8, c < 0x80 ? c : table[c - 0x80]);
  }
  return true;
}

}  // namespace tuvora::mail
