/*
 * Checks the language files in the source tree's lang folder by reading them through IniTexts and
 * the Win32 private-profile calls. It confirms that accented texts and texts with a blank at one
 * end come back whole, and that a missing file, section or key yields the caller's English. It
 * also confirms that each translation is a UTF-16 file with a byte-order mark holding exactly
 * English's keys, and that chosen texts exist in every language and differ from English. KeysOf
 * lists every section/key pair of a file so two files' key sets can be compared as sets.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <set>
#include <vector>

#include "app/core/closing_windows.h"
#include "app/forms/shared.h"
#include "common/language_files.h"
#include "common/tests/test_paths.h"
#include "ui/core/language.h"

namespace tuvora::app {
namespace {

std::wstring LangDir() { return test::SourceDir() + L"lang\\"; }

// Every "section/key" of a file, through the same system calls.
std::set<std::wstring> KeysOf(const std::wstring& path) {
  std::set<std::wstring> keys;
  // 64K wide characters hold the list of section names; a longer list would be cut short.
  std::vector<wchar_t> sections(64 * 1024);
  // n counts the characters copied without the list's final terminator. The loop stops at that end
  // or at an empty name, whichever comes first.
  const DWORD n = GetPrivateProfileSectionNamesW(sections.data(), static_cast<DWORD>(sections.size()), path.c_str());
  for (const wchar_t* s = sections.data(); s < sections.data() + n && *s; s += wcslen(s) + 1) {
    std::vector<wchar_t> entries(64 * 1024);
    const DWORD m = GetPrivateProfileSectionW(s, entries.data(), static_cast<DWORD>(entries.size()), path.c_str());
    // Each entry is a "key=value" string followed by a terminator, and the section's entries end
    // with an empty string.
    for (const wchar_t* e = entries.data(); e < entries.data() + m && *e; e += wcslen(e) + 1) {
      std::wstring entry = e;
      // Only the text before the first '=' is kept. An entry with no '=' keeps its whole text,
      // because find returns npos and substr then takes everything.
      keys.insert(std::wstring(s) + L"/" + entry.substr(0, entry.find(L'=')));
    }
  }
  return keys;
}

TEST(LanguageFiles, AccentedTextsReadWholeThroughGetPrivateProfileStringW) {
  struct Case {
    std::int32_t language;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {3, L"Page0", L"Hint3", L"N'accumulez pas les fichiers temporaires !"},
      {3, L"Brivane", L"Message4", L"Ne plus afficher cette fenêtre"},
      {3, L"Page6", L"Results", L"Résultats"},
      {2, L"Buttons", L"Close", L"Schließen"},
      {2, L"Page0", L"Hint5",
       L"Nutzen Sie die einzigartige Funktion „Windows beschleunigen“ und erleben Sie einen echten Leistungsschub!"},
      {4, L"Buttons", L"Yes", L"Sí"},
      {4, L"Page0", L"Hint3", L"¡No acumule archivos temporales!"},
      {5, L"Buttons", L"Next", L"Avanti"},
      {5, L"Schedule", L"Day2", L"Lunedì"},
      {6, L"Buttons", L"No", L"Não"},
      {6, L"Page1", L"StartupManager", L"Gerenciador de inicialização"},
      {1, L"Page0", L"Hint3", L"Do not accumulate temporary files!"},
      // Keys with blanks in their names, and texts with a blank at one end.
      {1, L"Buttons", L"Check all", L"Select all"},
      {1, L"Page5", L"Result", L" % memory released !"},
      {3, L"Page5", L"Result", L" % de mémoire libérée !"},
      {1, L"Page1", L"Hint1",
       L"  It's recommended to use step by step Wizard to see a full info about all items and quick decision making!"},
      {1, L"Update", L"Connect", L"Connect to "},
      {1, L"Page2", L"Message1", L"Please click \"Scan\" button!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring(c.section) + L"/" + c.key + L" in " + std::wstring(LanguageFileName(c.language)));
    // A fresh reader is built for each case because the cases switch between languages.
    const ui::IniTexts texts(LangDir() + std::wstring(LanguageFileName(c.language)));
    // The "<default>" sentinel can only come back when the key cannot be read, so a lookup failure
    // shows up as a mismatch rather than passing silently.
    EXPECT_EQ(texts.Read(c.section, c.key, L"<default>"), c.expected);
  }
}

TEST(LanguageFiles, MissingFileSectionOrKeyGivesTheEnglishDefault) {
  const ui::IniTexts french(LangDir() + L"French.ini");
  EXPECT_EQ(french.Read(L"Page0", L"NoSuchKey", L"English text"), L"English text");
  EXPECT_EQ(french.Read(L"NoSuchSection", L"Hint0", L"English text"), L"English text");
  const ui::IniTexts missing(LangDir() + L"Klingon.ini");
  EXPECT_EQ(missing.Read(L"Page0", L"Hint3", L"Do not accumulate temporary files!"),
            L"Do not accumulate temporary files!");
  // A missing file leaves the results window in English, whole.
  const ResultsTexts r = MakeResultsTexts(missing, WizardTotals{});
  EXPECT_EQ(r.fixedLine, L"You have successfully fixed 0 items.");
  EXPECT_EQ(r.memoryLine, L"0  % memory released !");
}

TEST(LanguageFiles, EveryFileIsUtf16WithBomAndHoldsExactlyTheKeysOfEnglish) {
  const std::set<std::wstring> english = KeysOf(LangDir() + L"English.ini");
  // Two empty sets compare equal, so if English.ini could not be read, every comparison below
  // would pass. The size floor rules that out.
  ASSERT_GT(english.size(), 150u);
  for (std::int32_t id = 1; id <= 6; ++id) {
    const std::wstring name(LanguageFileName(id));
    SCOPED_TRACE(name);
    // Bytes 0xFF 0xFE open a UTF-16 little-endian file. Every code unit is two bytes, so the size
    // must be even; at least four bytes means the mark plus one character.
    const std::string bytes = test::ReadAll(LangDir() + name);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    EXPECT_EQ(bytes.size() % 2, 0u);
    const std::set<std::wstring> keys = KeysOf(LangDir() + name);
    // Comparing key sets, not texts, finds both a key a translation lacks and one it adds.
    EXPECT_EQ(keys, english);
  }
}

// Each text must read back as the listed English from English.ini. Every other language, ids 2 to
// 6, must hold the key ("<missing>" is the fallback sentinel) with a text that differs from the
// English.
TEST(LanguageFiles, MessagesOnlyCodeDefaultsOnceHeldAreInEveryLanguage) {
  // Each with the English text the code reads as its default.
  const struct {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* english;
  } messages[] = {
      {L"Page1", L"DeleteFailed", L"The program could not be removed from startup list!"},
      {L"Update", L"Refused", L"These files were refused and not put in place:"},
      {L"Update", L"NotFetched", L"These files were not fetched:"},
  };
  const ui::IniTexts english(LangDir() + L"English.ini");
  for (const auto& m : messages) {
    SCOPED_TRACE(std::wstring(m.section) + L"/" + m.key);
    EXPECT_EQ(english.Read(m.section, m.key, L"<missing>"), m.english);
    for (std::int32_t id = 2; id <= 6; ++id) {
      const ui::IniTexts other(LangDir() + std::wstring(LanguageFileName(id)));
      const std::wstring text = other.Read(m.section, m.key, L"<missing>");
      EXPECT_NE(text, L"<missing>") << id;
      EXPECT_NE(text, m.english) << id;
    }
  }
}

TEST(LanguageFiles, TranslatedTextsDifferFromEnglishWhereAWordMustChange) {
  // A copy of English.ini under another name would pass the key test.
  const ui::IniTexts english(LangDir() + L"English.ini");
  for (std::int32_t id = 2; id <= 6; ++id) {
    SCOPED_TRACE(id);
    const ui::IniTexts other(LangDir() + std::wstring(LanguageFileName(id)));
    for (const wchar_t* key : {L"Close", L"Next", L"Yes", L"Back", L"Delete"}) {
      // An empty default makes a missing key in both files read as equal, so a key absent from the
      // file under test fails too.
      EXPECT_NE(other.Read(L"Buttons", key, L""), english.Read(L"Buttons", key, L"")) << key;
    }
    EXPECT_NE(other.Read(L"Page0", L"Hint0", L""), english.Read(L"Page0", L"Hint0", L""));
  }
}

}  // namespace
}  // namespace tuvora::app
