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
