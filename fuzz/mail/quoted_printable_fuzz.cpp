// Quoted-printable lines. Invariant: decoding never makes a line longer.
#include <cstdint>
#include <string>

#include "engine/mail/content_decoders.h"
#include "fuzz/mail/fuzz_check.h"

using namespace tuvora::mail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tuvora::MemorySink sink;
  DecodeQuotedPrintable(text, sink);
  MAIL_FUZZ_CHECK(sink.bytes.size() <= text.size());
  return 0;
}
