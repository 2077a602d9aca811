/*
 * Turns the language texts into the captions of the results, About and advert windows, each read
 * with its English default, and builds their links and the advert's language-dependent positions.
 * The forms call these from their CreateForm handlers, so the texts follow the language file read
 * at that moment.
 */
#include "app/core/closing_windows.h"

namespace tuvora::app {
namespace {

constexpr std::int64_t kKilobyte = 1024;
constexpr std::int64_t kMegabyte = 1024 * 1024;

// One caption for the Close button of all three windows.
std::wstring Close(const ui::Texts& texts) { return texts.Read(L"Buttons", L"Close", L"Close"); }

}  // namespace

std::wstring CleanedSizePart(std::int64_t cleanedBytes) {
  // Truncating division: 5,242,880 bytes give " (5 Mb) ", 1,048,575 bytes give " (1023 Kb) " and
  // anything under 1024 bytes gives " (0 Kb) ".
  if (cleanedBytes >= kMegabyte) return L" (" + std::to_wstring(cleanedBytes / kMegabyte) + L" Mb) ";
  return L" (" + std::to_wstring(cleanedBytes / kKilobyte) + L" Kb) ";
}

ResultsTexts MakeResultsTexts(const ui::Texts& texts, const WizardTotals& totals) {
  ResultsTexts r;
  r.title = texts.Read(L"Page6", L"Results", L"Results");
  r.fixedLine = texts.Read(L"Page6", L"Result1", L"You have successfully fixed") + L" " +
                std::to_wstring(totals.fixedItems) + L" " + texts.Read(L"Page6", L"items", L"items") + L".";
  // CleanedSizePart brings its own spaces, so 40 files of 3 MiB read "40 files (3 Mb) cleaned."
  // with the default texts.
  r.cleanedLine = std::to_wstring(totals.cleanedItems) + L" " + texts.Read(L"Page6", L"files", L"files") +
                  CleanedSizePart(totals.cleanedBytes) + texts.Read(L"Page6", L"Result2", L"cleaned") + L".";
  r.memoryLine = std::to_wstring(totals.releasedMemoryPercent) + L" " +
                 texts.Read(L"Page5", L"Result", L" % memory released !");
  r.friendPrompt = texts.Read(L"Page6", L"LetterString1", L"Recommend the software to a friend!");
  r.friendLink = texts.Read(L"Page6", L"LetterString2", L"Click here to send a letter!");
  r.closeCaption = Close(texts);
  return r;
}

std::wstring FriendLetterUrl(const ui::Texts& texts, std::wstring_view homePageUrl) {
  // Subject and body go in unencoded, and the home page address ends the body after a space.
  return L"mailto:?subject=" + texts.Read(L"Page6", L"LetterString3", L"Your PC is slow in boot-up and operation?") +
         L" &body=" + texts.Read(L"Page6", L"LetterString4", L"Speed up your PC in 5 simple steps!") + L" " +
         std::wstring(homePageUrl);
}

AboutTexts MakeAboutTexts(const ui::Texts& texts) {
  AboutTexts a;
  a.version = texts.Read(L"About", L"Version", L"Version") + L" " + kProductVersionText;
  a.internetPrompt = texts.Read(L"About", L"Internet", L"Internet") + L":";
  a.mailPrompt = texts.Read(L"About", L"E-mail", L"E-mail") + L":";
  a.closeCaption = Close(texts);
  return a;
}

std::wstring SupportMailTarget(std::wstring_view supportMailUrl) {
  std::wstring target(supportMailUrl);
  // An address without an at sign is returned unchanged; with one, the fixed subject is appended
  // as a query.
  if (target.find(L'@') != std::wstring::npos) target += L"?subject=Feedback - Tuvora v3.7";
  return target;
}

AdvertTexts MakeAdvertTexts(const ui::Texts& texts) {
  AdvertTexts a;
  a.title = texts.Read(L"Brivane", L"Message1", L"Want more performance?");
  a.tryWord = texts.Read(L"Brivane", L"Try", L"Try");
  a.message = texts.Read(L"Brivane", L"Message2", L"Brivane Prime makes your PC faster, error-free and more efficient!");
  a.dontShowAgain = texts.Read(L"Brivane", L"Message4", L"Do not show this window again");
  a.closeCaption = Close(texts);
  return a;
}

AdvertLayout AdvertLayoutFor(std::int32_t languageId, int tryWordWidth) {
  AdvertLayout l;
  switch (languageId) {
    // Returns early so that linkLeft keeps its fixed 220 instead of the width-based value computed
    // below.
    case 2:
      l.tryLeft = 220;
      l.linkTop = 62;
      l.linkLeft = 220;
      return l;  // the link goes under the word, not after it
    case 3: l.tryLeft = 180; break;
    case 4:
      l.checkLeft = 150;
      l.checkWidth = 110;
      break;
    case 5: l.checkLeft = 100; break;
    case 6:
      l.tryLeft = 170;
      l.checkLeft = 100;
      break;
    default: break;
  }
  // The link follows the try word with a 6-pixel gap: with tryLeft 184 and a word 40 pixels wide
  // it starts at 230.
  l.linkLeft = l.tryLeft + tryWordWidth + 6;
  return l;
}

}  // namespace tuvora::app
