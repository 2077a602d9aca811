#include "app/forms/shared.h"

#include <shellapi.h>

namespace tuvora::app {

MainShared& Shared() {
  static MainShared shared;
  return shared;
}

const ui::Texts& Texts() {
  static const ui::EnglishTexts english;
  const auto& ini = Shared().languageIni;
  return ini ? static_cast<const ui::Texts&>(*ini) : english;
}

std::wstring LayerTexts::Text(std::wstring_view section, std::wstring_view key,
                              std::wstring_view englishDefault) const {
  return texts_.Read(std::wstring(section).c_str(), std::wstring(key).c_str(), std::wstring(englishDefault).c_str());
}

void OpenLink(HWND owner, const std::wstring& address) {
  ShellExecuteW(owner, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace tuvora::app
