#include "ui/core/language.h"

#include <windows.h>

#include <vector>

#include "common/limits.h"

namespace tuvora::ui {

std::wstring IniTexts::Read(const wchar_t* section, const wchar_t* key, const wchar_t* english) const {
  // The call answers size - 1 when the value did not fit; grow until it does or the limit is reached.
  std::vector<wchar_t> buffer(512);
  while (true) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetPrivateProfileStringW(section, key, english, buffer.data(), size, path_.c_str());
    if (length < size - 1 || buffer.size() >= limits::kMaxLanguageText) return std::wstring(buffer.data(), length);
    buffer.resize(std::min(buffer.size() * 4, limits::kMaxLanguageText));
  }
}

}  // namespace tuvora::ui
