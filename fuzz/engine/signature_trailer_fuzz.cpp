// Signature trailer parsing over arbitrary files: no out-of-bounds read, and a parsed binary
// trailer always accounts for exactly the bytes of the file.
#include "engine/api/signature_trailer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  using namespace zarnkit::signing;
  if (const auto binary = ParseBinary(file)) {
    if (binary->signature.size() != kSignatureSize) abort();
    if (binary->message.size() + kSignatureSize != size) abort();
    if (SignedPayloadSize(file) + kTrailerSize != size) abort();
  } else if (SignedPayloadSize(file) != size) {
    abort();
  }
  if (const auto list = ParseList(file)) {
    if (list->signature.size() != kSignatureSize) abort();
  }
  return 0;
}
