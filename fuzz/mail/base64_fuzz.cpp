// Base64 stream decoding. Invariants: three bytes at most per four alphabet
// characters, and the result does not depend on where the input is cut into
// blocks (the stream decoder and one pass over the whole text agree).
#include <cstdint>
#include <string>

#include "engine/mail/content_decoders.h"
#include "fuzz/mail/fuzz_check.h"

using namespace tuvora::mail;

namespace {
// Hands out at most `step` bytes per read.
class TrickleSource final : public ByteSource {
 public:
  TrickleSource(std::string_view bytes, std::size_t step) : inner_(bytes), step_(step) {}
  std::size_t Read(char* out, std::size_t count) override { return inner_.Read(out, count < step_ ? count : step_); }
  void Seek(std::int64_t position) override { inner_.Seek(position); }
  std::int64_t Position() const override { return inner_.Position(); }
  std::int64_t Size() const override { return inner_.Size(); }

 private:
  MemorySource inner_;
  std::size_t step_;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string whole = DecodeBase64Text(text);
  std::size_t alphabet = 0;
  for (char c : text) {
    alphabet += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
  }
  MAIL_FUZZ_CHECK(whole.size() <= alphabet * 3 / 4);
  TrickleSource trickle(text, 1 + data[0] % 17);
  MemorySink sink;
  DecodeBase64Stream(trickle, sink);
  MAIL_FUZZ_CHECK(sink.Bytes() == whole);
  return 0;
}
