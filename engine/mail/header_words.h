// RFC 2047 encoded words in header values: "=?charset?Q?text?=" and
// "=?charset?B?base64?=". Each word's bytes replace the word; the charset of
// the last word decoded is returned beside the text. ISO-2022-JP words are
// turned into Shift_JIS. Text that a decoded word yields is searched again, so
// a word inside a word is decoded as well; blanks between words stay.
#pragma once

#include <string>
#include <string_view>

#include "engine/mail/byte_io.h"

namespace tuvora::mail {

struct DecodedWords {
  std::string text;     // bytes, in the charset named below (or as they came)
  std::string charset;  // of the last encoded word; empty when there was none
  // A Q word held '=' and two characters that are no hexadecimal pair; they
  // are kept in the text as they stand.
  bool malformed = false;
};

DecodedWords DecodeHeaderWords(std::string_view text);

// ISO-2022-JP (ESC $ B .. ESC ( B) to Shift_JIS bytes.
std::string JisToShiftJis(std::string_view bytes);

// Decoded header text in its charset -> UTF-8 through `code_pages`; text with
// no charset, or one the service does not know, is taken as ISO-8859-1.
std::string HeaderTextToUtf8(const DecodedWords& decoded, CodePageService& code_pages);

// A raw header value for display: each encoded word converted from its own
// charset (a "*language" suffix ignored), blanks between adjacent encoded
// words dropped, decoded text not searched again; text outside the words
// kept when it is UTF-8, else read as ISO-8859-1.
std::string DecodeHeaderToUtf8(std::string_view text, CodePageService& code_pages);

}  // namespace tuvora::mail
