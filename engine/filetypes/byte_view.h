// A read-only view of bytes for the signature engine's parsers (records,
// pages, bases, lists), which also cut sub-views from it. Its range test is
// the engine's one bounds check (ByteReader::Has, which cannot overflow).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/api/byte_reader.h"

namespace zarnkit {

class ByteView {
 public:
  constexpr ByteView() = default;
  constexpr ByteView(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

  constexpr const uint8_t* data() const { return data_; }
  constexpr size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }

  bool Fits(size_t offset, size_t size) const { return ByteReader({data_, size_}).Has(offset, size); }

  // The sub-view [offset, offset + size), or nothing when it does not fit.
  std::optional<ByteView> Slice(size_t offset, size_t size) const {
    if (!Fits(offset, size)) return std::nullopt;
    return ByteView(data_ + offset, size);
  }
  // Everything from offset on (empty past the end).
  ByteView Rest(size_t offset) const { return offset <= size_ ? ByteView(data_ + offset, size_ - offset) : ByteView(); }

  std::optional<uint8_t> U8(size_t offset) const {
    if (!Fits(offset, 1)) return std::nullopt;
    return data_[offset];
  }
  std::optional<uint16_t> Le16(size_t offset) const {
    if (!Fits(offset, 2)) return std::nullopt;
    return static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8);
  }
  std::optional<uint32_t> Le32(size_t offset) const {
    if (!Fits(offset, 4)) return std::nullopt;
    return static_cast<uint32_t>(data_[offset]) | static_cast<uint32_t>(data_[offset + 1]) << 8 |
           static_cast<uint32_t>(data_[offset + 2]) << 16 | static_cast<uint32_t>(data_[offset + 3]) << 24;
  }

  std::string_view AsText() const { return {reinterpret_cast<const char*>(data_), size_}; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace zarnkit
