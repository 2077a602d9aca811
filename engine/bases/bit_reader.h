// Most-significant-first bit reader over a byte view; reads past the end give
// zero bits, never touch memory outside the view, and are remembered (Overran).
#pragma once

#include <cstdint>

#include "common/byte_view.h"

namespace zarnkit {

class MsbBitReader {
 public:
  explicit MsbBitReader(tuvora::ByteView bytes) : bytes_(bytes) {}

  unsigned Bit() {
    if (count_ == 0) Refill();
    --count_;
    return (buffer_ >> count_) & 1;
  }
  unsigned Bits(int n) {
    unsigned value = 0;
    while (n-- > 0) value = value << 1 | Bit();
    return value;
  }
  // True once a bit beyond the end of the bytes has been asked for.
  bool Overran() const { return overran_; }

 private:
  void Refill() {
    buffer_ = bytes_.U8(next_).value_or(0);
    if (next_ < bytes_.size())
      ++next_;
    else
      overran_ = true;
    count_ = 8;
  }

  tuvora::ByteView bytes_;
  size_t next_ = 0;
  uint32_t buffer_ = 0;
  int count_ = 0;
  bool overran_ = false;
};

}  // namespace zarnkit
