/*
 * Builds the language file's path once and answers each text with one profile read, which gives
 * back the English default when the section or key is missing.
 */
#include "app/win/ini_texts.h"

#include <windows.h>

#include <vector>

namespace tuvora::app {
namespace {

// The longest text a language file holds is a few hundred characters.
constexpr DWORD kTextBufferChars = 4096;

}  // namespace

IniTexts::IniTexts(const std::wstring& folder, std::wstring_view fileName)
    : path_(folder + L"\\" + std::wstring(fileName)) {}

std::wstring IniTexts::Text(std::wstring_view section, std::wstring_view key,
                            std::wstring_view englishDefault) const {
  const std::wstring s(section), k(key), d(englishDefault);
  std::vector<wchar_t> buffer(kTextBufferChars, L'\0');
  // n counts the characters copied, without the closing NUL; a text longer than the buffer comes
  // back cut to 4095 characters.
  const DWORD n = GetPrivateProfileStringW(s.c_str(), k.c_str(), d.c_str(), buffer.data(),
                                           static_cast<DWORD>(buffer.size()), path_.c_str());
  return std::wstring(buffer.data(), n);
}

}  // namespace tuvora::app
