/*
 * Checks the helpers that build the texts and layout for the results, about and advert windows.
 * They turn a byte count into a size part, build result sentences from the totals and a language's
 * words, form the mailto targets, and place the advert's controls for each language id. MapTexts
 * stands in for a language file, so a test can supply only some keys; every other key falls back
 * to the English default passed to Read.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/core/closing_windows.h"

namespace tuvora::app {
namespace {

// A language file as a map; missing keys answer the default.
class MapTexts final : public ui::Texts {
 public:
  // Keys join section and key with a slash, the same form Read builds for its lookup.
  std::map<std::wstring, std::wstring> texts;  // "Section/Key" -> text
  std::wstring Read(const wchar_t* section, const wchar_t* key, const wchar_t* english) const override {
    auto it = texts.find(std::wstring(section) + L"/" + key);
    // A missing key returns the caller's English default unchanged, so a map with no entries
    // behaves like English texts.
    return it == texts.end() ? std::wstring(english) : it->second;
  }
};

// Below 1048576 bytes the part shows whole kilobytes, truncated: 1048575 / 1024 is 1023. From
// there it shows whole mebibytes: 5 << 32 is 21474836480 bytes, which is 20480 Mb. The cases past
// 2147483647 show that the count does not overflow 32 bits.
TEST(ResultsWindow, SizePartSwitchesFromKbToMbAtOneMebibyteAndCountsPast2GiB) {
  struct Case {
    std::int64_t bytes;
    const wchar_t* part;
  };
  const Case cases[] = {{0, L" (0 Kb) "},
                        {1023, L" (0 Kb) "},
                        {1024, L" (1 Kb) "},
                        {1048575, L" (1023 Kb) "},
                        {1048576, L" (1 Mb) "},
                        {2147483647, L" (2047 Mb) "},
                        {2147483648LL, L" (2048 Mb) "},
                        {5LL << 32, L" (20480 Mb) "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(CleanedSizePart(c.bytes), c.part);
  }
}

TEST(ResultsWindow, AllZeroTotalsReadAsTheEnglishSentences) {
  const ResultsTexts r = MakeResultsTexts(ui::EnglishTexts{}, WizardTotals{});
  EXPECT_EQ(r.title, L"Results");
  EXPECT_EQ(r.fixedLine, L"You have successfully fixed 0 items.");
  EXPECT_EQ(r.cleanedLine, L"0 files (0 Kb) cleaned.");
  // The number is followed by a space, and the language text itself starts with a space, so the
  // line holds two blanks: "0" + " " + " % memory released !".
  EXPECT_EQ(r.memoryLine, L"0  % memory released !");
  EXPECT_EQ(r.friendPrompt, L"Recommend the software to a friend!");
  EXPECT_EQ(r.friendLink, L"Click here to send a letter!");
  EXPECT_EQ(r.closeCaption, L"Close");
}

TEST(ResultsWindow, TotalsAndTranslatedWordsFillTheLines) {
  MapTexts fr;
  fr.texts = {{L"Page6/Result1", L"Vous avez corrigé"}, {L"Page6/items", L"éléments"}, {L"Page6/files", L"fichiers"},
              {L"Page6/Result2", L"nettoyés"}, {L"Page5/Result", L" % de mémoire libérée !"}};
  // The third total is 3 << 31 = 6442450944 bytes, which is 3 * 2048 = 6144 Mb in the cleaned
  // line.
  const WizardTotals totals{12, 340, 3LL << 31, 27};
  const ResultsTexts r = MakeResultsTexts(fr, totals);
  EXPECT_EQ(r.fixedLine, L"Vous avez corrigé 12 éléments.");
  EXPECT_EQ(r.cleanedLine, L"340 fichiers (6144 Mb) nettoyés.");
  EXPECT_EQ(r.memoryLine, L"27  % de mémoire libérée !");
}

// Spaces and the question mark stay raw in the mailto target; nothing is percent-encoded.
TEST(ResultsWindow, FriendLetterCarriesSubjectBodyAndHomePageUnencoded) {
  EXPECT_EQ(FriendLetterUrl(ui::EnglishTexts{}, L"https://www.brivanelabs.com/tuvora/index.html"),
            L"mailto:?subject=Your PC is slow in boot-up and operation? &body=Speed up your PC in 5 simple steps! "
            L"https://www.brivanelabs.com/tuvora/index.html");
}

TEST(AboutWindow, TextsAndTheSupportLinkSubject) {
  const AboutTexts a = MakeAboutTexts(ui::EnglishTexts{});
  EXPECT_EQ(a.version, L"Version 3.7");
  EXPECT_EQ(a.internetPrompt, L"Internet:");
  EXPECT_EQ(a.mailPrompt, L"E-mail:");
  // A mailto target gets the feedback subject appended.
  EXPECT_EQ(SupportMailTarget(L"mailto:support@brivanelabs.com"),
            L"mailto:support@brivanelabs.com?subject=Feedback - Tuvora v3.7");
  // Any other target is returned as given.
  EXPECT_EQ(SupportMailTarget(L"https://www.brivanelabs.com/support"), L"https://www.brivanelabs.com/support");
}

TEST(AdvertWindow, LayoutMovesByLanguageAndTheLinkFollowsTheWordTry) {
  struct Case {
    std::int32_t id;
    AdvertLayout expected;
  };
  const int tryWidth = 30;
  // With tryWidth 30, ids 3 to 6 place the link at tryLeft + 36, which equals tryLeft + tryWidth +
  // 6, so only id 1 shows that the link follows the word's width. Id 2 puts the link under the
  // word, at top 62. Ids 0 and 9 get the same layout as id 1.
  const Case cases[] = {
      {1, {184, 42, 184 + 30 + 6, 42, 112, 240}}, {2, {220, 42, 220, 62, 112, 240}},
      {3, {180, 42, 180 + 36, 42, 112, 240}},     {4, {184, 42, 184 + 36, 42, 150, 110}},
      {5, {184, 42, 184 + 36, 42, 100, 240}},     {6, {170, 42, 170 + 36, 42, 100, 240}},
      {0, {184, 42, 184 + 36, 42, 112, 240}},     {9, {184, 42, 184 + 36, 42, 112, 240}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const AdvertLayout l = AdvertLayoutFor(c.id, tryWidth);
    EXPECT_EQ(l.tryLeft, c.expected.tryLeft);
    EXPECT_EQ(l.tryTop, c.expected.tryTop);
    EXPECT_EQ(l.linkLeft, c.expected.linkLeft);
    EXPECT_EQ(l.linkTop, c.expected.linkTop);
    EXPECT_EQ(l.checkLeft, c.expected.checkLeft);
    EXPECT_EQ(l.checkWidth, c.expected.checkWidth);
  }
  const AdvertTexts t = MakeAdvertTexts(ui::EnglishTexts{});
  EXPECT_EQ(t.title, L"Want more performance?");
  EXPECT_EQ(t.tryWord, L"Try");
  EXPECT_EQ(t.dontShowAgain, L"Do not show this window again");
}

}  // namespace
}  // namespace tuvora::app
