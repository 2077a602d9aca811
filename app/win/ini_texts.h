// The language file reader: texts through GetPrivateProfileStringW, which
// reads UTF-16LE files with a byte-order mark as Unicode (the language files
// are saved so), and answers the English default for anything missing.
#pragma once

#include <string>

#include "app/core/language.h"

namespace tuvora::app {

class IniTexts final : public TextSource {
 public:
  // folder ends with a backslash or not; a doubled separator is accepted.
  IniTexts(const std::wstring& folder, std::wstring_view fileName);
  std::wstring Text(std::wstring_view section, std::wstring_view key,
                    std::wstring_view englishDefault) const override;
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
};

}  // namespace tuvora::app
