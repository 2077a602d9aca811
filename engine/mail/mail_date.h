// Dates of the Date header in the RFC 822 forms met in mail: "Tue, 3 Jun 2003
// 08:15:00 +0200", "3-Jun-03", "Jun 3 2003", a time before the year, two-digit
// years (below 80: 20xx). A date is a date-time value: days since 30 December
// 1899 with the time of day as the fraction; 0 stands for no date.
#pragma once

#include <string>
#include <string_view>

#include "engine/mail/byte_io.h"

namespace tuvora::mail {

using MailDateTime = double;

// Parses the date and time; `text` is left holding what follows (the zone).
// 0 when the text is empty or any field is invalid.
MailDateTime ParseMailDate(std::string& text);
// "+hhmm" / "-hhmm" as a span of days; zone names and anything else give 0.
double ParseZoneOffset(std::string_view text);
// Local time minus UTC, as a span of days, from the bias the system reports.
double LocalUtcOffset(TimeZoneService& time_zone);
// The Date header's value in local time; 0 when there is no readable date.
MailDateTime MailDateToLocal(std::string_view text, TimeZoneService& time_zone);

// Calendar date -> date-time value; false when the date is not a real one.
bool EncodeDate(int year, int month, int day, MailDateTime& out);
// The calendar date of a date-time value as "yyyy-mm-dd" (0 is 1899-12-30;
// values outside the years 1..9999 count as 0).
std::string FormatIsoDate(MailDateTime date);

}  // namespace tuvora::mail
