// Registry-editor escaping: the output must read back to the input, two
// backslashes for one.
#include "common/path_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::wstring text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
  const std::wstring escaped = tuvora::EscapeRegString(text);
  std::wstring unescaped;
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == L'\\') {
      if (i + 1 >= escaped.size() || escaped[i + 1] != L'\\') abort();
      ++i;
    }
    unescaped += escaped[i];
  }
  if (unescaped != text) abort();
  return 0;
}
