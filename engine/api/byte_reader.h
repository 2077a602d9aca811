// The one bounds-checked accessor every platform-free parser of the engine reads through:
// a read outside the bytes answers "absent" instead of touching memory, and the range test
// is written so that it cannot overflow (size <= length && offset <= length - size).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace zarnkit {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  bool Has(std::uint64_t offset, std::uint64_t size) const {
    return size <= bytes_.size() && offset <= bytes_.size() - size;
  }
  // Little-endian unsigned value of 1 to 8 bytes.
  std::optional<std::uint64_t> Le(std::uint64_t offset, std::size_t size) const {
    if (size > 8 || !Has(offset, size)) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes_[static_cast<std::size_t>(offset) + i];
    return value;
  }
  bool Starts(std::uint64_t offset, std::string_view magic) const {
    return Has(offset, magic.size()) &&
           std::memcmp(bytes_.data() + static_cast<std::size_t>(offset), magic.data(), magic.size()) == 0;
  }
  // The first bytes as text (at most limit).
  std::string_view Text(std::size_t limit) const {
    return std::string_view(reinterpret_cast<const char*>(bytes_.data()), std::min(limit, bytes_.size()));
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace zarnkit
