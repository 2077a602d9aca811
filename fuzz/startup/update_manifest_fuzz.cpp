// Manifest lines from the server: an entry that counts always has a plain
// name (no folder part, no device) and a size other than 0; the base list
// rewrite puts the prefix before every line.
#include "pages/startup/logic/update_manifest.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const std::string& line : tuvora::startup::TextLines(bytes)) {
    std::wstring wide;
    for (char c : line) wide += static_cast<wchar_t>(static_cast<uint8_t>(c));
    const auto entry = tuvora::startup::ParseManifestLine(wide, 40);
    if (!entry) continue;
    if (entry->size == 0 || entry->name.find_first_of(L"\\/:") != std::wstring::npos) abort();
    if (!tuvora::startup::IsPlainUpdateFileName(entry->name, 40)) abort();
  }
  const std::string prefixed = tuvora::startup::PrefixBaseList(bytes);
  if (tuvora::startup::TextLines(prefixed).size() != tuvora::startup::TextLines(bytes).size()) abort();
  for (const std::string& line : tuvora::startup::TextLines(prefixed)) {
    if (line.rfind(tuvora::startup::kBaseListPrefix, 0) != 0) abort();
  }
  return 0;
}
