// What both decompressor targets share: the first two bytes give the declared size (kept
// small so runs stay fast), the third chooses a second, solid member from the same bytes;
// the rest is the packed stream. Every stream ends with a result, and a member never gets
// more bytes than its size.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plugins/reader_io/reader_io.h"
#include "plugins/unrar/lz_core.h"
#include "plugins/unrar/unpack.h"

namespace zarnkit::rar::fuzz {

class BytesSource : public PackedSource {
 public:
  BytesSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t Pull(std::uint8_t* dst, std::size_t size) override {
    const std::size_t n = size < size_ - pos_ ? size : size_ - pos_;
    if (n) std::memcpy(dst, data_ + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

template <typename Decoder>
void DecodeStream(const std::uint8_t* data, std::size_t size, FilterProc filters, bool chain) {
  if (size < 3) return;
  const std::uint64_t declared = data[0] | data[1] << 8;
  const bool second_member = data[2] & 1;
  data += 3;
  size -= 3;
  Window window;
  if (!window.Allocate(1 << 18)) return;
  // Kept from run to run too: a first member resets every state a decoder has, and a PPMd
  // model's memory of tens of MiB cost most of each run to take and give back.
  static Decoder decoder;
  for (int member = 0; member < (second_member ? 2 : 1); ++member) {
    BytesSource source(data, size);
    // Kept from run to run: a fresh reader zero-fills its 256 KiB buffer, which took most of
    // each run's time. Reset refills it and pads the new data with zeros, so no run sees
    // another's bytes.
    static BitInput in;
    in.Reset(&source);
    reader::NullSink sink;
    window.BeginMember(&sink, declared, true, filters, chain);
    decoder.Decode(in, window, member > 0);
    window.Finish();
    if (sink.written > declared) std::abort();
  }
}

}  // namespace zarnkit::rar::fuzz
