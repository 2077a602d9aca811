// The fixed-size records a reader plug-in fills for the engine and gets back from it (the
// ZIP entry record, the ARJ header record, the mail-base header records): little-endian
// fields at fixed offsets inside bytes the caller owns. Fields are read back through the
// bounds-checked view; a field that would not fit the record is neither written nor read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/byte_view.h"

namespace zarnkit::reader {

class RecordFields {
 public:
  RecordFields(std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(bytes ? size : 0) {}

  tuvora::ByteView View() const { return tuvora::ByteView(bytes_, size_); }

  void Clear() {
    if (size_) std::memset(bytes_, 0, size_);
  }
  // A value of 1 to 8 bytes, least significant first.
  void Put(std::uint64_t at, std::uint64_t value, std::size_t width) {
    if (width == 0 || width > 8 || !View().Fits(at, width)) return;
    for (std::size_t i = 0; i < width; ++i) bytes_[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  void Put16(std::uint64_t at, std::uint16_t value) { Put(at, value, 2); }
  void Put32(std::uint64_t at, std::uint32_t value) { Put(at, value, 4); }
  // Zero-terminated text in a field of `capacity` bytes: cut to capacity - 1 bytes, the rest
  // of the field zero.
  void PutText(std::uint64_t at, std::size_t capacity, std::string_view text) {
    if (capacity == 0 || !View().Fits(at, capacity)) return;
    std::memset(bytes_ + at, 0, capacity);
    if (!text.empty()) std::memcpy(bytes_ + at, text.data(), text.size() < capacity ? text.size() : capacity - 1);
  }

 private:
  std::uint8_t* bytes_;
  std::size_t size_;
};

}  // namespace zarnkit::reader
