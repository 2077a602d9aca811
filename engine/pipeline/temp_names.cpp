#include "engine/pipeline/temp_names.h"

#include <algorithm>
#include <array>
#include <cctype>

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
  // Device names, also with an extension ("CON.txt").
  std::string stem(name.substr(0, name.find('.')));
  std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$"};
  if (std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end()) return false;
  if (stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' && stem[3] <= '9')
    return false;
  return true;
}

}  // namespace zarnkit
