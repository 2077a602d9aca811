/*
 * Reduces an attachment name to one usable as a local file name. Only the part after the last
 * slash, backslash or colon is kept, and control, non-ASCII and reserved characters become '_'.
 * Blanks and dots are trimmed from both ends and only a tail of limited length is kept. The answer
 * is empty when nothing is left or the stem is a device name.
 */
#include "engine/mail/attachment_name.h"

#include "engine/api/limits.h"
#include "engine/mail/text_util.h"

namespace tuvora::mail {

namespace {

bool IsDeviceName(std::string_view name) {
  // The device check uses the part before the first dot, upper-cased and trimmed, so "con.txt" and
  // "Lpt1.log" both count.
  const std::string base = UpperCase(name.substr(0, name.find('.')));
  const std::string_view stem = TrimTabSpace(base);
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$") {
    return true;
  }
  return stem.size() == 4 && (stem.substr(0, 3) == "COM" || stem.substr(0, 3) == "LPT") && stem[3] >= '0' &&
         stem[3] <= '9';
}

std::string_view TrimBlanksAndDots(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '.')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string SanitizeAttachmentName(std::string_view name) {
  const std::size_t slash = name.find_last_of("\\/:");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string clean;
  clean.reserve(name.size());
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    const bool reserved = std::string_view("<>:\"/\\|?*").find(ch) != std::string_view::npos;
    clean.push_back((c < 32 || c >= 127 || reserved) ? '_' : ch);
  }
  std::string_view safe = TrimBlanksAndDots(clean);
  constexpr std::size_t kKept = zarnkit::limits::kMaxTempNameHintBytes;
  // The last kKept bytes are kept, including any extension, and trimmed again because the cut may
  // start at a blank or dot.
  if (safe.size() > kKept) safe = TrimBlanksAndDots(safe.substr(safe.size() - kKept));
  if (safe.empty() || IsDeviceName(safe)) return std::string();
  return std::string(safe);
}

}  // namespace tuvora::mail
