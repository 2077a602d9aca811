// A read-only view of bytes whose every read is bounds-checked: the one accessor the
// platform-free parsers read through (the engine's records, bases, lists and signed
// trailers, the kernel's type detection, the skin bitmap decoder, the process list's
// shared table). A read outside the bytes answers nothing instead of touching memory,
// and the range test is written so that no offset can make it overflow:
// size <= length && offset <= length - size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace tuvora {

class ByteView {
 public:
  constexpr ByteView() = default;
  constexpr ByteView(const std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
  constexpr explicit ByteView(std::span<const std::uint8_t> bytes) : ByteView(bytes.data(), bytes.size()) {}

  constexpr const std::uint8_t* data() const { return data_; }
  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }

  // Whether [offset, offset + size) lies inside the bytes.
  constexpr bool Fits(std::uint64_t offset, std::uint64_t size) const {
    return size <= size_ && offset <= size_ - size;
  }

  // The sub-view [offset, offset + size), or nothing when it does not fit.
  constexpr std::optional<ByteView> Slice(std::uint64_t offset, std::uint64_t size) const {
    if (!Fits(offset, size)) return std::nullopt;
    return ByteView(data_ + offset, static_cast<std::size_t>(size));
  }
  // Everything from offset on (empty past the end).
  constexpr ByteView Rest(std::uint64_t offset) const {
    return Fits(offset, 0) ? ByteView(data_ + offset, size_ - static_cast<std::size_t>(offset)) : ByteView();
  }
  // The first bytes, at most limit of them.
  constexpr ByteView Head(std::uint64_t limit) const {
    return ByteView(data_, limit < size_ ? static_cast<std::size_t>(limit) : size_);
  }

  // Little-endian unsigned value of 1 to 8 bytes at offset.
  constexpr std::optional<std::uint64_t> Le(std::uint64_t offset, std::size_t width) const {
    if (width == 0 || width > 8 || !Fits(offset, width)) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) value = (value << 8) | data_[static_cast<std::size_t>(offset) + i];
    return value;
  }
  constexpr std::optional<std::uint8_t> U8(std::uint64_t offset) const { return Narrow<std::uint8_t>(Le(offset, 1)); }
  constexpr std::optional<std::uint16_t> Le16(std::uint64_t offset) const { return Narrow<std::uint16_t>(Le(offset, 2)); }
  constexpr std::optional<std::uint32_t> Le32(std::uint64_t offset) const { return Narrow<std::uint32_t>(Le(offset, 4)); }

  // Whether the bytes at offset are magic.
  bool Starts(std::uint64_t offset, std::string_view magic) const {
    return Fits(offset, magic.size()) &&
           (magic.empty() || std::memcmp(data_ + offset, magic.data(), magic.size()) == 0);
  }

  std::string_view AsText() const { return {reinterpret_cast<const char*>(data_), size_}; }

 private:
  template <typename T>
  static constexpr std::optional<T> Narrow(std::optional<std::uint64_t> value) {
    if (!value) return std::nullopt;
    return static_cast<T>(*value);
  }

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tuvora
