#include "ui/text/minimize_name.h"

namespace tuvora::ui {
namespace {

// Drops the first folder of dir (keeping a leading backslash) and marks the cut with "...\".
void CutFirstFolder(std::wstring& dir) {
  const bool root = !dir.empty() && dir[0] == L'\\';
  if (root) dir.erase(0, 1);
  if (dir.compare(0, 4, L"...\\") == 0) dir.erase(0, 4);
  const std::size_t slash = dir.find(L'\\');
  dir = slash == std::wstring::npos ? std::wstring() : L"...\\" + dir.substr(slash + 1);
  if (root) dir.insert(0, L"\\");
}

}  // namespace

std::wstring MinimizeName(std::wstring_view path, int max_width, const TextWidth& width) {
  const std::size_t last = path.find_last_of(L"\\:");
  std::wstring dir(last == std::wstring_view::npos ? std::wstring_view() : path.substr(0, last + 1));
  const std::wstring name(last == std::wstring_view::npos ? path : path.substr(last + 1));
  std::wstring drive;
  if (dir.size() >= 2 && dir[1] == L':') {
    drive = dir.substr(0, 2);
    dir.erase(0, 2);
  }
  std::wstring result(path);
  while ((!dir.empty() || !drive.empty()) && width(result) > max_width) {
    if (dir == L"\\...\\") {
      drive.clear();
      dir = L"...\\";
    } else if (dir.empty()) {
      drive.clear();
    } else {
      const std::wstring before = dir;
      CutFirstFolder(dir);
      if (dir == before) dir.clear();  // a bare root such as "\" has no folder left to drop
    }
    result = drive + dir + name;
  }
  return result;
}

}  // namespace tuvora::ui
