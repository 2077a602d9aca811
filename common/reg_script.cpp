/*
 * Builds and checks registry-editor scripts. A RegBlock collects one key header line and its value
 * lines, turning names and data into the file's quoted, dword: or hex forms; it marks itself
 * invalid on text that one line cannot carry. A RegScript holds a header line and the blocks that
 * follow, separated by blank lines. It takes a block or raw lines only when the block is valid and
 * every line passes the optional RegLineCheck. IsRegeditExportOf checks that decoded lines are an
 * export of one key, and EncodeUtf16LeLines writes lines back as UTF-16LE with a byte-order mark.
 */
#include "common/reg_script.h"

#include "common/path_text.h"
#include "common/text_lines.h"
#include "common/utf16_text.h"

#include <algorithm>
#include <array>

namespace tuvora {
namespace {

// RegRootName indexes this table by the numeric RegRoot value, so the table's order fixes which
// name each root gets.
constexpr std::array<std::wstring_view, 4> kRootNames = {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER",
                                                         L"HKEY_LOCAL_MACHINE", L"HKEY_USERS"};

// Any of these inside a line would end it early or cut the text.
bool IsLineBreakOrNul(wchar_t c) { return c == L'\r' || c == L'\n' || c == L'\0'; }

bool IsHexDigit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

// Compares only a to z without case; every other character must match exactly.
bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiUpper(text[i]) != AsciiUpper(prefix[i])) return false;
  }
  return true;
}

// {0x0A, 0xFF} gives "0A,FF"; empty data gives an empty text.
std::wstring HexByteList(std::span<const uint8_t> data) {
  static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring text;
  // Reserves two digits and a comma per byte.
  text.reserve(data.size() * 3);
  for (size_t i = 0; i < data.size(); ++i) {
    if (i) text += L',';
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 15];
  }
  return text;
}

// The do-while writes "0" for zero. HexNumber(0x1A, 8, true) gives "0000001A", and HexNumber(7, 1,
// false) gives "7".
std::wstring HexNumber(uint32_t value, size_t minDigits, bool upper) {
  const wchar_t* digits = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
  std::wstring text;
  do {
    text.insert(text.begin(), digits[value & 15]);
    value >>= 4;
  } while (value);
  if (text.size() < minDigits) text.insert(0, minDigits - text.size(), L'0');
  return text;
}

// The text of REG_SZ bytes when they are exactly one terminated string that
// a quoted value line can carry; nothing otherwise.
std::optional<std::wstring> PlainStringData(std::span<const uint8_t> data) {
  // Refuses an odd byte count and data too short to hold the two-byte terminator.
  if (data.size() < 2 || data.size() % 2) return std::nullopt;
  // The last two bytes must be the UTF-16 NUL terminator, which is left out of the decoded text.
  if (data[data.size() - 2] || data[data.size() - 1]) return std::nullopt;
  const std::u16string units = Utf16FromBytes(
      std::string_view(reinterpret_cast<const char*>(data.data()), data.size() - 2), /*bigEndian=*/false);
  // A surrogate, paired or not, and anything that is not one terminated text
  // go the exact hex way.
  for (char16_t unit : units) {
    if (IsSurrogate(unit)) return std::nullopt;
  }
  const std::wstring text = WideFromUtf16(units);
  // A NUL, CR or LF inside the text would break the quoted line.
  if (!IsSafeRegText(text)) return std::nullopt;
  return text;
}

// Parses a quoted text with backslash escapes at line[at] == '"'; answers the
// position after the closing quote.
std::optional<size_t> SkipQuoted(std::wstring_view line, size_t at) {
  if (at >= line.size() || line[at] != L'"') return std::nullopt;
  for (size_t i = at + 1; i < line.size(); ++i) {
    if (line[i] == L'\\') {
      // A backslash skips the character after it, so an escaped quote does not close the text. For
      // `"a\"b"=x` the answer is 6. An unterminated text gives nothing.
      ++i;
    } else if (line[i] == L'"') {
      return i + 1;
    }
  }
  return std::nullopt;
}

// "xx,xx,...", maybe empty, maybe ending in "\" (more on the next line).
bool IsHexList(std::wstring_view text, bool* continues) {
  *continues = !text.empty() && text.back() == L'\\';
  // Continuation is read before the check, so a list such as "0a,ff,\" passes with its trailing
  // comma.
  if (*continues) text.remove_suffix(1);
  size_t i = 0;
  while (i < text.size()) {
    // Every entry must be exactly two hex digits, so "0a,f" fails.
    if (i + 1 >= text.size() || !IsHexDigit(text[i]) || !IsHexDigit(text[i + 1])) return false;
    i += 2;
    if (i < text.size()) {
      if (text[i] != L',') return false;
      ++i;
    }
  }
  return true;
}

bool IsExportValueLine(std::wstring_view line, bool* continues) {
  *continues = false;
  size_t at = 0;
  // "@" is the default value's name.
  if (line.starts_with(L'@')) {
    at = 1;
  } else {
    const std::optional<size_t> end = SkipQuoted(line, 0);
    if (!end) return false;
    at = *end;
  }
  if (at >= line.size() || line[at] != L'=') return false;
  const std::wstring_view data = line.substr(at + 1);
  // The quoted data must end exactly at the line's end.
  if (data.starts_with(L'"')) return SkipQuoted(data, 0) == data.size();
  if (data.starts_with(L"dword:")) {
    const std::wstring_view digits = data.substr(6);
    // Exactly eight hex digits, in either case.
    if (digits.size() != 8) return false;
    for (wchar_t c : digits) {
      if (!IsHexDigit(c)) return false;
    }
    return true;
  }
  if (data.starts_with(L"hex:")) return IsHexList(data.substr(4), continues);
  if (data.starts_with(L"hex(")) {
    const size_t close = data.find(L"):");
    // The type between "hex(" and "):" must be one to eight hex digits, which places the ")"
    // between index 5 and index 12.
    if (close == std::wstring_view::npos || close < 5 || close > 12) return false;
    for (wchar_t c : data.substr(4, close - 4)) {
      if (!IsHexDigit(c)) return false;
    }
    return IsHexList(data.substr(close + 2), continues);
  }
  return false;
}

}  // namespace

std::wstring_view RegRootName(RegRoot root) { return kRootNames[static_cast<size_t>(root)]; }

bool IsSafeRegKeyPath(std::wstring_view keyPath) {
  for (wchar_t c : keyPath) {
    if (IsLineBreakOrNul(c) || c == L']' || c == L'"') return false;
  }
  return true;
}

bool IsSafeRegText(std::wstring_view text) {
  for (wchar_t c : text) {
    if (IsLineBreakOrNul(c)) return false;
  }
  return true;
}

std::wstring RegFileKeyPath(std::wstring_view keyPath) {
  std::wstring path;
  // "Software\X\" gives "\Software\X". An empty path or a lone "\" gives an empty text, so the
  // header names the root alone.
  if (!keyPath.starts_with(L'\\')) path += L'\\';
  path += keyPath;
  if (path.size() > 1 && path.back() == L'\\') path.pop_back();
  return path == L"\\" ? std::wstring() : path;
}

std::wstring EscapeRegValueText(std::wstring_view text) {
  // Backslashes are doubled before quotes get their backslash, so `a"b\` becomes `a\"b\\`. In the
  // other order, the backslash added for the quote would be doubled too.
  const std::wstring doubled = EscapeRegString(std::wstring(text));
  std::wstring escaped;
  escaped.reserve(doubled.size() + 2);
  for (wchar_t c : doubled) {
    if (c == L'"') escaped += L'\\';
    escaped += c;
  }
  return escaped;
}

RegBlock::RegBlock(RegRoot root, std::wstring_view keyPath) {
  // The header line is built even for an unsafe path; valid_ makes RegScript refuse the block.
  valid_ = IsSafeRegKeyPath(keyPath);
  std::wstring line = L"[";
  line += RegRootName(root);
  line += RegFileKeyPath(keyPath);
  line += L']';
  lines_.push_back(std::move(line));
}

bool RegBlock::AddNamed(std::wstring_view name, const std::wstring& rightSide) {
  if (!IsSafeRegText(name)) {
    valid_ = false;
    // A refused name adds no line and makes the whole block invalid.
    return false;
  }
  // An empty name writes "@", the default value.
  std::wstring line = name.empty() ? std::wstring(L"@") : L"\"" + EscapeRegValueText(name) + L"\"";
  line += rightSide;
  lines_.push_back(std::move(line));
  return true;
}

RegBlock& RegBlock::DeleteValue(std::wstring_view name) {
  AddNamed(name, L"=-");
  return *this;
}

RegBlock& RegBlock::SetString(std::wstring_view name, std::wstring_view data) {
  if (!IsSafeRegText(data)) {
    valid_ = false;
    return *this;
  }
  AddNamed(name, L"=\"" + EscapeRegValueText(data) + L"\"");
  return *this;
}

RegBlock& RegBlock::SetDword(std::wstring_view name, uint32_t value) {
  AddNamed(name, L"=dword:" + HexNumber(value, 8, true));
  return *this;
}

RegBlock& RegBlock::SetRaw(std::wstring_view name, uint32_t type, std::span<const uint8_t> data) {
  if (type == kRegSz) {
    // The registry editor re-terminates hex(1) data, so only a plain string
    // can be put back exactly; any other string bytes are refused.
    if (const std::optional<std::wstring> text = PlainStringData(data)) return SetString(name, *text);
    valid_ = false;
    return *this;
  }
  if (type == kRegDword && data.size() == 4) {
    // The bytes are read little-endian: {0x78, 0x56, 0x34, 0x12} gives "dword:12345678". A DWORD
    // of any other size falls through to the hex(4) form.
    return SetDword(name, static_cast<uint32_t>(data[0] | data[1] << 8 | data[2] << 16) |
                              static_cast<uint32_t>(data[3]) << 24);
  }
  const std::wstring form =
      type == kRegBinary ? std::wstring(L"=hex:") : L"=hex(" + HexNumber(type, 1, false) + L"):";
  AddNamed(name, form + HexByteList(data));
  return *this;
}

RegScript::RegScript(std::wstring_view header, RegLineCheck check) : header_(header), check_(check) {
  // A fresh or cleared script is the header followed by one blank line.
  Clear();
}

void RegScript::Clear() {
  lines_.clear();
  lines_.push_back(header_);
  lines_.emplace_back();
}

bool RegScript::Accepts(const RegBlock& block) const {
  if (!block.valid()) return false;
  // Without a check, every valid block is accepted.
  if (!check_) return true;
  for (const std::wstring& line : block.lines()) {
    if (!check_(line)) return false;
  }
  return true;
}

// All lines are checked before any is inserted, so a refused call leaves the script unchanged.
bool RegScript::AddLines(std::span<const std::wstring> lines) {
  if (check_) {
    for (const std::wstring& line : lines) {
      if (!check_(line)) return false;
    }
  }
  lines_.insert(lines_.end(), lines.begin(), lines.end());
  return true;
}

bool RegScript::Add(const RegBlock& block) {
  if (!Accepts(block)) return false;
  lines_.insert(lines_.end(), block.lines().begin(), block.lines().end());
  // Each block is followed by a blank line.
  lines_.emplace_back();
  return true;
}

// Every block is checked before any is added, so the call adds all of them or none.
bool RegScript::AddSeparated(std::span<const RegBlock> blocks) {
  for (const RegBlock& block : blocks) {
    if (!Accepts(block)) return false;
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    // Blank lines go only between blocks, with none after the last.
    if (i > 0) lines_.emplace_back();
    lines_.insert(lines_.end(), blocks[i].lines().begin(), blocks[i].lines().end());
  }
  return true;
}

bool RegScript::DeleteKey(RegRoot root, std::wstring_view keyPath) {
  const std::wstring path = RegFileKeyPath(keyPath);
  // An empty path would name the root itself, so the call refuses it.
  if (!IsSafeRegKeyPath(keyPath) || path.empty()) return false;
  std::wstring line = L"[-";
  line += RegRootName(root);
  line += path;
  line += L']';
  const std::wstring block[] = {line, std::wstring()};
  return AddLines(block);
}

bool RegScript::DeleteValue(RegRoot root, std::wstring_view keyPath, std::wstring_view name) {
  return Add(RegBlock(root, keyPath).DeleteValue(name));
}

bool RegScript::SetString(RegRoot root, std::wstring_view keyPath, std::wstring_view name,
                          std::wstring_view data) {
  return Add(RegBlock(root, keyPath).SetString(name, data));
}

bool RegScript::SetDword(RegRoot root, std::wstring_view keyPath, std::wstring_view name, uint32_t value) {
  return Add(RegBlock(root, keyPath).SetDword(name, value));
}

bool RegScript::AddExportLines(std::span<const std::wstring> lines) { return AddLines(lines); }

bool IsRegeditExportOf(std::span<const std::wstring> lines, RegRoot root, std::wstring_view keyPath) {
  if (!IsSafeRegKeyPath(keyPath)) return false;
  // The prefix has no closing bracket, so subkey headers such as "[root\key\sub]" pass too.
  std::wstring prefix = L"[";
  prefix += RegRootName(root);
  prefix += RegFileKeyPath(keyPath);
  bool continues = false;
  for (const std::wstring& line : lines) {
    if (!IsSafeRegText(line)) return false;
    if (continues) {
      // A continuation line is indented hex bytes.
      const size_t first = std::min(line.find_first_not_of(L' '), line.size());
      // A continuation line needs at least one leading space; a line of spaces only ends the
      // continuation.
      if (first == 0 || !IsHexList(std::wstring_view(line).substr(first), &continues)) return false;
      continue;
    }
    if (line.empty()) continue;
    if (line.starts_with(L'[')) {
      if (!StartsWithIgnoringCase(line, prefix) || !line.ends_with(L']')) return false;
      // A key header ends in "]" and cannot contain one, so the line is longer than the prefix.
      // The character after the prefix decides whether "\Foo" is being matched against "\FooBar".
      const wchar_t after = line[prefix.size()];
      if (after != L']' && after != L'\\') return false;
      continue;
    }
    if (!IsExportValueLine(line, &continues)) return false;
  }
  // Lines that end inside a hex continuation are refused.
  return !continues;
}

std::string EncodeUtf16LeLines(std::span<const std::wstring> lines) {
  size_t size = 2;
  // A capacity hint: the byte-order mark plus, for each line, its characters and CR LF at two
  // bytes each.
  for (const std::wstring& line : lines) size += (line.size() + 2) * 2;
  std::string bytes;
  bytes.reserve(size);
  bytes.append("\xFF\xFE", 2);
  for (const std::wstring& line : lines) {
    AppendUtf16LeBytes(bytes, Utf16FromWide(line));
    // CR LF in UTF-16LE, the line break a registry-editor file uses.
    bytes.append("\r\0\n\0", 4);
  }
  return bytes;
}

std::vector<std::wstring> DecodeTextLines(std::string_view bytes, AnsiDecoder decodeAnsi) {
  std::wstring text;
  // The byte-order mark picks the decoder: UTF-16LE, then UTF-16BE, then UTF-8. Bytes with no mark
  // go to decodeAnsi whole.
  if (bytes.starts_with("\xFF\xFE")) {
    text = WideFromUtf16(Utf16FromBytes(bytes.substr(2), false));
  } else if (bytes.starts_with("\xFE\xFF")) {
    text = WideFromUtf16(Utf16FromBytes(bytes.substr(2), true));
  } else if (bytes.starts_with("\xEF\xBB\xBF")) {
    text = WideFromUtf16(Utf16FromUtf8(bytes.substr(3)));
  } else {
    text = decodeAnsi(bytes);
  }
  const std::vector<std::wstring_view> lines = SplitLines(std::wstring_view(text));
  return std::vector<std::wstring>(lines.begin(), lines.end());
}

std::wstring UndoFileNameFor(int year, int month, int day, int number) {
  // The year keeps only its last two digits and each part is padded to two, so a number of 100
  // still shows three digits.
  return L"Undo " + TwoDigits(year % 100) + L"-" + TwoDigits(month) + L"-" + TwoDigits(day) + L"-" +
         TwoDigits(number) + L".reg";
}

}  // namespace tuvora
