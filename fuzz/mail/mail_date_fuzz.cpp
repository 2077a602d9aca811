// Parses Date values. Invariant: the result is 0 (no date) or a real date of
// the years 1..9999 moved by at most a day of zone offsets, and its yyyy-mm-dd
// form names the day it falls on.
#include <cstdint>
#include <string>

#include "engine/mail/mail_date.h"
#include "engine/mail/portable_services.h"
#include "fuzz/mail/fuzz_check.h"

using namespace tuvora::mail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FixedTimeZone zone(300);
  const MailDateTime date = MailDateToLocal(text, zone);
  MailDateTime first, last;
  EncodeDate(1, 1, 1, first);
  EncodeDate(9999, 12, 31, last);
  MAIL_FUZZ_CHECK(date == 0 || (date >= first - 2 && date <= last + 2));
  // The names of mail items show the date as yyyy-mm-dd, whatever the value.
  const std::string shown = FormatIsoDate(date);
  MAIL_FUZZ_CHECK(shown.size() == 10 && shown[4] == '-' && shown[7] == '-');
  if (date != 0) {
    MailDateTime again = 0;
    MAIL_FUZZ_CHECK(EncodeDate(std::stoi(shown.substr(0, 4)), std::stoi(shown.substr(5, 2)),
                               std::stoi(shown.substr(8, 2)), again));
    MAIL_FUZZ_CHECK(again <= date && date < again + 1);
  }
  const double zoneOffset = ParseZoneOffset(text);
  MAIL_FUZZ_CHECK(zoneOffset > -1 && zoneOffset < 1);
  return 0;
}
