/*
 * Packs bytes into an aPLib stream by greedy parsing, then wraps the stream in a header of sizes
 * and CRC-32s. PackAplib walks the input once. At each position it asks MatchFinder for the
 * longest earlier match and weighs it against a repeat of the last offset. It then emits a repeat,
 * a long match, a short match or a literal through AplibWriter, which mixes tag bits and whole
 * bytes in one output vector. Every consumed position is inserted into the finder before the walk
 * moves on.
 */
#include "tools/mkbase/aplib_encoder.h"

#include <algorithm>

#include "engine/api/crc32.h"
#include "engine/bases/aplib.h"
#include "tools/mkbase/match_finder.h"

namespace zarnkit {
namespace {

// Tag bits go into tag bytes reserved in the output when the first of their bits is written.
class AplibWriter {
 public:
  explicit AplibWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Byte(uint8_t b) { out_.push_back(b); }
  // When the current tag byte is full, a new one is reserved at the end of the output, so later
  // whole bytes land after it. Bits fill each tag byte from bit 7 down.
  void Bit(unsigned bit) {
    if (bitsLeft_ == 0) {
      tagAt_ = out_.size();
      out_.push_back(0);
      bitsLeft_ = 8;
    }
    --bitsLeft_;
    if (bit) out_[tagAt_] |= static_cast<uint8_t>(1u << bitsLeft_);
  }
  void Bits(unsigned value, int n) {
    while (n-- > 0) Bit(value >> n & 1);
  }
  // value >= 2: the bits below its top one, each followed by "another follows".
  void Gamma(uint32_t value) {
    int top = 31;
    while (!(value >> top & 1)) --top;
    for (int i = top - 1; i >= 0; --i) {
      Bit(value >> i & 1);
      Bit(i > 0);
    }
  }

 private:
  std::vector<uint8_t>& out_;
  size_t tagAt_ = 0;
  int bitsLeft_ = 0;
};

constexpr size_t kMaxDistance = 1u << 20;
constexpr int kChain = 64;
constexpr size_t kMaxLength = 1u << 16;

// Lengths the long form can carry at an offset (the decoder adds these back).
uint32_t LengthBonus(size_t offset) {
  return (offset >= 32000) + (offset >= 1280) + (offset < 128 ? 2 : 0);
}

}  // namespace

std::vector<uint8_t> PackAplib(tuvora::ByteView data) {
  std::vector<uint8_t> out;
  if (data.empty()) return out;
  const std::vector<uint8_t> in(data.data(), data.data() + data.size());
  AplibWriter w(out);
  MatchFinder finder(in, kMaxDistance, kChain);

  // The stream starts with the first byte written plain, with no tag bit.
  w.Byte(in[0]);
  finder.Insert(0);
  bool afterMatch = false;
  size_t lastOffset = 0;
  for (size_t at = 1; at < in.size();) {
    const size_t room = std::min(kMaxLength, in.size() - at);
    size_t repeat = 0;
    // A repeat of the last offset is tried only right after a literal, and only when that offset
    // reaches back inside the input.
    if (!afterMatch && lastOffset != 0 && lastOffset <= at)
      while (repeat < room && in[at + repeat - lastOffset] == in[at + repeat]) ++repeat;
    const MatchFinder::Match match = finder.Longest(at, room);
    size_t step = 1;
    // The repeat wins when it is at most one byte shorter than the best match, because it writes
    // no offset, only gamma 2 and then its length.
    if (repeat >= 2 && repeat + 1 >= match.length) {
      w.Bits(0b10, 2);
      w.Gamma(2);
      w.Gamma(static_cast<uint32_t>(repeat));
      step = repeat;
      afterMatch = true;
    } else if (match.length >= 2 + LengthBonus(match.distance)) {
      const size_t offset = match.distance;
      w.Bits(0b10, 2);
      // The high part of the offset gets 3 added after a literal and 2 after a match. After a
      // literal, gamma 2 is the repeat code.
      w.Gamma(static_cast<uint32_t>((offset >> 8) + (afterMatch ? 2 : 3)));
      w.Byte(static_cast<uint8_t>(offset));
      w.Gamma(static_cast<uint32_t>(match.length - LengthBonus(offset)));
      step = match.length;
      lastOffset = offset;
      afterMatch = true;
    } else if (match.length >= 2 && match.distance < 128) {
      // The short form fits in one byte: the offset (1 to 127) shifted left, with length minus 2
      // in bit 0. So the length is capped at 3.
      const size_t length = std::min<size_t>(match.length, 3);
      w.Bits(0b110, 3);
      w.Byte(static_cast<uint8_t>(match.distance << 1 | (length - 2)));
      step = length;
      lastOffset = match.distance;
      afterMatch = true;
    } else {
      // A byte that also appears up to 15 bytes back, or a zero byte, costs 7 bits: 111 plus a
      // 4-bit distance. Distance 0 stands for a zero byte.
      size_t near = 0;
      for (size_t back = 1; back <= 15 && back <= at && in[at] != 0; ++back)
        if (in[at - back] == in[at]) {
          near = back;
          break;
        }
      if (in[at] == 0 || near != 0) {
        w.Bits(0b111, 3);
        w.Bits(static_cast<unsigned>(near), 4);
      } else {
        w.Bit(0);
        w.Byte(in[at]);
      }
      afterMatch = false;
    }
    // Every covered position goes into the finder so that later searches can match against it.
    for (size_t k = 0; k < step; ++k) finder.Insert(at + k);
    at += step;
  }
  // A short-match code with byte 0 marks the end of the stream.
  w.Bits(0b110, 3);
  w.Byte(0);
  return out;
}

std::vector<uint8_t> MakeAplibBlock(tuvora::ByteView data) {
  const std::vector<uint8_t> packed = PackAplib(data);
  std::vector<uint8_t> block(kAplibHeaderSize);
  // The header fields are written little-endian at offsets 4 to 20: header size, packed size,
  // packed CRC-32, unpacked size, unpacked CRC-32.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) block[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::copy(kAplibTag, kAplibTag + 4, block.begin());
  put32(4, kAplibHeaderSize);
  put32(8, static_cast<uint32_t>(packed.size()));
  put32(12, StandardCrc32(tuvora::ByteView(packed.data(), packed.size())));
  put32(16, static_cast<uint32_t>(data.size()));
  put32(20, StandardCrc32(data));
  block.insert(block.end(), packed.begin(), packed.end());
  return block;
}

}  // namespace zarnkit
