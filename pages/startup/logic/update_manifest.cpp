/*
 * Checks the lines of the update server's manifest, and the names and sizes they give, before
 * anything is fetched. ParseManifestLine takes the name before the first comma and checks it with
 * IsPlainUpdateFileName. It then picks the kind from the extension and reads the size after the
 * last comma with DecimalInt32. AlreadyPresent and CheckDownload decide whether a listed file is
 * fetched. The remaining functions format the progress label, split and prefix the base list, and
 * check the login text.
 */
#include "pages/startup/logic/update_manifest.h"

#include <limits>

#include "common/limits.h"
#include "common/path_text.h"
#include "common/text_lines.h"

namespace tuvora::startup {

namespace {

constexpr size_t kPartSuffixLength = 5;  // ".part", the name a file has while it arrives

std::wstring UpperExtensionOf(std::wstring_view name) {
  const size_t dot = name.rfind(L'.');
  if (dot == std::wstring_view::npos) return std::wstring();
  // The dot is kept and only ASCII letters are upper-cased: "a.tar.avb" gives ".AVB".
  std::wstring extension(name.substr(dot));
  for (wchar_t& c : extension) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return extension;
}

// A decimal 32-bit integer with an optional sign, as the platform's integer reader takes it.
std::optional<int32_t> DecimalInt32(std::wstring_view text) {
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == L'+' || text[0] == L'-')) {
    negative = text[0] == L'-';
    i = 1;
  }
  // Empty text or a lone sign is no number; a blank or a trailing CR fails the digit test below.
  if (i >= text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return std::nullopt;
    value = value * 10 + (text[i] - L'0');
    // The loop stops past 2147483648, so long digit strings cannot overflow int64, yet -2147483648
    // still gets through.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  // After the sign is applied, "-2147483648" is kept and "2147483648" is refused here.
  if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace

bool IsPlainUpdateFileName(std::wstring_view name, size_t folderLength) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name) {
    if (c < 32 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos) return false;
  }
  if (name.back() == L'.' || name.back() == L' ') return false;
  // The length is checked with the suffix included, and reaching the limit exactly is refused too.
  if (folderLength + name.size() + kPartSuffixLength >= limits::kMaxPathChars) return false;
  return !IsNetworkOrDevicePath(std::wstring(name));
}

std::optional<ManifestEntry> ParseManifestLine(std::wstring_view line, size_t folderLength) {
  const size_t firstComma = line.find(L',');
  if (firstComma == std::wstring_view::npos) return std::nullopt;
  ManifestEntry entry;
  entry.name = std::wstring(line.substr(0, firstComma));
  if (!IsPlainUpdateFileName(entry.name, folderLength)) return std::nullopt;
  const std::wstring extension = UpperExtensionOf(entry.name);
  if (extension == L".AVB") {
    entry.kind = UpdateFileKind::kBase;
  } else if (extension == L".DLL") {
    entry.kind = UpdateFileKind::kLibrary;
  } else if (extension == L".TXT") {
    entry.kind = UpdateFileKind::kText;
  } else {
    return std::nullopt;
  }
  // Fields between the first and last comma are ignored; with a single comma the size follows it,
  // so "base1.avb,2048" gives a base of 2048 bytes.
  const std::optional<int32_t> size = DecimalInt32(line.substr(line.rfind(L',') + 1));
  if (!size || *size == 0) return std::nullopt;
  entry.size = *size;
  return entry;
}

bool AlreadyPresent(const ManifestEntry& entry, int64_t localSize) {
  return entry.kind != UpdateFileKind::kText && localSize == entry.size;
}

DownloadRoom CheckDownload(int64_t announced, uint64_t freeBytes, int64_t maxBytes, uint64_t reserveBytes) {
  if (announced < 0 || announced > maxBytes) return DownloadRoom::kTooLarge;
  // Written so that neither side can wrap: announced is at most maxBytes here.
  if (freeBytes < reserveBytes || freeBytes - reserveBytes < static_cast<uint64_t>(announced)) {
    // Free 100, reserve 10, announced 95: the 90 left is below 95, so the result is no room.
    return DownloadRoom::kNoRoom;
  }
  return DownloadRoom::kFits;
}

std::wstring FileLabel(std::wstring_view updateText, std::wstring_view name, int64_t serverSize) {
  // Sizes are shown in whole kilobytes, truncated: 1500 bytes shows as 1 kb and 1023 as 0 kb.
  return std::wstring(updateText) + L' ' + std::wstring(name) + L" (" + std::to_wstring(serverSize / 1024) + L" kb)";
}

std::vector<std::string> TextLines(std::string_view text) {
  const std::vector<std::string_view> lines = SplitLines(text);
  // Each view is copied into its own string, so the result does not refer to text.
  return std::vector<std::string>(lines.begin(), lines.end());
}

std::string PrefixBaseList(std::string_view list) {
  std::string out;
  // "a\nb" becomes "Base/a\r\nBase/b\r\n", and an empty list gives an empty string.
  for (const std::string& line : TextLines(list)) out += kBaseListPrefix + line + "\r\n";
  return out;
}

bool IsPlainLoginText(std::string_view user) {
  if (user.empty() || user.size() > 128) return false;
  for (char c : user) {
    // Only '!' through '~' pass; a byte of 0x80 or more fails one of the two tests whether char is
    // signed or not.
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

}  // namespace tuvora::startup
