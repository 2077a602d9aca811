// Text between UTF-16 and the system's code pages (ANSI, OEM, UTF-8, a mail charset's): the
// one conversion of the programs, the engine and its plug-ins. Header only, so the plug-ins
// take it without linking the common library.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace tuvora::win32 {

// Text of a code page as UTF-16. flags are MultiByteToWideChar's: with MB_ERR_INVALID_CHARS
// bytes the code page does not define give nullopt; without, they become its stand-in.
inline std::optional<std::wstring> TryWiden(std::string_view text, UINT code_page, DWORD flags) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(code_page, flags, text.data(), size, out.data(), length) != length) return std::nullopt;
  return out;
}

// The same with the code page's stand-ins; empty when the system refuses the text.
inline std::wstring Widen(std::string_view text, UINT code_page) {
  return TryWiden(text, code_page, 0).value_or(std::wstring());
}

// UTF-16 in a code page; characters it lacks become a best fit or its default character.
inline std::string Narrow(std::wstring_view text, UINT code_page) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(code_page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

// UTF-16 in a code page only when every character keeps its own form there (no best fit, no
// default character) and the bytes read back as the same text; nullopt otherwise.
inline std::optional<std::string> NarrowExact(std::wstring_view text, UINT code_page) {
  if (text.empty()) return std::string();
  // UTF-8 takes neither the flag nor the default-character question (the system refuses both).
  const bool utf8 = code_page == CP_UTF8 || (code_page == CP_ACP && GetACP() == CP_UTF8);
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL used_default = FALSE;
  BOOL* used_default_out = utf8 ? nullptr : &used_default;
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(code_page, flags, text.data(), size, nullptr, 0, nullptr, used_default_out);
  if (length <= 0 || used_default) return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(code_page, flags, text.data(), size, out.data(), length, nullptr, used_default_out);
  if (used_default || Widen(out, code_page) != text) return std::nullopt;
  return out;
}

// The two code pages most texts cross: the system's ANSI code page (the engine's interfaces,
// .reg and list files) and UTF-8 (the window texts, the mail reader's paths).
inline std::wstring AnsiToWide(std::string_view text) { return Widen(text, CP_ACP); }
inline std::string WideToAnsi(std::wstring_view text) { return Narrow(text, CP_ACP); }
inline std::wstring Utf8ToWide(std::string_view text) { return Widen(text, CP_UTF8); }
inline std::string WideToUtf8(std::wstring_view text) { return Narrow(text, CP_UTF8); }

}  // namespace tuvora::win32
