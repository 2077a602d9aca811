// UTF-16, the form Windows holds text in, worked on as char16_t code units so
// that the same code runs on Windows and in the native build (where wchar_t
// holds a whole code point): surrogate pairs, lone halves, UTF-8 and the
// UTF-16LE bytes of files. The platform's wide text converts at the edge,
// WideFromUtf16 and Utf16FromWide, and nowhere else. Platform-free: no
// windows.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tuvora {

// One code point of UTF-16 text: a surrogate pair joined (two units), a lone
// half as it stands (one unit, value 0xD800 to 0xDFFF).
struct Utf16CodePoint {
  char32_t value;
  size_t units;
};
// The code point that starts at units[at] (at < units.size()).
Utf16CodePoint CodePointAt(std::u16string_view units, size_t at);
inline bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Adds a code point: a surrogate pair above U+FFFF, U+FFFD past U+10FFFF, any
// other value (a lone half too) as one unit.
void AppendUtf16(std::u16string& units, char32_t codePoint);

// UTF-16 units from their bytes, two each (an odd last byte is dropped).
std::u16string Utf16FromBytes(std::string_view bytes, bool bigEndian);
// Each unit as two bytes, low byte first.
void AppendUtf16LeBytes(std::string& bytes, std::u16string_view units);

// UTF-8 bytes as UTF-16: a byte that starts no well-formed sequence (a
// stray continuation, a cut sequence, an overlong form, a surrogate, past
// U+10FFFF) becomes U+FFFD and the reading goes on after it.
std::u16string Utf16FromUtf8(std::string_view bytes);
// The UTF-8 bytes of a code point (a value past U+10FFFF or a surrogate is
// the caller's to replace first).
void AppendUtf8(std::string& bytes, char32_t codePoint);

// The platform's wide text and UTF-16. On Windows both are unit for unit. In
// the native build WideFromUtf16 joins each pair into one character and keeps
// a lone half as it stands, and Utf16FromWide gives a character past U+FFFF
// as its pair and one past U+10FFFF as U+FFFD; so Utf16FromWide(WideFromUtf16(u))
// is u on both.
std::wstring WideFromUtf16(std::u16string_view units);
std::u16string Utf16FromWide(std::wstring_view text);

}  // namespace tuvora
