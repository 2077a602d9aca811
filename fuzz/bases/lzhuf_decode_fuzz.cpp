// The LZHUF decoder on any stream: the first two bytes give the unpacked size
// (kept small so that runs stay fast), the rest is the stream. Every stream
// decodes; the output must stop within one match of the size, and short of the
// size only when the stream ran out.
#include <cstdint>
#include <cstdlib>

#include "engine/bases/lzhuf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t unpacked = data[0] | data[1] << 8;
  const auto out = zarnkit::DecodeLzhuf(tuvora::ByteView(data + 2, size - 2), unpacked);
  if (out.bytes.size() >= unpacked + 60) abort();
  if (out.bytes.size() < unpacked && !out.input_exhausted) abort();
  return 0;
}
