// Texts and layout of the results, About and advert windows, computed from
// the language texts, the wizard totals and the maker's addresses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pages/kit/wizard_contract.h"
#include "ui/core/language.h"

namespace tuvora::app {

using kit::WizardTotals;

inline constexpr wchar_t kProductVersionText[] = L"3.7";

// " (N Mb) " from 1 MiB up, else " (N Kb) ", both divisions truncating.
std::wstring CleanedSizePart(std::int64_t cleanedBytes);

struct ResultsTexts {
  std::wstring title;
  std::wstring fixedLine;    // InfoLabel1
  std::wstring cleanedLine;  // InfoLabel2
  std::wstring memoryLine;   // InfoLabel3
  std::wstring friendPrompt;
  std::wstring friendLink;
  std::wstring closeCaption;
};
ResultsTexts MakeResultsTexts(const ui::Texts& texts, const WizardTotals& totals);

// The recommend-to-a-friend letter, unencoded as mail programs expect it.
std::wstring FriendLetterUrl(const ui::Texts& texts, std::wstring_view homePageUrl);

struct AboutTexts {
  std::wstring version;        // "Version 3.7"
  std::wstring internetPrompt; // "Internet:"
  std::wstring mailPrompt;     // "E-mail:"
  std::wstring closeCaption;
};
AboutTexts MakeAboutTexts(const ui::Texts& texts);
// The support link: with a subject when the address holds an at sign.
std::wstring SupportMailTarget(std::wstring_view supportMailUrl);

struct AdvertTexts {
  std::wstring title;
  std::wstring tryWord;
  std::wstring message;
  std::wstring dontShowAgain;
  std::wstring closeCaption;
};
AdvertTexts MakeAdvertTexts(const ui::Texts& texts);

// Design positions of the advert's moving controls and their changes by
// language; the product link follows the word "Try" but in German.
struct AdvertLayout {
  int tryLeft = 184;
  int tryTop = 42;
  int linkLeft = 214;
  int linkTop = 42;
  int checkLeft = 112;
  int checkWidth = 240;
};
AdvertLayout AdvertLayoutFor(std::int32_t languageId, int tryWordWidth);

}  // namespace tuvora::app
