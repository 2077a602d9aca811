// Code-page conversion. Invariants: the length never changes and bytes below
// 128 pass through, for every pair of the four Cyrillic pages.
#include <cstdint>
#include <string>

#include "engine/mail/code_pages.h"
#include "fuzz/mail/fuzz_check.h"

using namespace tuvora::mail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  static const char* kPages[] = {"KOI8-R", "DOS866", "WIN-1251", "ISO-8859-5", "windows-1251"};
  for (const char* from : kPages) {
    for (const char* to : kPages) {
      const std::string out = ConvertCharset(text, from, to);
      MAIL_FUZZ_CHECK(out.size() == text.size());
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) < 128) MAIL_FUZZ_CHECK(out[i] == text[i]);
      }
    }
  }
  BuiltinCodePages pages;
  std::string utf8;
  for (const char* name : kPages) MAIL_FUZZ_CHECK(pages.ToUtf8(name, text, utf8));
  return 0;
}
