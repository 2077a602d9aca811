// Shared by the common library's fuzz targets: the input read as UTF-16LE
// text, optionally cut into pieces at U+FFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tuvora::fuzz {

inline std::wstring Utf16Text(const uint8_t* data, size_t size) {
  std::wstring text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
  return text;
}

inline std::vector<std::wstring> Pieces(const std::wstring& text, size_t count) {
  std::vector<std::wstring> pieces(count);
  size_t piece = 0;
  for (wchar_t c : text) {
    if (c == 0xFFFF && piece + 1 < count) {
      ++piece;
    } else {
      pieces[piece] += c;
    }
  }
  return pieces;
}

}  // namespace tuvora::fuzz

namespace tuvora::fuzz {

// The input taken piece by piece for targets that build a machine from it:
// a byte, a text of up to 255 characters (a length byte, then one Latin-1
// character per byte) or of UTF-16 units (a length byte, then two bytes
// each, little-endian), raw bytes. Past the end every read gives 0 or empty.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Bytes() {
    const size_t length = Byte();
    std::string bytes;
    for (size_t i = 0; i < length && !empty(); ++i) bytes += static_cast<char>(Byte());
    return bytes;
  }
  std::wstring Latin1() {
    std::wstring text;
    for (char c : Bytes()) text += static_cast<wchar_t>(static_cast<uint8_t>(c));
    return text;
  }
  std::u16string Units() {
    const size_t length = Byte();
    std::u16string units;
    for (size_t i = 0; i < length && at_ + 1 < size_; ++i) {
      units += static_cast<char16_t>(data_[at_] | data_[at_ + 1] << 8);
      at_ += 2;
    }
    return units;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace tuvora::fuzz
