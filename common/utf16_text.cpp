/*
 * Converts text between UTF-16 code units, UTF-8, raw UTF-16 bytes and the platform's wide
 * strings. CodePointAt joins surrogate pairs when reading, and AppendUtf16 splits code points into
 * them when writing. The UTF-8 decoder and the wide conversions are built on those two, so pair
 * handling stays in one place.
 */
#include "common/utf16_text.h"

namespace tuvora {

Utf16CodePoint CodePointAt(std::u16string_view units, size_t at) {
  const char32_t unit = units[at];
  // A high half joins only when a low half follows inside the view. For example, D83D DE00 gives
  // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 over two units. A high half at the end, or before
  // anything else, comes back alone.
  if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < units.size()) {
    const char32_t low = units[at + 1];
    if (low >= 0xDC00 && low <= 0xDFFF) return {0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), 2};
  }
  return {unit, 1};
}

void AppendUtf16(std::u16string& units, char32_t codePoint) {
  if (codePoint > 0x10FFFF) {
    units += u'\uFFFD';
  } else if (codePoint > 0xFFFF) {
    // For example, 0x1F600 becomes 0xF600; its top ten bits, 0x3D, give D83D and its low ten bits,
    // 0x200, give DE00.
    codePoint -= 0x10000;
    units += static_cast<char16_t>(0xD800 + (codePoint >> 10));
    units += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
  } else {
    units += static_cast<char16_t>(codePoint);
  }
}

std::u16string Utf16FromBytes(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned a = static_cast<unsigned char>(bytes[i]);
    const unsigned b = static_cast<unsigned char>(bytes[i + 1]);
    units += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  return units;
}

void AppendUtf16LeBytes(std::string& bytes, std::u16string_view units) {
  for (char16_t unit : units) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
}

std::u16string Utf16FromUtf8(std::string_view bytes) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::u16string units;
  units.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    // The top bits of the lead byte give the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
    // 11110xxx is 4. A continuation byte, or 0xF8 and up, gives 0 and is replaced.
    const size_t length = lead < 0x80         ? 1
                          : (lead >> 5) == 6  ? 2
                          : (lead >> 4) == 14 ? 3
                          : (lead >> 3) == 30 ? 4
                                              : 0;
    if (length == 0 || i + length > bytes.size()) {
      AppendUtf16(units, kReplacement);
      // Only the lead byte is consumed, so the bytes after it are read again as leads; a cut E2 82
      // at the end gives two U+FFFD.
      ++i;
      continue;
    }
    // 0x7F >> length keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
    bool valid = true;
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if ((next >> 6) != 2) {
        valid = false;
        break;
      }
      codePoint = codePoint << 6 | (next & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // kSmallest rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so it is replaced
    // like any bad sequence and only one byte is consumed.
    if (!valid || codePoint < kSmallest[length] || codePoint > 0x10FFFF || IsSurrogate(codePoint)) {
      AppendUtf16(units, kReplacement);
      ++i;
      continue;
    }
    AppendUtf16(units, codePoint);
    i += length;
  }
  return units;
}

void AppendUtf8(std::string& bytes, char32_t c) {
  if (c < 0x80) {
    bytes += static_cast<char>(c);
  } else if (c < 0x800) {
    bytes += static_cast<char>(0xC0 | (c >> 6));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    bytes += static_cast<char>(0xE0 | (c >> 12));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (c >> 18));
    bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::wstring WideFromUtf16(std::u16string_view units) {
  if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
    return std::wstring(units.begin(), units.end());
  } else {
    std::wstring text;
    text.reserve(units.size());
    for (size_t at = 0; at < units.size();) {
      const Utf16CodePoint c = CodePointAt(units, at);
      text += static_cast<wchar_t>(c.value);
      at += c.units;
    }
    return text;
  }
}

std::u16string Utf16FromWide(std::wstring_view text) {
  if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
    return std::u16string(text.begin(), text.end());
  } else {
    std::u16string units;
    units.reserve(text.size());
    for (wchar_t c : text) AppendUtf16(units, static_cast<char32_t>(c));
    return units;
  }
}

}  // namespace tuvora
