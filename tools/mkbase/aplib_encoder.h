// Our aPLib encoder for building signature bases (the stream is described in
// engine/bases/aplib.h): greedy matching over hash chains, and the safe block
// around it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/byte_view.h"

namespace zarnkit {

// The raw aPLib stream of data (empty for no data).
std::vector<uint8_t> PackAplib(tuvora::ByteView data);

// A safe block: the 24-byte "AP32" header, then PackAplib(data).
std::vector<uint8_t> MakeAplibBlock(tuvora::ByteView data);

}  // namespace zarnkit
