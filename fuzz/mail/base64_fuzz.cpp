// Base64 stream decoding. Invariants: three bytes at most per four alphabet
// characters, and the result does not depend on where the input is cut into
// blocks (the stream decoder and one pass over the whole text agree).
#include <cstdint>
#include <optional>
#include <string>

#include "engine/mail/content_decoders.h"
#include "fuzz/mail/fuzz_check.h"

using namespace tuvora::mail;

namespace {
// Hands out at most `step` bytes per read.
class TrickleSource final : public tuvora::Source {
 public:
  TrickleSource(std::string_view bytes, std::size_t step) : inner_(bytes), step_(step) {}
  std::uint64_t Size() const override { return inner_.Size(); }
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override {
    return inner_.ReadAt(offset, out, size);
  }
  std::optional<std::size_t> ReadSome(std::uint64_t offset, std::uint8_t* out, std::size_t size) override {
    return inner_.ReadSome(offset, out, size < step_ ? size : step_);
  }

 private:
  tuvora::MemorySource inner_;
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
  tuvora::MemorySink sink;
  DecodeBase64Stream(trickle, sink);
  MAIL_FUZZ_CHECK(std::string(sink.bytes.begin(), sink.bytes.end()) == whole);
  return 0;
}
