// ANSI (the system code page, as the engine's interfaces carry texts) <-> UTF-16 for Win32 calls.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zarnkit {

// The first call returns the needed count of UTF-16 units and the second fills the buffer. Empty
// input returns early, since a zero-length call would return 0.
inline std::wstring AnsiToWide(std::string_view text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

// The same two-call pattern. Characters the system code page lacks are replaced by its default
// character, which is why LoadVerified compares a round trip.
inline std::string WideToAnsi(std::wstring_view text) {
  if (text.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
  return out;
}

}  // namespace zarnkit
