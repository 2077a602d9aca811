#include "common/path_text.h"

namespace tuvora {

std::wstring EscapeRegString(const std::wstring& text) {
  std::wstring escaped;
  escaped.reserve(text.size() + text.size() / 8);
  for (wchar_t c : text) {
    if (c == L'\\') escaped += L'\\';
    escaped += c;
  }
  return escaped;
}

std::wstring TwoDigits(int number) {
  std::wstring digits = std::to_wstring(number);
  if (number >= 0 && number <= 9) digits.insert(digits.begin(), L'0');
  return digits;
}

}  // namespace tuvora
