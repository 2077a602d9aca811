// Path shortening on any text and width: it ends, never grows the text's width
// beyond what it was given unless nothing can be dropped, and keeps the file name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/text/minimize_name.h"

using namespace tuvora::ui;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int max_width = data[0];
  std::wstring path;
  for (std::size_t i = 1; i < size; ++i) path += static_cast<wchar_t>(data[i]);
  auto width = [](std::wstring_view text) { return static_cast<int>(text.size()); };
  const std::wstring result = MinimizeName(path, max_width, width);
  const std::size_t last = path.find_last_of(L"\\:");
  const std::wstring name = last == std::wstring::npos ? path : path.substr(last + 1);
  if (result.size() < name.size() || result.compare(result.size() - name.size(), name.size(), name) != 0) std::abort();
  if (width(result) > max_width && result != name && result != path) std::abort();
  return 0;
}
