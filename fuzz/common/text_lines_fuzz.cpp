// Reading .reg files of any encoding: no line may hold a line break, and an
// undo file written from the lines must read back to the same lines.
#include "common/reg_script.h"

#include <cstdlib>

namespace {

std::wstring Latin1(std::string_view bytes) {
  std::wstring text;
  for (char c : bytes) text += static_cast<wchar_t>(static_cast<uint8_t>(c));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::wstring> lines = tuvora::DecodeTextLines(bytes, Latin1);
  for (const std::wstring& line : lines) {
    if (line.find_first_of(L"\r\n") != std::wstring::npos) abort();
  }
  if (tuvora::DecodeTextLines(tuvora::EncodeUtf16LeLines(lines), Latin1) != lines) abort();
  (void)tuvora::IsRegeditExportOf(lines, tuvora::RegRoot::CurrentUser, L"\\Software\\T");
  return 0;
}
