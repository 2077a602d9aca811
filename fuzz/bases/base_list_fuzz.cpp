// The base list reader on any text: no line may hold a line end, and
// comments never come through.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/bases/base_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tuvora::ByteView text(data, size);
  for (const std::string& line : zarnkit::ReadBaseList(text)) {
    if (line.find_first_of("\r\n") != std::string::npos) abort();
    if (!line.empty() && (line[0] == ';' || line[0] == ':')) abort();
  }
  return 0;
}
