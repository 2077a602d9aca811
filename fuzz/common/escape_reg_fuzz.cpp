// Registry-editor escaping: the output must read back to the input, two
// backslashes for one.
#include "common/path_text.h"
#include "fuzz/common/fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring text = tuvora::fuzz::Utf16Text(data, size);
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
