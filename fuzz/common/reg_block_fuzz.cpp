// The .reg line writer over outside names and data (key path, value name,
// string datum, raw bytes, cut at U+FFFF; the first byte picks the raw type).
// Whatever it accepts must stay one line per piece, never a deletion it was
// not asked for, read back to the same name, and pass the export check that
// guards the undo journal.
#include "common/reg_script.h"
#include "fuzz/common/fuzz_input.h"

#include <cstdlib>

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

// The text of a quoted, escaped name at the start of a value line.
std::wstring QuotedName(const std::wstring& line) {
  if (line.starts_with(L'@')) return std::wstring();
  Check(line.starts_with(L'"'));
  std::wstring name;
  for (size_t i = 1; i < line.size(); ++i) {
    if (line[i] == L'\\') {
      Check(i + 1 < line.size() && (line[i + 1] == L'\\' || line[i + 1] == L'"'));
      name += line[++i];
    } else if (line[i] == L'"') {
      return name;
    } else {
      name += line[i];
    }
  }
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t type = data[0] % 13;
  const std::vector<std::wstring> pieces =
      tuvora::fuzz::Pieces(tuvora::fuzz::Utf16Text(data + 1, size - 1), 4);
  const std::wstring& key = pieces[0];
  const std::wstring& name = pieces[1];
  const std::wstring& text = pieces[2];
  std::vector<uint8_t> raw;
  for (wchar_t c : pieces[3]) raw.push_back(static_cast<uint8_t>(c));

  using namespace tuvora;
  RegScript script(kVersion5Header);
  const bool added = script.Add(
      RegBlock(RegRoot::Users, key).SetString(name, text).SetRaw(name, type, raw).SetDword(name, 7));
  Check(added == (IsSafeRegKeyPath(key) && IsSafeRegText(name) && IsSafeRegText(text) &&
                  RegBlock(RegRoot::Users, key).SetRaw(name, type, raw).valid()));
  if (!added) {
    Check(!script.HasChanges());
    return 0;
  }
  const std::vector<std::wstring>& lines = script.lines();
  Check(lines.size() == 2 + 5);
  for (const std::wstring& line : lines) Check(IsSafeRegText(line));
  Check(lines[2].starts_with(L"[HKEY_USERS") && lines[2].ends_with(L"]"));
  for (size_t i = 3; i < 6; ++i) Check(QuotedName(lines[i]) == name && !lines[i].ends_with(L"=-"));
  Check(lines[6].empty());
  Check(IsRegeditExportOf(std::span(lines).subspan(2), RegRoot::Users, key));
  Check(script.DeleteKey(RegRoot::Users, key) == !RegFileKeyPath(key).empty());
  return 0;
}
