// Byte-text helpers shared by the mail reader: ASCII case, trimming, integer
// reading in the reader's lenient style.
// Texts are byte strings; only the letters a..z and A..Z change case.
#pragma once

#include <string>
#include <string_view>

namespace tuvora::mail {

char UpperAscii(char c);
char LowerAscii(char c);
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Leading and trailing bytes up to and including space (controls too).
bool IsTrimmable(char c);
std::string_view Trim(std::string_view text);
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);
// Leading and trailing TAB and space only.
std::string_view TrimTabSpace(std::string_view text);
bool IsBlank(std::string_view text);

// Decimal integer, optional sign; the whole text must be the number (leading
// blanks allowed), else `fallback`. Values beyond 32 bits give `fallback`.
int IntegerOr(std::string_view text, int fallback);

}  // namespace tuvora::mail
