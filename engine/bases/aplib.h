// aPLib safe blocks, all numbers unsigned 32-bit little-endian:
//
//   off size field
//     0    4 tag "AP32"
//     4    4 header size, at least 24: the packed data starts here
//     8    4 packed size
//    12    4 standard CRC-32 of the packed data
//    16    4 unpacked size
//    20    4 standard CRC-32 of the unpacked data
//
// The packed data is the aPLib bit stream: a first literal byte, then items
// chosen by tag bits (taken from tag bytes interleaved with the data, most
// significant bit first):
//   0            literal byte
//   10 ...       match: gamma-coded high offset byte, a low byte and a
//                gamma-coded length (or, right after a literal, gamma 2 and a
//                length: the last offset again)
//   110 b        short match: offset b >> 1 (1..127), length 2 + (b & 1);
//                offset 0 ends the stream
//   111 nnnn     one byte copied from nnnn back, or a zero byte for 0
// Our decoder checks every read, offset and length against the bounds and
// the declared unpacked size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_view.h"

namespace zarnkit {

inline constexpr uint32_t kAplibHeaderSize = 24;
inline constexpr char kAplibTag[4] = {'A', 'P', '3', '2'};

struct AplibBlock {
  std::vector<uint8_t> data;
  std::string error;  // empty when the block was accepted
};

// Checks and unpacks one safe block; a declared unpacked size above `max_unpacked` is refused.
AplibBlock UnpackAplibBlock(tuvora::ByteView block, uint32_t max_unpacked);

// Unpacks a raw aPLib stream that must give exactly `unpacked_size` bytes.
bool DepackAplib(tuvora::ByteView packed, uint32_t unpacked_size, std::vector<uint8_t>& out, std::string& error);

}  // namespace zarnkit
