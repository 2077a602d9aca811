// Language files: one ini file per language in the program folder, chosen by
// the Language setting under the settings key; every caption and message is
// read through ui::Texts as a section, a key and an English default, so a
// missing file, section or key leaves English.
#pragma once

#include <cstdint>
#include <string_view>

namespace tuvora {

// The current user's key of the suite's settings (the main program, the
// scheduler and the booster share it) and the value naming the language.
inline constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Brivane Labs\\Tuvora";
inline constexpr wchar_t kLanguageSetting[] = L"Language";

// 2 German, 3 French, 4 Spanish, 5 Italian, 6 Portuguese; 1 and every other
// number English.
std::wstring_view LanguageFileName(std::int32_t languageId);

}  // namespace tuvora
