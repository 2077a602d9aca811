#include "engine/mail/header_words.h"

#include <algorithm>

#include "engine/mail/code_pages.h"
#include "engine/mail/content_decoders.h"
#include "engine/mail/text_util.h"

namespace tuvora::mail {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int Base64Index(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;  // fill and stray characters count as 0; the NULs they make are removed
}

// Payload without its closing "?=". A '=' with a non-hex pair keeps the pair
// and sets `malformed`.
std::string DecodeQWord(std::string_view payload, bool& malformed) {
  std::string out;
  out.reserve(payload.size());
  for (std::size_t i = 0; i < payload.size(); ++i) {
    const char c = payload[i];
    if (c == '_') {
      out.push_back(' ');
    } else if (c == '=' && i + 2 < payload.size()) {
      const int hi = HexValue(payload[i + 1]);
      const int lo = HexValue(payload[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
      } else {
        out.append(payload.substr(i, 3));
        malformed = true;
      }
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Payload with its closing "?=": whole groups of four only.
std::string DecodeBWord(std::string_view payload) {
  std::string out;
  out.reserve(payload.size() / 4 * 3);
  for (std::size_t i = 0; i + 4 <= payload.size(); i += 4) {
    const int a = Base64Index(payload[i]), b = Base64Index(payload[i + 1]);
    const int c = Base64Index(payload[i + 2]), d = Base64Index(payload[i + 3]);
    out.push_back(static_cast<char>(((a << 2) | (b >> 4)) & 0xFF));
    out.push_back(static_cast<char>(((b << 4) | (c >> 2)) & 0xFF));
    out.push_back(static_cast<char>(((c << 6) | d) & 0xFF));
  }
  return out;
}

// Finds over one buffer that remember where nothing more can be found, so a
// long value with many unclosed words is searched in linear time.
class MemoFind {
 public:
  MemoFind(const std::string& text, std::string_view what) : text_(text), what_(what) {}
  std::size_t From(std::size_t from) {
    if (from >= none_from_) return std::string::npos;
    const std::size_t at = text_.find(what_, from);
    if (at == std::string::npos) none_from_ = from;
    return at;
  }
  // The bytes before `end` changed (those before the scan position are
  // dead): a match may now start there, none can start at or after `end`
  // that was not there before.
  void Changed(std::size_t end) {
    if (none_from_ != std::string::npos && none_from_ < end) none_from_ = end;
  }

 private:
  const std::string& text_;
  std::string_view what_;
  std::size_t none_from_ = std::string::npos;
};

}  // namespace

DecodedWords DecodeHeaderWords(std::string_view text) {
  // The text still to scan is always a suffix s[pos..]: a decoded word is
  // never longer than the word, so it is written back in place just before
  // the text that followed the word, and scanning goes on there.
  std::string s(text);
  DecodedWords result;
  std::string& out = result.text;
  out.reserve(s.size());
  MemoFind opens(s, "=?"), questions(s, "?"), closes(s, "?=");
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t a = opens.From(pos);
    if (a == std::string::npos) break;
    out.append(s, pos, a - pos);
    const std::size_t q1 = questions.From(a + 2);
    const std::size_t q2 = q1 == std::string::npos ? q1 : questions.From(q1 + 2);
    const std::size_t close = q2 == std::string::npos ? q2 : closes.From(q2 + 1);
    if (close == std::string::npos) {
      out.push_back(s[a]);
      pos = a + 1;
      continue;
    }
    const std::string charset = s.substr(a + 2, q1 - a - 2);
    const char letter = s[q1 + 1];
    const std::string_view payload = std::string_view(s).substr(q2 + 1, close + 2 - (q2 + 1));
    std::string decoded = (letter == 'Q' || letter == 'q')
                              ? DecodeQWord(payload.substr(0, payload.size() - 2), result.malformed)
                              : DecodeBWord(payload);
    if (EqualsIgnoreCase(charset, "ISO-2022-JP")) decoded = JisToShiftJis(decoded);
    result.charset = charset;
    const std::size_t end = close + 2;
    const std::size_t start = end - decoded.size();
    s.replace(start, decoded.size(), decoded);
    opens.Changed(end);
    questions.Changed(end);
    closes.Changed(end);
    pos = start;
    // The next search begins one character into the changed text.
    if (pos < s.size()) out.push_back(s[pos++]);
  }
  if (pos < s.size()) out.append(s, pos, std::string::npos);
  out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
  return result;
}

std::string JisToShiftJis(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  bool two_byte = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B) {
      if (i + 2 < bytes.size()) {
        const std::string_view pair = bytes.substr(i + 1, 2);
        if (pair == "$B") two_byte = true;
        if (pair == "(B") two_byte = false;
        i += 3;
      } else {
        i += 1;
      }
      continue;
    }
    if (!two_byte) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (i + 1 >= bytes.size()) break;  // a lone last byte is dropped
    const auto c2 = static_cast<unsigned char>(bytes[i + 1]);
    const unsigned s1 = ((c - 1u) >> 1) + (c < 95 ? 113u : 177u);
    unsigned s2;
    if (c % 2 == 0) {
      s2 = c2 + 126u;
    } else {
      s2 = c2 + (c2 < 96 ? 31u : 32u);
    }
    out.push_back(static_cast<char>(s1 & 0xFF));
    out.push_back(static_cast<char>(s2 & 0xFF));
    i += 2;
  }
  return out;
}

namespace {

void AppendPlainUtf8(std::string& out, std::string_view text) {
  if (IsValidUtf8(text)) out.append(text);
  else out += Latin1ToUtf8(text);
}

}  // namespace

std::string DecodeHeaderToUtf8(std::string_view text, CodePageService& code_pages) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  bool after_word = false;
  bool no_close = false;  // once no "?=" follows, no later word can end
  while (pos < text.size() && !no_close) {
    const std::size_t a = text.find("=?", pos);
    if (a == std::string_view::npos) break;
    const std::size_t q1 = text.find('?', a + 2);
    if (q1 == std::string_view::npos) break;
    const bool shaped = q1 > a + 2 && q1 + 2 < text.size() && text[q1 + 2] == '?' &&
                        std::string_view("QqBb").find(text[q1 + 1]) != std::string_view::npos;
    const std::size_t close = shaped ? text.find("?=", q1 + 3) : std::string_view::npos;
    if (shaped && close == std::string_view::npos) no_close = true;
    if (close == std::string_view::npos) {
      AppendPlainUtf8(out, text.substr(pos, a + 1 - pos));
      after_word = false;
      pos = a + 1;
      continue;
    }
    const std::string_view between = text.substr(pos, a - pos);
    const bool blank_between_words = after_word && between.find_first_not_of(" \t\r\n") == std::string_view::npos;
    if (!blank_between_words) AppendPlainUtf8(out, between);
    std::string charset(text.substr(a + 2, q1 - a - 2));
    charset.erase(std::min(charset.size(), charset.find('*')));
    const std::string_view payload = text.substr(q1 + 3, close - q1 - 3);
    bool malformed = false;  // the display keeps such a pair as it stands
    std::string bytes =
        (text[q1 + 1] == 'Q' || text[q1 + 1] == 'q') ? DecodeQWord(payload, malformed) : DecodeBase64Text(payload);
    if (EqualsIgnoreCase(charset, "ISO-2022-JP")) {
      bytes = JisToShiftJis(bytes);
      charset = "SHIFT_JIS";
    }
    std::string utf8;
    if (!code_pages.ToUtf8(charset, bytes, utf8)) utf8 = Latin1ToUtf8(bytes);
    out += utf8;
    after_word = true;
    pos = close + 2;
  }
  if (pos < text.size()) AppendPlainUtf8(out, text.substr(pos));
  return out;
}

std::string HeaderTextToUtf8(const DecodedWords& decoded, CodePageService& code_pages) {
  std::string utf8;
  if (!decoded.charset.empty() && code_pages.ToUtf8(decoded.charset, decoded.text, utf8)) return utf8;
  return Latin1ToUtf8(decoded.text);
}

}  // namespace tuvora::mail
