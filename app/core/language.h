// Language texts: one ini file per language in the program folder, chosen by
// the Language setting; every caption and message is read as a section, a key
// and an English default, so a missing file, section or key leaves English.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tuvora::app {

// 2 German, 3 French, 4 Spanish, 5 Italian, 6 Portuguese; 1 and every other
// number English.
std::wstring_view LanguageFileName(std::int32_t languageId);

// Where a window reads its texts from. Text() answers the default when the
// file, the section or the key is missing.
class TextSource {
 public:
  virtual ~TextSource() = default;
  virtual std::wstring Text(std::wstring_view section, std::wstring_view key,
                            std::wstring_view englishDefault) const = 0;
};

// Answers every default: the texts of a program without language files.
class EnglishDefaults final : public TextSource {
 public:
  std::wstring Text(std::wstring_view, std::wstring_view, std::wstring_view englishDefault) const override {
    return std::wstring(englishDefault);
  }
};

}  // namespace tuvora::app
