// The tweaks page's read-back of the string value it shares with whatever
// else writes the registry: any text gives a number only when it is a whole
// decimal number in range, the row reads On only for a wait of 1 to 3000 ms,
// and only the exact text written counts as written.
#include "fuzz/common/fuzz_input.h"
#include "pages/tweaks/tweak_rules.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace tuvora::tweaks;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring text = tuvora::fuzz::Utf16Text(data, size);
  const int32_t number = DecimalOrZero(text);
  if (number != 0) {
    // Written back without sign or leading zeros, the number is the text's digits.
    std::wstring digits = text;
    if (digits.front() == L'+' || digits.front() == L'-') digits.erase(0, 1);
    digits.erase(0, std::min(digits.find_first_not_of(L'0'), digits.size()));
    std::wstring printed = std::to_wstring(number);
    if (printed.front() == L'-') printed.erase(0, 1);
    if (printed != digits || (number < 0) != (text.front() == L'-')) abort();
  }
  const Tweak& wait = TweakTable()[kTweakCount - 1];
  const TweakReading reading{TweakReading::Kind::Text, 0, text};
  if (IsTweakOn(wait, reading) != (number >= 1 && number <= kLongestWaitOnMs)) abort();
  if (HoldsWritten(wait, true, reading) != (text == kWaitOnText)) abort();
  if (HoldsWritten(wait, false, reading) != (text == kWaitOffText)) abort();
  if (IsTweakOn(TweakTable()[0], reading)) abort();  // a string never turns a DWORD row On
  return 0;
}
