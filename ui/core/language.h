// Interface texts: each caption and message is read as a section, a key and the
// English default, so every window works without any language file.
#pragma once

#include <string>

namespace tuvora::ui {

class Texts {
 public:
  virtual ~Texts() = default;
  // The text of [section] key, or english when the file, the section or the key is missing.
  virtual std::wstring Read(const wchar_t* section, const wchar_t* key, const wchar_t* english) const = 0;
};

// The English defaults themselves (no language file).
class EnglishTexts final : public Texts {
 public:
  std::wstring Read(const wchar_t*, const wchar_t*, const wchar_t* english) const override { return english; }
};

// A language file: a plain ini file read through the system's profile calls. The
// suite never writes it.
class IniTexts final : public Texts {
 public:
  explicit IniTexts(std::wstring path) : path_(std::move(path)) {}
  const std::wstring& path() const { return path_; }
  std::wstring Read(const wchar_t* section, const wchar_t* key, const wchar_t* english) const override;

 private:
  std::wstring path_;
};

// The file of a language number: 2 German, 3 French, 4 Spanish, 5 Italian,
// 6 Portuguese, any other English.
const wchar_t* LanguageFileName(int language_id);

}  // namespace tuvora::ui
