// What the mail-file category reports per message: the item names with their
// charset conversions and dates, why a message needs its raw text scanned, and
// how the reader goes on past a message that fails to read.
#include <gtest/gtest.h>

#include "engine/mail/scan_names.h"
#include "engine/mail/tests/mail_test_util.h"

namespace tuvora::mail {
namespace {

using testing::MessageRig;

// "Привет" in KOI8-R and in Windows-1251.
const std::string kKoiHello = "\xF0\xD2\xC9\xD7\xC5\xD4";
const std::string kWinHello = "\xCF\xF0\xE8\xE2\xE5\xF2";

// Each row reads one message and checks the name built from the path, the separator and a
// bracketed From, Subject and Date; subjects and sender names arrive in Windows-1251 whatever
// charset the headers used, and a message with no Date header shows 1899-12-30, the zero date.
TEST(MailScanNames, MessageNamesCarrySenderSubjectAndDateInWindows1251) {
  struct Row {
    const char* what;
    std::string headers;
    std::string name;
  };
  const Row rows[] = {
      {"plain", "From: Ann <ann@example.com>\nSubject: hello\nDate: Tue, 3 Jun 2003 08:15:00 +0000\n",
       "C:\\in\\a.eml/[From: Ann <ann@example.com>, Subject: hello, Date: 2003-06-03]"},
      {"KOI8-R encoded subject", "From: b@example.com\nSubject: =?koi8-r?B?8NLJ18XU?=\nDate: 1 Jan 2010 00:00 +0000\n",
       "C:\\in\\a.eml/[From: b@example.com, Subject: " + kWinHello + ", Date: 2010-01-01]"},
      {"message charset for raw KOI8-R headers",
       "From: c@example.com\nSubject: " + kKoiHello + "\nContent-Type: text/plain; charset=koi8-r\n",
       "C:\\in\\a.eml/[From: c@example.com, Subject: " + kWinHello + ", Date: 1899-12-30]"},
      {"KOI8-R sender name", "From: =?KOI8-R?Q?=F0=D2=C9=D7=C5=D4?= <d@example.com>\nSubject: s\n",
       "C:\\in\\a.eml/[From: \"" + kWinHello + "\" <d@example.com>, Subject: s, Date: 1899-12-30]"},
  };
  // Every row gets a fresh rig, so no decoded state carries over from one row to the next.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MessageRig rig;
    // A lone message with no mbox separator reads as the last one, kMailReadLast.
    ASSERT_EQ(rig.Load(row.headers + "\nbody\n"), kMailReadLast);
    EXPECT_EQ(MessageScanName("C:\\in\\a.eml", "/", rig.message), row.name);
  }
}

// Names of parts hang off the message name through the separator the caller passes, here "|".
TEST(MailScanNames, PartsAndAttachmentsAreNamedUnderTheirMessage) {
  MessageRig rig;
  ASSERT_EQ(rig.Load("Subject: s\nContent-Type: multipart/mixed; boundary=b\n\n"
                     "--b\nContent-Type: text/plain; name==?koi8-r?Q?=F0=D2=C9=D7=C5=D4?=.txt\n\nx\n"
                     "--b\nContent-Type: text/plain\n\ny\n--b--\n"),
            kMailReadLast);
  // The part with the encoded name= comes first, so it is the attachment at index 0, and the plain
  // part is index 1.
  ASSERT_EQ(rig.message.MessageParts.size(), 2u);
  const TmIdAttachment* attachment = rig.Attachment(0);
  ASSERT_NE(attachment, nullptr);
  // The name parameter is decoded from KOI8-R and converted to Windows-1251, and its ".txt" suffix
  // is kept.
  EXPECT_EQ(AttachmentScanName("M", "|", *attachment, rig.message), "M|" + kWinHello + ".txt");
  EXPECT_EQ(TextPartScanName("M", "|", 1), "M|part1");
  // The undecoded name puts the reason in parentheses after a fixed phrase.
  EXPECT_EQ(UndecodedScanName("M", "|", "read result 289"), "M|undecoded message (read result 289)");
}

// The fraction of a date is the time of day: 2024-02-29 plus 0.75 (18:00) still formats as that
// day.
TEST(MailScanNames, DatesFormatAsYearMonthDay) {
  MailDateTime date = 0;
  ASSERT_TRUE(EncodeDate(2024, 2, 29, date));
  EXPECT_EQ(FormatIsoDate(date + 0.75), "2024-02-29");
  EXPECT_EQ(FormatIsoDate(0), "1899-12-30");
  // Year 1 lies far below zero on this scale and still formats with four zero-padded digits.
  ASSERT_TRUE(EncodeDate(1, 1, 1, date));
  EXPECT_EQ(FormatIsoDate(date), "0001-01-01");
  // A value too large for any calendar date falls back to the zero date rather than failing.
  EXPECT_EQ(FormatIsoDate(1e300), "1899-12-30");
}

// An empty reason means the message was read in full, so no raw scan is needed.
TEST(MailScanNames, TheReasonForARawScanNamesTheFailureOrTheCap) {
  MessageRig rig;
  ASSERT_EQ(rig.Load("Subject: s\n\nbody\n"), kMailReadLast);
  EXPECT_EQ(UndecodedReason(kMailReadLast, rig.message), "");
  // A failed part decode reports its numeric read result.
  EXPECT_EQ(UndecodedReason(kMailDecodePartFailed, rig.message), "read result 289");
  rig.message.PartsCapped = true;
  // The parts cap is reported even when the read result is kMailReadMore.
  EXPECT_EQ(UndecodedReason(kMailReadMore, rig.message), "parts past 10000");
  // The parts flag is cleared first so that the text cap is checked on its own.
  rig.message.PartsCapped = false;
  rig.message.TextCapped = true;
  EXPECT_EQ(UndecodedReason(kMailReadLast, rig.message), "text past 64 MiB");

  // Deep nesting is no cap: every level is decoded, nothing is left undecoded.
  std::string data = "Content-Type: multipart/mixed; boundary=b0\n\n";
  // Each level opens a multipart whose boundary is declared one level up, giving 40 nested
  // multiparts with the text at the bottom.
  for (std::size_t i = 1; i <= 40; ++i)
    data += "--b" + std::to_string(i - 1) + "\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n";
  data += "--b40\n\ndeep\n";
  // Loading again clears the TextCapped flag set by hand above, so the reason is empty once more.
  ASSERT_EQ(rig.Load(data), kMailReadLast);
  EXPECT_EQ(UndecodedReason(kMailReadLast, rig.message), "");
  ASSERT_NE(rig.Text(40), nullptr);
  EXPECT_EQ(rig.Text(40)->Lines, std::vector<std::string>{"deep"});
  ASSERT_EQ(rig.Load("Subject: s\n\nbody\n"), kMailReadLast);
  EXPECT_EQ(UndecodedReason(kMailReadLast, rig.message), "");
}

// A UU block whose first data line fits neither alphabet (lower case is no UU
// character, ')' no XX one) fails to decode (289).
const std::string kShortUuBlock = "begin 644 short.bin\n#86)c\n`\nend\n";

// The second message fails, yet its end is still found, so scanning can resume at the third.
TEST(MailFailedRead, TheNextMessageOfAnMboxIsFoundPastAMessageThatFails) {
  const std::string first = "From a Mon Jan 1 00:00:00 2001\nSubject: one\n\nfine\n\n";
  const std::string second = "From b Mon Jan 1 00:00:00 2001\nSubject: two\n\n" + kShortUuBlock + "tail\n\n";
  const std::string third = "From c Mon Jan 1 00:00:00 2001\nSubject: three\n\nlast\n";
  MessageRig rig;
  rig.opener.files["box"] = first + second + third;
  ASSERT_EQ(rig.message.LoadMessageFile("box", 0), kMailReadMore);
  const std::int64_t second_at = rig.message.NextMessageOffset;
  // After a successful read the next offset points at the byte where "From b" begins.
  EXPECT_EQ(second_at, static_cast<std::int64_t>(first.size()));
  ASSERT_EQ(rig.message.LoadMessageFile("box", second_at), kMailDecodePartFailed);
  EXPECT_EQ(rig.message.NextMessageOffset, static_cast<std::int64_t>(first.size() + second.size()));
  // The failed read leaves no temporary files behind.
  EXPECT_TRUE(rig.temp.Files().empty());
  ASSERT_EQ(rig.message.LoadMessageFile("box", rig.message.NextMessageOffset), kMailReadLast);
  EXPECT_EQ(rig.message.Subject, "three");
}

// Without a leading "From " line the input is no mbox, so a later "From x" line never starts a new
// message.
TEST(MailFailedRead, NoNextMessageIsKnownOutsideAnMboxOrAfterACancel) {
  MessageRig rig;
  ASSERT_EQ(rig.Load("Subject: one\n\n" + kShortUuBlock + "\n\nFrom x\nSubject: not split\n"),
            kMailDecodePartFailed);
  EXPECT_EQ(rig.message.NextMessageOffset, -1);

  const std::string first = "From a Mon Jan 1 00:00:00 2001\nSubject: one\nContent-Type: text/plain; name=x\n"
                            "Content-Transfer-Encoding: base64\n\n" +
                            testing::Wrap(testing::Base64(std::string(60000, 'z')), 76) + "\n";
  // The notify callback asks to cancel as soon as it is called; the 60000-byte base64 part gives
  // it a point at which to be called.
  rig.message.MessageCodeNotify = [](const void*, int, int& need_cancel) { need_cancel = 1; };
  ASSERT_EQ(rig.Load(first + "From b Mon Jan 1 00:00:00 2001\nSubject: two\n\nx\n"), kMailCancelled);
  // A cancelled read reports no next message, even though a second one follows.
  EXPECT_EQ(rig.message.NextMessageOffset, -1);
}

}  // namespace
}  // namespace tuvora::mail
