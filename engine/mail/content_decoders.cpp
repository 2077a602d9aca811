/*
 * Decodes the base64, quoted-printable, UU and XX transfer encodings into sinks or strings.
 * Base64Groups is the shared four-character accumulator: DecodeBase64Stream pulls a source through
 * it block by block, and AppendBase64Text runs it once over a string. Base64BodyLines wraps it for
 * MIME lines that arrive in pieces, carrying partial groups between lines and stopping at fill.
 * The quoted-printable, UU and XX line decoders build their output in a DecodeScratch buffer and
 * hand it to the sink in one Put, so a short write throws MailIoError.
 */
#include "engine/mail/content_decoders.h"

#include <array>


namespace tuvora::mail {

namespace {

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// XX uses its own order: '+' is 0, '-' is 1, and the digits are 2..11.
constexpr std::string_view kXXAlphabet = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Table value for characters outside an alphabet. It has bits 0xC0 set, which the fast base64 loop
// tests, while real values stay below 64.
constexpr unsigned char kSkip = 255;
// Stands in for the missing characters of a short last UU/XX group, so that group gives one or two
// bytes instead of three.
constexpr char kGroupFill = '~';

using DecodeTable = std::array<unsigned char, 256>;

// Alphabet character i maps to i; every other byte maps to kSkip.
constexpr DecodeTable MakeTable(std::string_view alphabet) {
  DecodeTable t{};
  for (auto& v : t) v = kSkip;
  for (std::size_t i = 0; i < alphabet.size(); ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
  return t;
}

// UU values are the character minus 32 for '!'..'_'. '`' stands for 0, and DecodeLine maps a space
// to '`' before the lookup.
constexpr DecodeTable MakeUUTable() {
  DecodeTable t{};
  for (auto& v : t) v = kSkip;
  t['`'] = 0;
  for (int c = 33; c <= 95; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 32);
  return t;
}

constexpr DecodeTable kBase64Table = MakeTable(kBase64Alphabet);

// Characters a base64 body line keeps: the alphabet and the fill '='.
constexpr std::array<bool, 256> MakeBase64LineChars() {
  std::array<bool, 256> keep{};
  for (std::size_t c = 0; c < 256; ++c) keep[c] = kBase64Table[c] != kSkip;
  keep['='] = true;
  return keep;
}
constexpr std::array<bool, 256> kBase64LineChars = MakeBase64LineChars();
constexpr DecodeTable kXXTable = MakeTable(kXXAlphabet);
constexpr DecodeTable kUUTable = MakeUUTable();

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Only called after IsHexDigit. OR 0x20 folds 'A'..'F' to lower case, so 'B' gives 11.
int HexDigit(char c) {
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// The first character gives the byte count n, and the line is decoded as ceil(n/3) groups of four.
// E.g. n=5 gives length 8: the second group's last character becomes '~', so 3+2 = 5 bytes are
// written. Characters missing from a short line read as `zero_char`, which decodes to 0.
void DecodeLine(std::string_view line, const DecodeTable& table, char zero_char, Sink& output,
                std::string& out) {
  if (line.empty()) return;
  auto value = [&table](char c) -> std::uint32_t {
    return table[static_cast<unsigned char>(c == ' ' ? '`' : c)];
  };
  const std::uint32_t n = value(line[0]);
  line.remove_prefix(1);
  const std::size_t length = 4 * (n / 3) + (n % 3 == 0 ? 0 : 4);
  // The group characters: the line's own, the zero character past its end, '~' filling the
  // last group of a line whose byte count is no multiple of three. Read in place, not copied.
  const auto char_at = [&](std::size_t k) -> char {
    if (n % 3 != 0 && (k == length - 1 || (n % 3 == 1 && k == length - 2))) return kGroupFill;
    return k < line.size() ? line[k] : zero_char;
  };
  // length/4*3 bounds the bytes written; only those up to `write` go to the sink.
  out.resize(length / 4 * 3);
  char* write = out.data();
  for (std::size_t i = 0; i + 4 <= length; i += 4) {
    const char c1 = char_at(i), c2 = char_at(i + 1), c3 = char_at(i + 2), c4 = char_at(i + 3);
    const std::uint32_t v = (value(c1) << 18) | (value(c2) << 12) | (value(c3) << 6) | value(c4);
    *write++ = static_cast<char>((v >> 16) & 0xFF);
    if (c3 == kGroupFill) continue;
    *write++ = static_cast<char>((v >> 8) & 0xFF);
    if (c4 == kGroupFill) continue;
    *write++ = static_cast<char>(v & 0xFF);
  }
  Put(output, std::string_view(out.data(), static_cast<std::size_t>(write - out.data())));
}

}  // namespace

void Base64Groups::Feed(std::string_view bytes, std::string& out) {
  // Room for every group the bytes can complete, trimmed to what was made.
  const std::size_t start = out.size();
  // The spare group is needed because up to three characters held from an earlier call can
  // complete one more group with the first bytes here.
  out.resize(start + (bytes.size() / 4 + 1) * 3);
  char* write = out.data() + start;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = in + bytes.size();
  // Whole groups of four alphabet characters at once (the common case of a body line).
  while (need_ == 4 && end - in >= 4) {
    const std::uint32_t a = kBase64Table[in[0]], b = kBase64Table[in[1]], c = kBase64Table[in[2]],
                        d = kBase64Table[in[3]];
    // The OR of the four values has 0xC0 bits only when one of them is kSkip.
    if ((a | b | c | d) & 0xC0) break;  // a skipped character: the careful loop below
    const std::uint32_t v = a << 18 | b << 12 | c << 6 | d;
    write[0] = static_cast<char>(v >> 16);
    write[1] = static_cast<char>(v >> 8);
    write[2] = static_cast<char>(v);
    write += 3;
    in += 4;
  }
  // Skipped characters are ignored, so a group may span line breaks or '='. bits_ collects up to
  // 24 bits.
  for (; in != end; ++in) {
    const unsigned char v = kBase64Table[*in];
    if (v == kSkip) continue;
    bits_ = (bits_ << 6) | v;
    if (--need_ == 0) {
      *write++ = static_cast<char>((bits_ >> 16) & 0xFF);
      *write++ = static_cast<char>((bits_ >> 8) & 0xFF);
      *write++ = static_cast<char>(bits_ & 0xFF);
      bits_ = 0;
      need_ = 4;
    }
  }
  out.resize(static_cast<std::size_t>(write - out.data()));
}

// need_ 1 means three characters (18 bits) are held: shifts of 10 and 2 give the top two bytes.
// need_ 2 means 12 bits, whose top 8 form one byte. A single character (need_ 3) gives nothing.
void Base64Groups::Finish(std::string& out) {
  if (need_ == 1) {
    out.push_back(static_cast<char>((bits_ >> 10) & 0xFF));
    out.push_back(static_cast<char>((bits_ >> 2) & 0xFF));
  } else if (need_ == 2) {
    out.push_back(static_cast<char>((bits_ >> 4) & 0xFF));
  }
  bits_ = 0;
  need_ = 4;
}

void Base64BodyLines::Feed(std::string_view piece, bool line_end, std::string& out) {
  // At a line's start, the characters carried from the previous line become pending and are
  // counted as the line's own; e.g. 2 carried plus 10 new gives count_ 12.
  if (line_start_) {
    pending_.swap(carried_);
    carried_.clear();
    count_ = pending_.size();
    fill_ = false;
    line_start_ = false;
  }
  const std::size_t kept = pending_.size();
  pending_.resize(kept + piece.size());
  std::size_t n = kept;
  for (char c : piece) {
    if (kBase64LineChars[static_cast<unsigned char>(c)]) pending_[n++] = c;
  }
  pending_.resize(n);
  count_ += n - kept;
  // Only the line's last characters past a multiple of four are carried: until the line ends,
  // the last three stay pending, everything before them is decoded now.
  const std::size_t hold = line_end ? count_ % 4 : 3;
  if (pending_.size() > hold) {
    Decode(std::string_view(pending_).substr(0, pending_.size() - hold), out);
    pending_.erase(0, pending_.size() - hold);
  }
  if (!line_end) return;
  carried_.swap(pending_);
  pending_.clear();
  // Decoded runs of a closed line are whole groups unless '=' cut the line mid-group; Finish then
  // emits that group's one or two bytes.
  groups_.Finish(out);
  line_start_ = true;
}

void Base64BodyLines::Finish(std::string& out) {
  if (!line_start_) Feed({}, true, out);  // the line in hand ends with the part
  // fill_ is reset so the carried characters are decoded even when the last line held '='.
  fill_ = false;
  Decode(carried_, out);
  groups_.Finish(out);
  carried_.clear();
}

void Base64BodyLines::Decode(std::string_view characters, std::string& out) {
  // Once the line's first '=' is met, nothing more of the line is decoded; the characters before
  // it still go in.
  if (fill_) return;
  const std::size_t fill = characters.find('=');
  if (fill != std::string_view::npos) {
    characters = characters.substr(0, fill);
    fill_ = true;
  }
  groups_.Feed(characters, out);
}

void DecodeBase64Stream(Source& input, Sink& output) {
  Base64Groups groups;
  std::string block(kBase64InputBlock, '\0');
  std::string out;
  out.reserve(kBase64OutputBlock + 2);
  for (std::uint64_t at = 0;;) {
    // ReadSome takes an absolute offset. An empty optional is a read failure, and zero bytes is
    // the end of input.
    const std::optional<std::size_t> got =
        input.ReadSome(at, reinterpret_cast<std::uint8_t*>(block.data()), block.size());
    if (!got) throw MailIoError("read failed");
    if (*got == 0) break;
    at += *got;
    out.clear();
    groups.Feed(std::string_view(block.data(), *got), out);
    Put(output, out);
  }
  out.clear();
  // Flushes a short last group, so a stream without fill still yields its final one or two bytes.
  groups.Finish(out);
  Put(output, out);
}

std::string DecodeBase64Text(std::string_view text) {
  std::string out;
  AppendBase64Text(text, out);
  return out;
}

void AppendBase64Text(std::string_view text, std::string& out) {
  // The same groups as the stream decoder, without its block buffers: MIME
  // parts call this once per line.
  Base64Groups groups;
  groups.Feed(text, out);
  groups.Finish(out);
}

void DecodeQuotedPrintable(std::string_view text, Sink& output) {
  DecodeScratch scratch;
  DecodeQuotedPrintable(text, output, scratch);
}

void DecodeQuotedPrintable(std::string_view text, Sink& output, DecodeScratch& scratch) {
  // Trailing blanks go, the line break of that run stays.
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
  std::string& rest = scratch.text;
  std::string& out = scratch.bytes;
  rest.assign(text.substr(0, end));
  for (std::size_t i = end; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') rest.push_back(text[i]);
  }
  std::string_view t = rest;
  out.clear();
  auto drop_line_breaks = [&t]() {
    // After a soft break, removes at most two line-break characters: one CR LF pair or two bare
    // breaks.
    for (int k = 0; k < 2 && !t.empty() && (t[0] == '\r' || t[0] == '\n'); ++k) t.remove_prefix(1);
  };
  while (!t.empty()) {
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) {
      out.append(t);
      break;
    }
    out.append(t.substr(0, eq));
    t.remove_prefix(eq + 1);
    // A '=' as the last character is dropped.
    if (t.empty()) break;
    int digits = 0, value = 0;
    // Takes up to two hex digits; a lone digit, as in "=A ", still yields a byte (10).
    while (digits < 2 && !t.empty() && IsHexDigit(t[0])) {
      value = value * 16 + HexDigit(t[0]);
      t.remove_prefix(1);
      ++digits;
    }
    if (digits == 0) {
      drop_line_breaks();  // soft line break; '=' before anything else is dropped
      continue;
    }
    // An encoded space right before a line break is written with CR LF whatever break followed:
    // "=20\n" gives " \r\n".
    if (value == ' ' && !t.empty() && (t[0] == '\r' || t[0] == '\n')) {
      out += " \r\n";
      drop_line_breaks();
    } else {
      out.push_back(static_cast<char>(value));
    }
  }
  Put(output, out);
}

void DecodeUULine(std::string_view line, Sink& output) {
  DecodeScratch scratch;
  DecodeUULine(line, output, scratch);
}

void DecodeXXLine(std::string_view line, Sink& output) {
  DecodeScratch scratch;
  DecodeXXLine(line, output, scratch);
}

void DecodeUULine(std::string_view line, Sink& output, DecodeScratch& scratch) {
  DecodeLine(line, kUUTable, '`', output, scratch.bytes);
}

// In both UU and XX, the fill character for a short line ('`' or '+') decodes to 0.
void DecodeXXLine(std::string_view line, Sink& output, DecodeScratch& scratch) {
  DecodeLine(line, kXXTable, '+', output, scratch.bytes);
}

}  // namespace tuvora::mail
