// The temporary file names a container member's own name (ANSI bytes from the
// archive) may give: the part after the last separator holds none, and a part
// taken as it stands names a plain file right in the temporary folder: not a
// dot name, no path, stream, control or reserved character, no trailing dot or
// blank (which the system would drop, naming another file), and none of the
// system's device names with any extension.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/api/limits.h"
#include "engine/pipeline/temp_names.h"

namespace {

bool IsDeviceStem(std::string stem) {
  for (char& c : stem) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  for (const char* device : {"COM", "LPT"}) {
    for (char digit = '0'; digit <= '9'; ++digit) {
      if (stem == std::string(device) + digit) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const std::string_view part = zarnkit::ItemNamePart(name);
  if (part.find_first_of("\\/:") != std::string_view::npos) std::abort();
  if (!name.ends_with(part)) std::abort();
  if (part.size() < name.size() && std::string_view("\\/:").find(name[name.size() - part.size() - 1]) ==
                                       std::string_view::npos) {
    std::abort();  // cut right after a separator
  }
  if (!zarnkit::IsPlainItemName(part)) return 0;
  if (part.empty() || part == "." || part == ".." || part.size() > zarnkit::limits::kMaxTempItemName) std::abort();
  for (unsigned char c : part) {
    if (c < 32 || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) std::abort();
  }
  if (part.back() == '.' || part.back() == ' ') std::abort();
  if (IsDeviceStem(std::string(part.substr(0, part.find('.'))))) std::abort();
  return 0;
}
