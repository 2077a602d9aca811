// Our LZHUF decoder (the scheme is described in lzhuf_model.h). The stream
// is read through a bounds-checked bit reader. Decoding stops once
// `unpacked_size` bytes have been produced; the match that crosses that size is
// written whole, so the output may run up to 59 bytes past it, which the
// caller reports as a size mismatch. It also stops as soon as a symbol needs
// bits beyond the end of the stream: such a stream is cut short, and what it
// declares is not produced. The output grows as it is produced, so a short
// stream that declares a large size never costs that size in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "common/byte_view.h"

namespace zarnkit {

struct LzhufOutput {
  std::vector<uint8_t> bytes;
  bool input_exhausted = false;  // the stream ended before `unpacked_size` bytes were produced
};

// The caller caps unpacked_size (limits::kMaxUnpackedBaseSize) before asking.
LzhufOutput DecodeLzhuf(tuvora::ByteView stream, uint32_t unpacked_size);

}  // namespace zarnkit
