// Most-significant-first bit writer into a growing byte buffer.
#pragma once

#include <cstdint>
#include <vector>

namespace zarnkit {

class MsbBitWriter {
 public:
  explicit MsbBitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Bit(unsigned bit) {
    buffer_ = static_cast<uint8_t>(buffer_ << 1 | (bit & 1));
    if (++count_ == 8) {
      out_.push_back(buffer_);
      buffer_ = 0;
      count_ = 0;
    }
  }
  // The low `n` bits of value, highest first.
  void Bits(unsigned value, int n) {
    while (n-- > 0) Bit(value >> n & 1);
  }
  // Pads the last byte with zero bits.
  void Flush() {
    while (count_ != 0) Bit(0);
  }

 private:
  std::vector<uint8_t>& out_;
  uint8_t buffer_ = 0;
  int count_ = 0;
};

}  // namespace zarnkit
