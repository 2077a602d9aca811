// UU and XX lines. Invariant: a line gives at most the byte count its length
// character can announce (63 for a character of the alphabet, 255 outside it).
#include <cstdint>
#include <string>

#include "engine/mail/content_decoders.h"
#include "fuzz/mail/fuzz_check.h"

using namespace tuvora::mail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  tuvora::MemorySink uu, xx;
  DecodeUULine(line, uu);
  DecodeXXLine(line, xx);
  MAIL_FUZZ_CHECK(uu.bytes.size() <= 255 && xx.bytes.size() <= 255);
  return 0;
}
