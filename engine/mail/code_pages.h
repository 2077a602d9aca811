// Cyrillic code pages: byte conversion between KOI8-R, DOS866 (IBM 866),
// WIN-1251 and ISO-8859-5 for the bytes 128..255 (lower bytes never change),
// through DOS866 as the hub, and a built-in charset -> UTF-8 converter for the
// charsets mail in this product meets most: the four Cyrillic pages, US-ASCII,
// ISO-8859-1 and UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "engine/mail/byte_io.h"

namespace tuvora::mail {

// `from` is trimmed, stripped of quotes and upper-cased; `to` upper-cased;
// WINDOWS-1251 stands for WIN-1251. Unknown pairs give the text unchanged.
std::string ConvertCharset(std::string_view text, std::string_view from, std::string_view to);

std::string Latin1ToUtf8(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

class BuiltinCodePages final : public CodePageService {
 public:
  bool ToUtf8(std::string_view charset, std::string_view bytes, std::string& utf8) override;
};

// The charset name of a Content-Type parameter or encoded word, cleaned of
// quotes, blanks and case: "\"KOI8-r\"" -> "KOI8-R".
std::string NormalCharsetName(std::string_view charset);

}  // namespace tuvora::mail
