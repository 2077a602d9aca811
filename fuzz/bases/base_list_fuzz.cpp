// The base list reader on any text: no line may hold a line end, comments
// never come through, and the signed form of a list with the update's
// "Base/" put in front of every line is the list's own lines.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/bases/base_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zarn::ByteView text(data, size);
  for (const std::string& line : zarn::ReadBaseList(text)) {
    if (line.find_first_of("\r\n") != std::string::npos) abort();
    if (!line.empty() && (line[0] == ';' || line[0] == ':')) abort();
  }
  std::string prefixed, plain;
  for (const std::string& line : zarn::SplitListLines(text)) {
    prefixed += "Base/" + line + "\r\n";
    plain += line + "\n";
  }
  const auto* p = reinterpret_cast<const uint8_t*>(prefixed.data());
  if (zarn::CanonicalBaseList(zarn::ByteView(p, prefixed.size())) != plain) abort();
  return 0;
}
