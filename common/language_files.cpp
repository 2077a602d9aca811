/*
 * Maps a language number to its ini file name, with English for 1, 0, negatives and any unlisted
 * number.
 */
#include "common/language_files.h"

namespace tuvora {

std::wstring_view LanguageFileName(std::int32_t languageId) {
  switch (languageId) {
    case 2: return L"German.ini";
    case 3: return L"French.ini";
    case 4: return L"Spanish.ini";
    case 5: return L"Italian.ini";
    case 6: return L"Portuguese.ini";
    default: return L"English.ini";
  }
}

}  // namespace tuvora
