/*
 * Parses the text of a mail Date header into a day-count date-time value, and formats such values
 * back as calendar dates. ParseMailDate takes the day name, the date fields, the year and the
 * clock off the front of a string that it shortens as it goes, and leaves the zone text behind.
 * MailDateToLocal then subtracts the parsed zone offset and adds the system's own offset.
 * kDaysFrom1899To1970 moves the civil-date helpers' day numbers onto this file's epoch.
 */
#include "engine/mail/mail_date.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "common/civil_date.h"
#include "engine/mail/text_util.h"

namespace tuvora::mail {

namespace {

constexpr std::string_view kDayNames[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
constexpr std::string_view kMonthNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Returns 1..12 for a month name in any letter case and 0 otherwise. ParseMailDate uses that 0 to
// tell a day-first date from a month-first one.
int MonthNumber(std::string_view token) {
  for (int i = 0; i < 12; ++i) {
    if (EqualsIgnoreCase(token, kMonthNames[i])) return i + 1;
  }
  return 0;
}

bool IsDayName(std::string_view token) {
  for (std::string_view name : kDayNames) {
    if (EqualsIgnoreCase(token, name)) return true;
  }
  return false;
}

// Text up to the next `separator` (all of it when there is none), removed
// together with the separator, then leading blanks removed.
std::string TakeField(std::string& text, char separator) {
  const std::size_t at = text.find(separator);
  std::string field = text.substr(0, at);
  // When the separator is missing, the whole text becomes the field and text is left empty, so
  // every later field comes out empty.
  text = at == std::string::npos ? std::string() : std::string(TrimLeft(std::string_view(text).substr(at + 1)));
  return field;
}

}  // namespace

std::string FormatIsoDate(MailDateTime date) {
  // floor drops the time-of-day fraction, so 2.75 and 2.0 print the same day. A negative fraction
  // rounds down to the earlier day.
  if (!std::isfinite(date) || date < -693593.0 || date > 2958465.0) date = 0;  // outside years 1..9999
  const CivilDate civil = CivilFromDays(static_cast<std::int64_t>(std::floor(date)) - kDaysFrom1899To1970);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(civil.year), civil.month, civil.day);
  return text;
}

bool EncodeDate(int year, int month, int day, MailDateTime& out) {
  // IsCivilDate rejects dates such as 31 April before any day number is computed, so out is left
  // untouched when false is returned.
  if (!IsCivilDate(year, month, day)) return false;
  out = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                            kDaysFrom1899To1970);
  return true;
}

MailDateTime ParseMailDate(std::string& text) {
  text = std::string(Trim(text));
  if (text.empty()) return 0;
  // A leading day name is dropped together with everything up to its comma. With no comma the
  // whole text is dropped, the month comes out 0, and the parse yields no date.
  if (text.size() >= 3 && IsDayName(std::string_view(text).substr(0, 3))) {
    const std::size_t comma = text.find(',');
    text = comma == std::string::npos ? std::string() : std::string(TrimLeft(std::string_view(text).substr(comma + 1)));
  }
  const std::size_t dash = text.find('-');
  const std::size_t space = text.find(' ');
  // Dashes separate the fields only when the first dash follows at least one byte and comes before
  // the first space. "3-Jun-03" uses '-', while in "3 Jun 2003 -0500" the dash follows a space, so
  // ' ' is used.
  const char separator = (dash != std::string::npos && dash >= 1 && dash < space) ? '-' : ' ';
  const std::size_t first_end = text.find(separator);
  int day, month;
  // For "Jun 3 2003" the first token is a month, so month is 6 and day is 3; "3 Jun 2003" is read
  // day first. A day that is not a number falls back to 1.
  if (MonthNumber(std::string_view(text).substr(0, first_end)) != 0) {
    month = MonthNumber(TakeField(text, separator));
    day = IntegerOr(TakeField(text, separator), 1);
  } else {
    day = IntegerOr(TakeField(text, separator), 1);
    month = MonthNumber(TakeField(text, separator));
  }
  // The year always ends at a space, even in the dash form: "3-Jun-03 10:00" gives the year token
  // "03".
  std::string year_token = TakeField(text, ' ');
  int year = IntegerOr(year_token, 1900);
  if (year == 1900) {
    // The time came before the year: the year is the rest, the time the token.
    year = IntegerOr(text, 1900);
    text = year_token;
  }
  // Two-digit years are widened here: 3 becomes 2003 and 85 becomes 1985. Four-digit years pass
  // unchanged.
  const auto short_year = static_cast<std::uint16_t>(year);
  if (short_year < 80) year = 2000 + short_year;
  else if (short_year <= 99) year = 1900 + short_year;
  MailDateTime date;
  if (!EncodeDate(year, month, day, date)) return 0;
  // Without a colon the rest is not a clock and stays as the zone text, so the date keeps a zero
  // fraction.
  if (text.find(':') != std::string::npos) {
    std::string clock = TakeField(text, ' ');
    const int hours = IntegerOr(TakeField(clock, ':'), 0);
    const int minutes = IntegerOr(TakeField(clock, ':'), 0);
    const int seconds = IntegerOr(TakeField(clock, ' '), 0);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) return 0;
    // For 08:15:00 this adds 29700 / 86400 = 0.34375 of a day.
    date += (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
  }
  text = std::string(TrimLeft(text));
  return date;
}

double ParseZoneOffset(std::string_view text) {
  text = Trim(text);
  std::size_t signs = 0;
  while (signs < text.size() && (text[signs] == '+' || text[signs] == '-')) ++signs;
  // Repeated signs are cut down to the last one, so "--0500" becomes "-0500".
  if (signs > 1) text.remove_prefix(signs - 1);
  text = Trim(text).substr(0, 5);
  if (text.empty() || (text[0] != '+' && text[0] != '-')) return 0;
  // Each digit pair is read by its position. A text too short yields an empty view, which falls
  // back to -1 and so ends in 0 below.
  auto digits = [text](std::size_t from) { return from < text.size() ? text.substr(from, 2) : std::string_view(); };
  const int hours = IntegerOr(digits(1), -1);
  const int minutes = IntegerOr(digits(3), -1);
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return 0;
  // "+0200" gives 120 / 1440, about 0.0833 of a day; "-0530" gives -330 / 1440.
  const double span = (hours * 60.0 + minutes) / 1440.0;
  return text[0] == '-' ? -span : span;
}

double LocalUtcOffset(TimeZoneService& time_zone) {
  const int bias = time_zone.CurrentBiasMinutes();
  // The bias counts UTC minus local time in minutes, hence the negation: a bias of -60 gives +60 /
  // 1440.
  return -bias / 1440.0;
}

MailDateTime MailDateToLocal(std::string_view text, TimeZoneService& time_zone) {
  std::string rest(text);
  const MailDateTime date = ParseMailDate(rest);
  // No date stays no date: moving 0 by the local offset would invent one.
  if (date == 0) return 0;
  // Zone text shorter than five bytes, such as "GMT", counts as UTC.
  const double zone = rest.size() >= 5 ? ParseZoneOffset(rest) : 0;
  // A time written at +0200 is moved back two hours to UTC, then forward by the local offset.
  return date - zone + LocalUtcOffset(time_zone);
}

}  // namespace tuvora::mail
