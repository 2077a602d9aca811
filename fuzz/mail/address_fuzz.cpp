// Parses address lists and single addresses. Invariants: no more items than
// separators allow, and every item renders.
#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/mail/addresses.h"
#include "fuzz/mail/fuzz_check.h"

using namespace tuvora::mail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TmIdEMailAddressList list;
  ParseAddressList(list, text);
  // Each comma or semicolon can split off at most one more item, so "a,b;c" (two separators)
  // allows at most three items, and text with none allows one.
  const auto separators = static_cast<std::size_t>(std::count(text.begin(), text.end(), ',') +
                                                   std::count(text.begin(), text.end(), ';'));
  MAIL_FUZZ_CHECK(list.Count() <= separators + 1);
  // Only checks that rendering each parsed item does not crash; the text is dropped.
  for (const TmIdEMailAddressItem& item : list.Items) (void)item.Text();
  TmIdEMailAddressItem single;
  // The whole input as one address: its address and name parts must each fit within the input's
  // length.
  single.SetText(text);
  MAIL_FUZZ_CHECK(single.Address.size() <= text.size() && single.Name.size() <= text.size());
  (void)single.Text();
  return 0;
}
