// Our LZHUF decoder (the scheme is described in lzhuf_model.h). The stream
// is read through a bounds-checked bit reader: input beyond its end reads as
// zero bits. Decoding stops once `unpackedSize` bytes have been produced; the
// match that crosses that size is written whole, so the output may run up to
// 59 bytes past it, which the caller reports as a size mismatch.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/filetypes/byte_view.h"

namespace zarnkit {

// The caller caps unpackedSize (limits::kMaxUnpackedBaseSize) before asking.
std::vector<uint8_t> DecodeLzhuf(ByteView stream, uint32_t unpackedSize);

}  // namespace zarnkit
