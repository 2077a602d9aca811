// Decodes encoded words. Invariants: the decoded text is never longer than
// the input and holds no NUL; text without "=?" comes back unchanged; the
// display form is always valid UTF-8.
#include <cstdint>
#include <string>

#include "engine/mail/code_pages.h"
#include "engine/mail/header_words.h"
#include "fuzz/mail/fuzz_check.h"

using namespace tuvora::mail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const DecodedWords decoded = DecodeHeaderWords(text);
  MAIL_FUZZ_CHECK(decoded.text.size() <= text.size());
  MAIL_FUZZ_CHECK(decoded.text.find('\0') == std::string::npos);
  if (text.find("=?") == std::string::npos && text.find('\0') == std::string::npos) {
    MAIL_FUZZ_CHECK(decoded.text == text && decoded.charset.empty());
  }
  BuiltinCodePages pages;
  (void)HeaderTextToUtf8(decoded, pages);
  MAIL_FUZZ_CHECK(IsValidUtf8(DecodeHeaderToUtf8(text, pages)));
  const std::string shiftJis = JisToShiftJis(text);
  MAIL_FUZZ_CHECK(shiftJis.size() <= text.size());
  return 0;
}
