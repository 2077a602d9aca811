/*
 * Decodes aPLib streams and the checked safe blocks that hold them. AplibReader keeps one cursor
 * for both tag bytes and data bytes, and takes a new tag byte only when the last eight bits are
 * used up, so the two kinds interleave in stream order. DepackAplib reads items through it and
 * writes through two lambdas that refuse output past the declared size and offsets before the
 * start. UnpackAplibBlock checks the header and the packed CRC, caps the size, depacks, then
 * checks the unpacked CRC.
 */
#include "engine/bases/aplib.h"

#include <cstring>

#include "engine/api/crc32.h"

namespace zarnkit {
namespace {

// Reads the interleaved tag bits and data bytes; any read past the end fails the stream.
class AplibReader {
 public:
  explicit AplibReader(tuvora::ByteView bytes) : bytes_(bytes) {}

  bool Byte(uint32_t& value) {
    const auto b = bytes_.U8(next_);
    if (!b) return false;
    ++next_;
    value = *b;
    return true;
  }
  bool Bit(uint32_t& bit) {
    if (bits_left_ == 0) {
      if (!Byte(tag_)) return false;
      bits_left_ = 8;
    }
    --bits_left_;
    // Bits leave the tag most significant first: tag 0xA0 gives 1, 0, 1, then zeros.
    bit = (tag_ >> bits_left_) & 1;
    return true;
  }
  // Gamma code: 1, then per step a data bit and a bit saying whether another follows.
  bool Gamma(uint32_t& value) {
    value = 1;
    uint32_t bit = 0, more = 0;
    do {
      // The smallest value is 2 (bits 0, 0), and bits 1, 1, 0, 0 give 3, then 6. The 2^30 cap
      // keeps the shift from overflowing.
      if (value >= (1u << 30) || !Bit(bit)) return false;
      value = value << 1 | bit;
      if (!Bit(more)) return false;
    } while (more);
    return true;
  }

 private:
  tuvora::ByteView bytes_;
  size_t next_ = 0;
  uint32_t tag_ = 0;
  int bits_left_ = 0;
};

constexpr uint32_t kLongOffsetA = 32000;
constexpr uint32_t kLongOffsetB = 1280;
constexpr uint32_t kNearOffset = 128;

}  // namespace

bool DepackAplib(tuvora::ByteView packed, uint32_t unpacked_size, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  // A zero size succeeds without reading the stream at all.
  if (unpacked_size == 0) return true;
  out.reserve(unpacked_size);
  AplibReader in(packed);
  auto fail = [&](const char* text) {
    error = text;
    return false;
  };
  auto copy = [&](uint32_t offset, uint32_t length) {
    if (offset == 0 || offset > out.size()) return fail("aPLib: match offset before the start of the data");
    if (length > unpacked_size - out.size()) return fail("aPLib: data longer than its unpacked size");
    const size_t from = out.size() - offset;
    // Copying byte by byte lets a match overlap its own output: after 'x', offset 1 with length 3
    // gives 'xxx'.
    for (uint32_t k = 0; k < length; ++k) out.push_back(out[from + k]);
    return true;
  };
  auto literal = [&](uint32_t byte) {
    if (out.size() >= unpacked_size) return fail("aPLib: data longer than its unpacked size");
    out.push_back(static_cast<uint8_t>(byte));
    return true;
  };
  constexpr const char* kTruncated = "aPLib: packed data ends early";

  uint32_t value = 0;
  if (!in.Byte(value)) return fail(kTruncated);
  if (!literal(value)) return false;
  bool after_match = false;
  uint32_t last_offset = 0;
  for (;;) {
    uint32_t bit = 0;
    if (!in.Bit(bit)) return fail(kTruncated);
    if (!bit) {
      if (!in.Byte(value)) return fail(kTruncated);
      if (!literal(value)) return false;
      after_match = false;
      continue;
    }
    if (!in.Bit(bit)) return fail(kTruncated);
    if (!bit) {
      uint32_t high = 0, length = 0;
      if (!in.Gamma(high)) return fail(kTruncated);
      // last_offset starts at 0, so copy refuses a repeat that comes before any match.
      if (!after_match && high == 2) {
        if (!in.Gamma(length)) return fail(kTruncated);
        if (!copy(last_offset, length)) return false;
      } else {
        // Gamma 3 gives high 0 after a literal but 1 after a match.
        high -= after_match ? 2 : 3;
        if (high > (unpacked_size >> 8)) return fail("aPLib: match offset before the start of the data");
        uint32_t low = 0;
        if (!in.Byte(low) || !in.Gamma(length)) return fail(kTruncated);
        const uint32_t offset = high << 8 | low;
        // Far offsets lengthen the coded length: offset 40000 adds 2, 2000 adds 1, and 100 adds 2.
        if (offset >= kLongOffsetA) ++length;
        if (offset >= kLongOffsetB) ++length;
        if (offset < kNearOffset) length += 2;
        if (!copy(offset, length)) return false;
        last_offset = offset;
      }
      after_match = true;
      continue;
    }
    if (!in.Bit(bit)) return fail(kTruncated);
    if (!bit) {
      if (!in.Byte(value)) return fail(kTruncated);
      // Byte 0x0B gives offset 5 and length 3; bytes 0 and 1 give offset 0, the end mark.
      const uint32_t offset = value >> 1;
      if (offset == 0) break;
      if (!copy(offset, 2 + (value & 1))) return false;
      last_offset = offset;
      after_match = true;
      continue;
    }
    uint32_t offset = 0;
    for (int i = 0; i < 4; ++i) {
      if (!in.Bit(bit)) return fail(kTruncated);
      offset = offset << 1 | bit;
    }
    if (offset == 0) {
      if (!literal(0)) return false;
    } else {
      if (!copy(offset, 1)) return false;
    }
    after_match = false;
  }
  // The end mark may come early, so an output that falls short is refused here.
  if (out.size() != unpacked_size) return fail("aPLib: unpacked length differs from the unpacked size");
  return true;
}

AplibBlock UnpackAplibBlock(tuvora::ByteView block, uint32_t max_unpacked) {
  AplibBlock result;
  const auto tag = block.Slice(0, 4);
  const auto header_size = block.Le32(4);
  const auto packed_size = block.Le32(8);
  const auto packed_crc = block.Le32(12);
  const auto unpacked_size = block.Le32(16);
  const auto unpacked_crc = block.Le32(20);
  // A field present at 20 means all 24 header bytes are there, so the later dereferences hold.
  if (!tag || !unpacked_crc) {
    result.error = "aPLib: block shorter than its header";
    return result;
  }
  if (std::memcmp(tag->data(), kAplibTag, 4) != 0 || *header_size < kAplibHeaderSize) {
    result.error = "aPLib: not a safe block";
    return result;
  }
  const auto packed = block.Slice(*header_size, *packed_size);
  if (!packed) {
    result.error = "aPLib: packed size beyond the end of the block";
    return result;
  }
  if (StandardCrc32(*packed) != *packed_crc) {
    result.error = "aPLib: packed data CRC mismatch";
    return result;
  }
  if (*unpacked_size > max_unpacked) {
    result.error = "aPLib: unpacked size too large";
    return result;
  }
  // DepackAplib fills result.error itself; data is cleared so that it is empty whenever error is
  // set.
  if (!DepackAplib(*packed, *unpacked_size, result.data, result.error)) {
    result.data.clear();
    return result;
  }
  if (StandardCrc32(tuvora::ByteView(result.data.data(), result.data.size())) != *unpacked_crc) {
    result.error = "aPLib: unpacked data CRC mismatch";
    result.data.clear();
  }
  return result;
}

}  // namespace zarnkit
