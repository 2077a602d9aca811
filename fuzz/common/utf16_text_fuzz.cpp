// UTF-16 as Windows holds it, in the native build too: the input as UTF-16
// units (both byte orders) goes to bytes and back unchanged, through the wide
// text of this build and back unchanged, and as the lines of an undo file
// (units U+FFFF cut it into lines) reads back as the same lines; the input as
// UTF-8 gives only whole code points (pairs, never a lone half), reads the
// same when written out again, and is written out exactly when it was
// well-formed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/reg_script.h"
#include "common/utf16_text.h"

namespace {

std::wstring NoAnsi(std::string_view) { std::abort(); }

void CheckUnits(std::string_view bytes) {
  const std::u16string units = tuvora::Utf16FromBytes(bytes, false);
  std::string back;
  tuvora::AppendUtf16LeBytes(back, units);
  if (back != bytes.substr(0, bytes.size() & ~size_t{1})) std::abort();
  const std::u16string swapped = tuvora::Utf16FromBytes(bytes, true);
  for (size_t i = 0; i < units.size(); ++i) {
    if (swapped[i] != static_cast<char16_t>(units[i] >> 8 | units[i] << 8)) std::abort();
  }
  if (tuvora::Utf16FromWide(tuvora::WideFromUtf16(units)) != units) std::abort();

  std::vector<std::wstring> lines(1);
  std::u16string line;
  for (char16_t unit : units) {
    if (unit == u'\uFFFF') {
      lines.back() = tuvora::WideFromUtf16(line);
      lines.emplace_back();
      line.clear();
    } else if (unit != u'\r' && unit != u'\n') {
      line += unit;
    }
  }
  lines.back() = tuvora::WideFromUtf16(line);
  if (tuvora::DecodeTextLines(tuvora::EncodeUtf16LeLines(lines), NoAnsi) != lines) std::abort();
}

void CheckUtf8(std::string_view bytes) {
  const std::u16string units = tuvora::Utf16FromUtf8(bytes);
  std::string written;
  bool replaced = false;
  for (size_t at = 0; at < units.size();) {
    const tuvora::Utf16CodePoint c = tuvora::CodePointAt(units, at);
    if (tuvora::IsSurrogate(c.value)) std::abort();  // a lone half
    replaced |= c.value == 0xFFFD;
    tuvora::AppendUtf8(written, c.value);
    at += c.units;
  }
  if (tuvora::Utf16FromUtf8(written) != units) std::abort();
  if (!replaced && written != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckUnits(bytes);
  CheckUtf8(bytes);
  return 0;
}
