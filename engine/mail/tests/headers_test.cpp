/*
 * Checks the header helpers against fixed inputs. TmIdHeaderList finds, folds and removes fields
 * that it keeps as raw lines. DecodeHeaderWords and its UTF-8 conversions turn encoded words into
 * text. Mail dates are read into day counts against a fixed zone. The small parsers cover
 * priority, comma lists and charset. Each test builds its own input and checks returned values, so
 * no test relies on another's state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/mail/code_pages.h"
#include "engine/mail/header_list.h"
#include "engine/mail/header_words.h"
#include "engine/mail/mail_date.h"
#include "engine/mail/portable_services.h"

namespace tuvora::mail {
namespace {

// A line starting with a tab or blank continues the field above it. Its leading blanks are dropped
// and nothing is put in their place, so three lines read as one word. HeaderName upper-cases the
// name, and a line with no colon has an empty name.
TEST(MailHeaderList, JoinsContinuationLinesWithoutASpaceAndIgnoresCase) {
  TmIdHeaderList headers;
  headers.Lines = {"Subject: first", "\tsecond", "  third", "X-Other: y", "NoColon"};
  EXPECT_EQ(headers.HeaderValue("SUBJECT"), "firstsecondthird");
  EXPECT_EQ(headers.HeaderName(3), "X-OTHER");
  EXPECT_EQ(headers.HeaderName(4), "");
  // IndexOfHeader counts raw lines, continuation lines included, so X-Other is at index 3 although
  // it is only the second field.
  EXPECT_EQ(headers.IndexOfHeader("x-other"), 3);
  EXPECT_EQ(headers.IndexOfHeader("Missing"), -1);
  EXPECT_EQ(headers.HeaderValue("Missing"), "");
}

// RFC 822's obsolete syntax: blanks between a field's name and its colon.
TEST(MailHeaderList, ANameFollowedByBlanksBeforeItsColonIsTheSameField) {
  TmIdHeaderList headers;
  headers.Lines = {"Subject :  hi", "Content-Type\t: text/plain;", " charset=koi8-r", "X-A b: c"};
  EXPECT_EQ(headers.HeaderValue("subject"), "hi");
  EXPECT_EQ(headers.HeaderValue("Content-Type"), "text/plain;charset=koi8-r");
  EXPECT_EQ(headers.HeaderName(0), "SUBJECT");
  EXPECT_EQ(headers.IndexOfHeader("content-type"), 1);
  EXPECT_EQ(headers.IndexOfHeader("X-A"), -1);  // a blank inside a name is no such form
  // A field found through the blank-before-colon form is written back as plain "Name: value".
  headers.SetHeaderValue("Subject", "new");
  EXPECT_EQ(headers.Lines[0], "Subject: new");
}

// Thirty words make a value too long for one line. It is folded into lines of at most 78
// characters in place of the old field and its continuation, so B stays last.
TEST(MailHeaderList, SetHeaderValueFoldsReplacesAndRemoves) {
  TmIdHeaderList headers;
  headers.Lines = {"A: 1", " cont", "B: 2"};
  std::string value;
  for (int i = 0; i < 30; ++i) value += "word" + std::to_string(i) + " ";
  headers.SetHeaderValue("A", value);
  ASSERT_GT(headers.Lines.size(), 2u);
  for (const std::string& line : headers.Lines) EXPECT_LE(line.size(), 78u) << line;
  EXPECT_EQ(headers.Lines.back(), "B: 2");
  // Reading joins without the fold spaces.
  std::string joined;
  // Reading drops the blanks at each fold, so both sides are compared with every space removed.
  for (char c : value) {
    if (c != ' ') joined += c;
  }
  std::string read = headers.HeaderValue("A");
  read.erase(std::remove(read.begin(), read.end(), ' '), read.end());
  EXPECT_EQ(read, joined);
  // An empty value removes the field together with its continuation line.
  headers.SetHeaderValue("A", "");
  EXPECT_EQ(headers.Lines, std::vector<std::string>{"B: 2"});
  headers.SetHeaderValue("C", "x \"quoted text that must not break\"");
  EXPECT_EQ(headers.HeaderValue("c"), "x \"quoted text that must not break\"");
}

// Each row gives the raw text, the decoded bytes, the reported charset and whether a bad escape
// was seen. With several words, the charset is the last word's, as the x y row shows.
TEST(MailHeaderWords, DecodesQAndBWordsWithTheirCharset) {
  struct Row {
    std::string text, decoded, charset;
    bool malformed = false;
  } rows[] = {
      {"=?iso-8859-1?Q?Caf=E9_au_lait?=", "Caf\xE9 au lait", "iso-8859-1"},
      {"=?koi8-r?B?8NLJ18XU?=", "\xF0\xD2\xC9\xD7\xC5\xD4", "koi8-r"},
      {"=?us-ascii?Q?" "?=", "", "us-ascii"},                      // empty payload
      {"=?a?Q?x?= =?b?Q?y?=", "x y", "b"},                       // the blank between stays
      {"pre =?x?B?QQ==?= post", "pre A post", "x"},              // fill gives NULs, removed
      {"=?x?Q?=ZZ_ok?=", "=ZZ ok", "x", true},                   // non-hex pair kept literally, and told
      {"=?x?Q?ok=4?=", "ok=4", "x"},                             // fewer than two after '=': itself
      {"no words =? here", "no words =? here", ""},
      {"=?x?Q?=3D?x?Q?y?=?=", "=?x?Q?y?=", "x"},                 // the first decoded byte is not rescanned
      {"=?x?Q?_=3D?x?Q?y?=?=", " y", "x"},                      // the rest of the decoded text is
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const DecodedWords got = DecodeHeaderWords(row.text);
    EXPECT_EQ(got.text, row.decoded);
    EXPECT_EQ(got.charset, row.charset);
    EXPECT_EQ(got.malformed, row.malformed);
  }
}

// HeaderTextToUtf8 converts the decoded bytes by their one reported charset, here given in upper
// case. Text with no encoded word comes back unchanged.
TEST(MailHeaderWords, ConvertsDecodedWordsToUtf8) {
  BuiltinCodePages code_pages;
  EXPECT_EQ(HeaderTextToUtf8(DecodeHeaderWords("=?iso-8859-1?Q?Caf=E9?="), code_pages), "Caf\xC3\xA9");
  EXPECT_EQ(HeaderTextToUtf8(DecodeHeaderWords("=?KOI8-R?B?8NLJ18XU?="), code_pages),
            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");  // Привет
  EXPECT_EQ(HeaderTextToUtf8(DecodeHeaderWords("plain"), code_pages), "plain");
}

// Each word is converted by its own charset, and the blank between two adjacent words is dropped.
// A '*' suffix on a charset name does not stop its conversion.
TEST(MailHeaderWords, DisplayTextConvertsEachWordByItsOwnCharset) {
  BuiltinCodePages code_pages;
  struct Row {
    std::string raw, utf8;
  } rows[] = {
      {"=?iso-8859-1?Q?Caf=E9?= =?KOI8-R*ru?B?8NLJ18XU?=", "Caf\xC3\xA9\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"Re: =?utf-8?Q?=C3=A9t=C3=A9?= ok", "Re: \xC3\xA9t\xC3\xA9 ok"},
      {"caf\xE9 =?x-unknown?Q?=E9?=", "caf\xC3\xA9 \xC3\xA9"},        // Latin-1 where nothing else is known
      {"=?a?Q?=3D?b?Q?x?=?=", "=?b?Q?x?="},                         // decoded text is not decoded again
      {"=?broken?Q?no end", "=?broken?Q?no end"},
      {"\xC3\xA9 plain UTF-8", "\xC3\xA9 plain UTF-8"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.raw);
    EXPECT_EQ(DecodeHeaderToUtf8(row.raw, code_pages), row.utf8);
  }
}

TEST(MailHeaderWords, TurnsIso2022JpIntoShiftJis) {
  // ESC $ B "0!" ESC ( B  ->  0x88 0x9F ; then plain "a".
  EXPECT_EQ(JisToShiftJis("\x1B$B0!\x1B(Ba"), "\x88\x9F" "a");
  EXPECT_EQ(JisToShiftJis("ab\x1B"), "ab");
  EXPECT_EQ(JisToShiftJis("\x1B$B0"), "");  // a lone byte in two-byte mode is dropped
}

// Adds the time of day as a share of 86400 seconds to EncodeDate's whole day. For example, 06:15
// adds 22500/86400, about 0.2604.
double Utc(int y, int mo, int d, int h, int mi, int s) {
  double date;
  EncodeDate(y, mo, d, date);
  return date + (h * 3600 + mi * 60 + s) / 86400.0;
}

// The zone is UTC, so each expected value is the sender's time minus its offset. For example,
// 08:15 at +0200 gives 06:15, and 10:00 at -0130 gives 11:30. Every row that fails to parse gives
// 0.
TEST(MailDates, ParsesTheFormsOfTheDateHeaderToLocalTime) {
  FixedTimeZone utc(0);
  struct Row {
    const char* text;
    double expected;
  } rows[] = {
      {"Tue, 3 Jun 2003 08:15:00 +0200", Utc(2003, 6, 3, 6, 15, 0)},
      {"Tue, 3 Jun 03 08:15:00 GMT", Utc(2003, 6, 3, 8, 15, 0)},
      {"3 Jun 99", Utc(1999, 6, 3, 0, 0, 0)},
      {"3-Jun-2003", Utc(2003, 6, 3, 0, 0, 0)},
      {"Jun 3 2003 10:00:00 -0130", Utc(2003, 6, 3, 11, 30, 0)},
      {"Tue 3 Jun 2003 08:15:00", 0},        // no comma after the day name
      {"3 Jun 2003 25:00:00", 0},            // no such time
      {"31 Feb 2003", 0},                    // no such day
      {"", 0},                               // no date stays no date
      {"garbage", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_NEAR(MailDateToLocal(row.text, utc), row.expected, 1e-7);
  }
  // The zone's minutes carry the opposite sign to the header form: -120 puts local time two hours
  // after UTC.
  FixedTimeZone berlin_summer(-120);
  EXPECT_NEAR(MailDateToLocal("Tue, 3 Jun 2003 08:15:00 +0200", berlin_summer), Utc(2003, 6, 3, 8, 15, 0), 1e-7);
  EXPECT_NEAR(Utc(1899, 12, 30, 0, 0, 0), 0.0, 1e-9);
}

// The result is a fraction of a day, so +0200 gives 2/24. A doubled minus still reads as negative.
// A zone name, an hour field of 25 or empty text each give 0.
TEST(MailDates, ReadsTheZoneOffset) {
  EXPECT_NEAR(ParseZoneOffset("+0200"), 2 / 24.0, 1e-9);
  EXPECT_NEAR(ParseZoneOffset("--0530"), -5.5 / 24.0, 1e-9);
  EXPECT_EQ(ParseZoneOffset("EST"), 0);
  EXPECT_EQ(ParseZoneOffset("+2500"), 0);
  EXPECT_EQ(ParseZoneOffset(""), 0);
}

// SplitCommaList trims items, drops empty ones and keeps a comma inside quotes. SplitCharset cuts
// the type at the first ';' and returns everything after "charset=" as the charset, including
// later parameters.
TEST(MailHeaderValues, PrioritiesCommaListsAndCharsets) {
  EXPECT_EQ(ParsePriority("urgent"), mpHigh);
  EXPECT_EQ(ParsePriority("non-urgent"), mpHigh);
  EXPECT_EQ(ParsePriority("non-priority"), mpLow);
  EXPECT_EQ(ParsePriority("1 (Highest)"), mpHighest);
  EXPECT_EQ(ParsePriority("5"), mpLowest);
  EXPECT_EQ(ParsePriority(""), mpNormal);
  EXPECT_EQ(ParsePriority("9"), 8);

  EXPECT_EQ(SplitCommaList(" a, \"b, c\" ,,d "), (std::vector<std::string>{"a", "\"b, c\"", "d"}));

  const ContentTypeParts parts = SplitCharset("text/plain; charset=\"koi8-r\"; format=flowed");
  EXPECT_EQ(parts.content_type, "text/plain");
  EXPECT_EQ(parts.charset, "\"koi8-r\"; format=flowed");
  EXPECT_EQ(SplitCharset("text/plain; xcharset=a").charset, "");
  EXPECT_EQ(SplitCharset("text/plain; charset x").content_type, "text/plain");
  EXPECT_EQ(SplitCharset("text/plain; charset x").charset, "");
}

}  // namespace
}  // namespace tuvora::mail
