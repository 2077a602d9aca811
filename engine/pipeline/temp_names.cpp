#include "engine/pipeline/temp_names.h"

#include <string>

#include "common/path_text.h"
#include "engine/api/limits.h"

namespace zarnkit {

std::string_view ItemNamePart(std::string_view name) {
  const size_t cut = name.find_last_of("\\/:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool IsPlainItemName(std::string_view name) {
  if (name.empty() || name.size() > limits::kMaxTempItemName || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 32 || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) return false;
  if (name.back() == '.' || name.back() == ' ') return false;
  // Device names, also with an extension ("CON.txt"), as the path rules know them. The bytes
  // are taken as Latin-1: the ASCII names and the superscript digits of COM and LPT keep
  // their values (a byte another code page reads otherwise only costs a system temp name).
  std::wstring wide;
  for (unsigned char c : name) wide.push_back(static_cast<wchar_t>(c));
  const std::wstring stem = wide.substr(0, wide.find(L'.'));
  if (tuvora::IsDosDeviceName(wide) || tuvora::UpperAsciiLetters(stem) == L"CLOCK$") return false;
  return true;
}

}  // namespace zarnkit
