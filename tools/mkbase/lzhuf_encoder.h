// Our LZHUF encoder for building signature bases (the scheme is described in
// engine/bases/lzhuf_model.h): greedy LZSS matching over hash chains, then the
// adaptive Huffman and fixed position codes. The stream carries no size; the
// base writer puts the unpacked size in front of it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/byte_view.h"

namespace zarnkit {

std::vector<uint8_t> EncodeLzhuf(tuvora::ByteView data);

}  // namespace zarnkit
