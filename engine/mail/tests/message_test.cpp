/*
 * Runs TmIdMessage::LoadMessageFile end to end through MessageRig. Each test puts a message or
 * mailbox into the in-memory files and loads it. It then checks the returned kMail code, the
 * parsed fields, Body, the MessageParts list of texts and attachments, and the bytes each
 * attachment left with the temp service. A mailbox is read one message per call, with
 * NextMessageOffset passed back in until kMailReadLast. MessageCodeNotify and AttachmentStored are
 * set before Load to watch or cancel a read, and the last group tests TmIdMIMEBoundary and
 * BoundaryOfContentType alone.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/api/limits.h"
#include "engine/mail/message.h"
#include "engine/mail/tests/mail_test_util.h"

namespace tuvora::mail {
namespace {

using testing::Base64;
using testing::Crlf;
using testing::MessageRig;
using testing::SampleBytes;
using testing::UuLines;
using testing::Wrap;
using Lines = std::vector<std::string>;

// The second body's "From inside a line" is body text and must not start a message, as the offsets
// checked below show.
const std::string kThreeMessages =
    "From alice@example.com Mon Jan  1 10:00:00 2001\n"
    "Subject: one\n\nfirst body\n\n"
    "From bob@example.com Mon Jan  1 11:00:00 2001\n"
    "Subject: two\n\nsecond body\nFrom inside a line\n\n"
    "From carol@example.com Mon Jan  1 12:00:00 2001\n"
    "Subject: three\n\nthird body\n";

// While another message follows, each call returns kMailReadMore and sets NextMessageOffset to the
// byte offset of the next "From " line. The empty line before that separator stays in the body.
// The last call returns kMailReadLast with offset -1.
TEST(MailMessage, ReadsAThreeMessageMboxOneMessagePerCall) {
  MessageRig rig;
  const std::size_t second = kThreeMessages.find("From bob");
  const std::size_t third = kThreeMessages.find("From carol");
  EXPECT_EQ(rig.Load(kThreeMessages), kMailReadMore);
  EXPECT_EQ(rig.message.Subject, "one");
  EXPECT_EQ(rig.message.NextMessageOffset, static_cast<std::int64_t>(second));
  EXPECT_EQ(rig.message.Body, (Lines{"first body", ""}));

  EXPECT_EQ(rig.message.LoadMessageFile("msg.eml", rig.message.NextMessageOffset), kMailReadMore);
  EXPECT_EQ(rig.message.Subject, "two");
  EXPECT_EQ(rig.message.NextMessageOffset, static_cast<std::int64_t>(third));

  EXPECT_EQ(rig.message.LoadMessageFile("msg.eml", rig.message.NextMessageOffset), kMailReadLast);
  EXPECT_EQ(rig.message.Subject, "three");
  EXPECT_EQ(rig.message.NextMessageOffset, -1);
}

// A reply quoting "From: ..." after an empty line, as mailbox writers leave it (they escape
// "From " only), is one message.
TEST(MailMessage, AQuotedFromFieldAfterAnEmptyLineStaysInItsMessage) {
  // Run once with LF and once with CR LF line ends. The expected offset is searched in the
  // converted data, so it counts the CR bytes.
  for (const bool crlf : {false, true}) {
    SCOPED_TRACE(crlf);
    std::string data =
        "From alice@example.com Mon Jan  1 10:00:00 2001\nSubject: reply\n"
        "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nDone.\n\n"
        "From: Boss <boss@example.com>\nSent: Monday\n\nPlease.\n--b\n"
        "Content-Type: application/x; name=f.bin\nContent-Transfer-Encoding: base64\n\n" + Base64("attached") +
        "\n--b--\n\nFrom bob@example.com Mon Jan  1 11:00:00 2001\nSubject: next\n\nsecond\n";
    if (crlf) data = Crlf(data);
    MessageRig rig;
    ASSERT_EQ(rig.Load(data), kMailReadMore);
    EXPECT_EQ(rig.message.Subject, "reply");
    // The quoted fields stay inside text part 0, so the multipart goes on and the base64
    // attachment is part 1.
    ASSERT_NE(rig.Attachment(1), nullptr);
    EXPECT_EQ(rig.Stored(*rig.Attachment(1)), "attached");
    EXPECT_EQ(rig.message.NextMessageOffset, static_cast<std::int64_t>(data.find("From bob")));
    EXPECT_EQ(rig.message.LoadMessageFile("msg.eml", rig.message.NextMessageOffset), kMailReadLast);
    EXPECT_EQ(rig.message.Subject, "next");
  }
}

TEST(MailMessage, ReadsACrlfMboxOneMessagePerCall) {
  const std::string data = Crlf(kThreeMessages);
  MessageRig rig;
  EXPECT_EQ(rig.Load(data), kMailReadMore);
  EXPECT_EQ(rig.message.Subject, "one");
  // The offsets come from the CR LF data, so NextMessageOffset counts every CR before the
  // separator.
  EXPECT_EQ(rig.message.NextMessageOffset, static_cast<std::int64_t>(data.find("From bob")));
  EXPECT_EQ(rig.message.LoadMessageFile("msg.eml", rig.message.NextMessageOffset), kMailReadMore);
  EXPECT_EQ(rig.message.Subject, "two");
  EXPECT_EQ(rig.message.NextMessageOffset, static_cast<std::int64_t>(data.find("From carol")));
  EXPECT_EQ(rig.message.LoadMessageFile("msg.eml", rig.message.NextMessageOffset), kMailReadLast);
  EXPECT_EQ(rig.message.Subject, "three");
  EXPECT_EQ(rig.message.Body.back(), "third body");
}

TEST(MailMessage, ReadsAFileWithoutTheProbeAsOneMessage) {
  MessageRig rig;
  // With the leading "From " line cut off, the later "From " lines are body text and the whole
  // file is one message.
  EXPECT_EQ(rig.Load(kThreeMessages.substr(kThreeMessages.find('\n') + 1)), kMailReadLast);
  EXPECT_EQ(rig.message.Subject, "one");
  EXPECT_EQ(rig.message.NextMessageOffset, -1);
  EXPECT_EQ(rig.message.Body.back(), "third body");
}

TEST(MailMessage, ABodyLineWithoutAnEndIsHeldNoLongerThanTheLineBound) {
  MessageRig rig;
  // The data ends in a line with no line end that is longer than kMaxLineBytes. No body line held
  // may exceed the bound, yet some of that text must be kept.
  rig.Load("Subject: long\n\n" + std::string(zarnkit::limits::kMaxLineBytes + 1000, 'a'));
  for (const std::string& line : rig.message.Body) EXPECT_LE(line.size(), zarnkit::limits::kMaxLineBytes);
  ASSERT_FALSE(rig.message.Body.empty());
}

TEST(MailMessage, HeaderSectionRules) {
  MessageRig rig;
  // An empty first line means there is no header section, so the result is kMailNoHeader and Body
  // stays empty.
  EXPECT_EQ(rig.Load("\nSubject: late\n\nbody\n"), kMailNoHeader);
  EXPECT_TRUE(rig.message.Body.empty());

  // The header section ends at a field whose name holds a non-ASCII byte. That line is lost, and
  // the lines after it become body.
  EXPECT_EQ(rig.Load("Subject: caf\xE9\nX-B\xE4" "d: v\nTo: a@b.c\n\nbody\n"), kMailReadLast);
  EXPECT_EQ(rig.message.Subject, "caf\xE9");  // bytes after the blank are accepted
  EXPECT_EQ(rig.message.Headers.Lines, Lines{"Subject: caf\xE9"});
  EXPECT_EQ(rig.message.Body, (Lines{"To: a@b.c", "", "body"}));  // the bad line itself is lost
}

// Encoded words decode in Subject and in the From display name, and each keeps its charset. In To,
// the quoted comma stays in the name and the group label before bob's address is no item, which
// gives two recipients.
TEST(MailMessage, AppliesHeaderFields) {
  MessageRig rig;
  ASSERT_EQ(rig.Load("From: =?koi8-r?B?8NLJ18XU?= <p@example.com>\n"
                     "To: \"Doe, Jane\" <jane@example.com>, Team: bob@example.com;\n"
                     "Cc: carol@example.com\n"
                     "Subject: =?iso-8859-1?Q?Caf=E9_au_lait?=\n"
                     "Date: Tue, 3 Jun 2003 08:15:00 +0200\n"
                     "X-Priority: 1 (Highest)\n"
                     "Content-Type: text/plain; charset=\"koi8-r\"\n"
                     "Newsgroups: a.b, c.d\n"
                     "Message-Id: <id@x>\n\nhello\n"),
            kMailReadLast);
  const TmIdMessage& m = rig.message;
  EXPECT_EQ(m.Subject, "Caf\xE9 au lait");
  EXPECT_EQ(m.CharSetSubject, "iso-8859-1");
  EXPECT_EQ(m.From.Name, "\xF0\xD2\xC9\xD7\xC5\xD4");
  EXPECT_EQ(m.From.Address, "p@example.com");
  EXPECT_EQ(m.CharSetFrom, "koi8-r");
  ASSERT_EQ(m.Recipients.Count(), 2u);
  EXPECT_EQ(m.Recipients.Items[0].Name, "Doe, Jane");
  EXPECT_EQ(m.Recipients.Items[1].Address, "bob@example.com");
  EXPECT_EQ(m.CCList.Count(), 1u);
  double expected;
  EncodeDate(2003, 6, 3, expected);
  // 08:15 at +0200 is 06:15 UTC, which is 6.25 hours, or 6.25/24 of a day after the date's start.
  EXPECT_NEAR(m.Date, expected + 6.25 / 24, 1e-7);
  EXPECT_EQ(m.Priority, mpHighest);
  EXPECT_EQ(m.ContentType, "text/plain");
  EXPECT_EQ(m.CharSet, "\"koi8-r\"");
  EXPECT_EQ(m.NewsGroups, (Lines{"a.b", "c.d"}));
  EXPECT_EQ(m.MessageId, "<id@x>");
  EXPECT_EQ(m.Body, Lines{"hello"});
}

TEST(MailMessage, UueBlockInPlainTextBecomesAnAttachment) {
  const std::string payload = SampleBytes(100);
  MessageRig rig;
  // The "begin" line opens a UU block that runs to its "end" line, and the lone '`' line is a
  // zero-length line. The block becomes one attachment named by the begin line, and its lines are
  // taken out of Body.
  ASSERT_EQ(rig.Load("Subject: uu\n\nbefore\nbegin 644 data.bin\n" + UuLines(payload) + "`\nend\nafter\n"),
            kMailReadLast);
  EXPECT_EQ(rig.message.Body, (Lines{"before", "after"}));
  ASSERT_EQ(rig.message.MessageParts.size(), 1u);
  const TmIdAttachment* a = rig.Attachment(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(rig.Stored(*a), payload);
  EXPECT_EQ(a->DisplayFileName, "data.bin");
  // The stored path starts with the mail temp folder followed by "zarn".
  EXPECT_EQ(a->StoredPath.rfind(rig.temp.MailTempFolder() + "zarn", 0), 0u) << a->StoredPath;

  // The same block running to the end of the data without an end line.
  ASSERT_EQ(rig.Load("Subject: uu\n\nbegin 600 x\n" + UuLines(payload)), kMailReadLast);
  ASSERT_NE(rig.Attachment(0), nullptr);
  EXPECT_EQ(rig.Stored(*rig.Attachment(0)), payload);
}

TEST(MailMessage, UnknownUuAlphabetFailsThePartAndLeavesNoFile) {
  MessageRig rig;
  // Lower case is no UU character, ')' no XX one.
  EXPECT_EQ(rig.Load("Subject: uu\n\nbegin 644 x\n#86)c\nend\n"), kMailDecodePartFailed);
  // The failed block adds no part, and no file of it is left with the temp service.
  EXPECT_TRUE(rig.message.MessageParts.empty());
  EXPECT_TRUE(rig.temp.Files().empty());
}

TEST(MailMessage, UueBlocksOfShortLinesDecodeInEitherAlphabet) {
  // Files under 45 bytes, and encoders that write shorter lines, open with another length character.
  const std::string payload = SampleBytes(30);
  struct Row {
    const char* title;
    std::string block;
    std::string bytes;
  } rows[] = {
      {"UU, one 3-byte line", "#86)C\n", "abc"},
      {"UU, lines of 30 bytes", UuLines(payload.substr(0, 30)) + UuLines(payload.substr(0, 30)), payload + payload},
      {"XX, one 3-byte line (lower case: no UU)", "1zzzz\n", "\xFF\xFF\xFF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    MessageRig rig;
    ASSERT_EQ(rig.Load("Subject: uu\n\nbegin 644 x.bin\n" + row.block + "end\n"), kMailReadLast);
    ASSERT_NE(rig.Attachment(0), nullptr);
    EXPECT_EQ(rig.Stored(*rig.Attachment(0)), row.bytes);
  }
}

TEST(MailMessage, AFailedUueBlockDoesNotDropTheAttachmentsAfterIt) {
  const std::string payload = SampleBytes(100);
  MessageRig rig;
  // The first block fails, yet the second block still becomes the only part and the only stored
  // file. The read answers the first failure.
  ASSERT_EQ(rig.Load("Subject: uu\n\nbegin 644 bad.bin\n#86)c\nend\nbegin 644 good.bin\n" + UuLines(payload) +
                     "end\n"),
            kMailDecodePartFailed);
  ASSERT_EQ(rig.message.MessageParts.size(), 1u);
  ASSERT_NE(rig.Attachment(0), nullptr);
  EXPECT_EQ(rig.Attachment(0)->DisplayFileName, "good.bin");
  EXPECT_EQ(rig.Stored(*rig.Attachment(0)), payload);
  EXPECT_EQ(rig.temp.Files().size(), 1u);  // the failed block's file is gone
}

// Writes boundary_param into the header as given, quoted or not and in any case, and uses boundary
// on the delimiter lines. A "preamble" line comes before the first part, and after follows the
// closing line. Each part string should end in a line end.
std::string Multipart(const std::string& boundary_param, const std::string& boundary, const Lines& parts,
                      const std::string& after = "") {
  std::string m = "Subject: mp\nContent-Type: multipart/mixed; boundary=" + boundary_param + "\n\npreamble\n";
  for (const std::string& part : parts) m += "--" + boundary + "\n" + part;
  return m + "--" + boundary + "--\n" + after;
}

TEST(MailMessage, MultipartPartsEndAtTheirBoundaries) {
  // The header's boundary is matched without case and with or without quotes against the
  // lower-case delimiters. Upper-case BASE64 gives a text part, and named base64 content gives an
  // attachment. Preamble and epilogue both land in Body.
  for (const std::string& param : {std::string("XyZ"), std::string("\"XyZ\"")}) {
    SCOPED_TRACE(param);
    MessageRig rig;
    const std::string data = Multipart(param, "xyz",
                                       {"Content-Type: text/plain\n\none\n",
                                        "Content-Type: text/plain\nContent-Transfer-Encoding: BASE64\n\n" +
                                            Wrap(Base64("two"), 76),
                                        "Content-Type: application/octet-stream; name=\"a b.bin\"\n"
                                        "Content-Transfer-Encoding: base64\n\n" +
                                            Wrap(Base64(SampleBytes(300)), 76)},
                                       "epilogue\n");
    ASSERT_EQ(rig.Load(data), kMailReadLast);
    ASSERT_EQ(rig.message.MessageParts.size(), 3u);
    ASSERT_NE(rig.Text(0), nullptr);
    EXPECT_EQ(rig.Text(0)->Lines, Lines{"one"});
    EXPECT_EQ(rig.Text(0)->ContentType(), "text/plain");
    ASSERT_NE(rig.Text(1), nullptr);
    EXPECT_EQ(rig.Text(1)->Lines, Lines{"two"});
    const TmIdAttachment* a = rig.Attachment(2);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->DisplayFileName, "a b.bin");
    EXPECT_EQ(rig.Stored(*a), SampleBytes(300));
    EXPECT_EQ(rig.message.Body, (Lines{"preamble", "epilogue"}));
  }
}

TEST(MailMessage, BoundaryLinesMayEndInBlanks) {
  // Transport padding after a boundary belongs to no part.
  MessageRig rig;
  ASSERT_EQ(rig.Load("Content-Type: multipart/mixed; boundary=xyz\n\n--xyz \t\nContent-Type: text/plain\n\none\n"
                     "--xyz  \nContent-Type: application/x; name=a.bin\nContent-Transfer-Encoding: base64\n\n" +
                     Base64("two") + "\n--xyz--  \nepilogue\n"),
            kMailReadLast);
  // Blanks after a delimiter or the closing line do not stop it matching, so there are just two
  // parts and the epilogue is body.
  ASSERT_EQ(rig.message.MessageParts.size(), 2u);
  ASSERT_NE(rig.Text(0), nullptr);
  EXPECT_EQ(rig.Text(0)->Lines, Lines{"one"});
  ASSERT_NE(rig.Attachment(1), nullptr);
  EXPECT_EQ(rig.Stored(*rig.Attachment(1)), "two");
  EXPECT_EQ(rig.message.Body, Lines{"epilogue"});
}

TEST(MailMessage, NestedMultipartContinuesWithTheOuterBoundary) {
  const std::string inner =
      "Content-Type: multipart/alternative; boundary=in\n\n"
      "--in\nContent-Type: text/plain\n\ninner one\n"
      "--in\nContent-Type: text/html\n\n<p>inner two</p>\n"
      "--in--\n";
  MessageRig rig;
  // The part that holds the inner multipart is itself kept as a text part. After "--in--" the
  // reader returns to the outer boundary, so "last" is the fifth part.
  ASSERT_EQ(rig.Load(Multipart("out", "out", {"Content-Type: text/plain\n\nfirst\n", inner,
                                              "Content-Type: text/plain\n\nlast\n"})),
            kMailReadLast);
  Lines texts;
  for (std::size_t i = 0; i < rig.message.MessageParts.size(); ++i) {
    ASSERT_NE(rig.Text(i), nullptr);
    texts.push_back(rig.Text(i)->Lines.empty() ? "" : rig.Text(i)->Lines[0]);
  }
  // The container part holds its preamble (nothing) before the first inner boundary.
  EXPECT_EQ(texts, (Lines{"first", "", "inner one", "<p>inner two</p>", "last"}));
}

// A part becomes an attachment when its disposition says attachment or its content type carries a
// name, while an inline text part stays text. A filename given as an encoded word is decoded to
// its charset's bytes, and a stored text body keeps its CR LF ends.
TEST(MailMessage, ClassifiesPartsAndTakesTheirFileNames) {
  struct Row {
    std::string headers;
    bool attachment;
    std::string file_name;
  } rows[] = {
      {"Content-Disposition: attachment; filename=\"my file.txt\"\n", true, "my file.txt"},
      {"Content-Disposition: attachment\nContent-Type: text/plain\n", true, ""},
      {"Content-Type: image/png; name=pic.png\n", true, "pic.png"},
      {"Content-Disposition: inline\nContent-Type: text/plain\n", false, ""},
      {"Content-Disposition: attachment; filename==?iso-8859-1?Q?r=E9sum=E9.txt?=\n", true, "r\xE9sum\xE9.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.headers);
    MessageRig rig;
    ASSERT_EQ(rig.Load(Multipart("b", "b", {row.headers + "\ncontent\n"})), kMailReadLast);
    ASSERT_EQ(rig.message.MessageParts.size(), 1u);
    const TmIdAttachment* a = rig.Attachment(0);
    EXPECT_EQ(a != nullptr, row.attachment);
    if (a != nullptr) {
      EXPECT_EQ(a->DisplayFileName, row.file_name);
      EXPECT_EQ(rig.Stored(*a), "content\r\n");
    }
  }
}

TEST(MailMessage, SinglePartBodiesByTransferEncoding) {
  const std::string payload = SampleBytes(200);
  MessageRig rig;
  // Lower-case base64 with no name: an attachment without file name.
  ASSERT_EQ(rig.Load("Content-Transfer-Encoding: base64\n\n" + Wrap(Base64(payload), 76)), kMailReadLast);
  ASSERT_NE(rig.Attachment(0), nullptr);
  EXPECT_EQ(rig.Attachment(0)->DisplayFileName, "");
  EXPECT_EQ(rig.Stored(*rig.Attachment(0)), payload);
  // Upper-case BASE64: a text part.
  ASSERT_EQ(rig.Load("Content-Transfer-Encoding: BASE64\n\n" + Wrap(Base64("hi\r\nthere"), 76)), kMailReadLast);
  ASSERT_NE(rig.Text(0), nullptr);
  EXPECT_EQ(rig.Text(0)->Lines, (Lines{"hi", "there"}));
  // Quoted-printable with a soft break.
  ASSERT_EQ(rig.Load("Content-Transfer-Encoding: quoted-printable\n\nsoft=\nly =3D done\n"), kMailReadLast);
  ASSERT_NE(rig.Text(0), nullptr);
  EXPECT_EQ(rig.Text(0)->Lines, Lines{"softly = done"});
}

TEST(MailMessage, PartTransferEncodingIsComparedWithoutBlanksOrCase) {
  for (const char* header : {"Content-Transfer-Encoding:  base64", "Content-Transfer-Encoding: BASE64 ",
                             "content-transfer-encoding:\tBase64", "Content-Transfer-Encoding:base64"}) {
    SCOPED_TRACE(header);
    MessageRig rig;
    // Inside a multipart, a part with no Content-Type and no name stays a text part under every
    // spelling of base64. A single-part body differs: there, lower-case base64 gives an
    // attachment.
    ASSERT_EQ(rig.Load(Multipart("b", "b", {std::string(header) + "\n\nQUJD\n"})), kMailReadLast);
    ASSERT_NE(rig.Text(0), nullptr);
    EXPECT_EQ(rig.Text(0)->Lines, Lines{"ABC"});
  }
}

TEST(MailMessage, PartHeaderLinesNeedNoBlankAfterTheirColon) {
  MessageRig rig;
  // The field name is split at the colon with no blank after it, and a parameter after a bare ';'
  // is still found.
  ASSERT_EQ(rig.Load(Multipart("b", "b", {"Content-Type:application/octet-stream;name=\"x.bin\"\n"
                                          "Content-Transfer-Encoding:base64\n\n" + Base64("payload") + "\n"})),
            kMailReadLast);
  const TmIdAttachment* a = rig.Attachment(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->DisplayFileName, "x.bin");
  EXPECT_EQ(rig.Stored(*a), "payload");
}

// RFC 822's obsolete syntax, a blank before the colon, in the message's fields and in a part's.
TEST(MailMessage, FieldsWithABlankBeforeTheirColonAreRead) {
  MessageRig rig;
  ASSERT_EQ(rig.Load("From : ann@example.com\nSubject\t: hi\nContent-Type : multipart/mixed; boundary=b\n\n"
                     "--b\nContent-Type : application/x; name=\"x.bin\"\nContent-Transfer-Encoding : base64\n\n" +
                     Base64("payload") + "\n--b--\n"),
            kMailReadLast);
  // From, Subject and the Content-Type that opens the multipart are each found through the
  // blank-before-colon form.
  EXPECT_EQ(rig.message.Subject, "hi");
  EXPECT_EQ(rig.message.From.Address, "ann@example.com");
  const TmIdAttachment* a = rig.Attachment(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->DisplayFileName, "x.bin");
  EXPECT_EQ(rig.Stored(*a), "payload");
  EXPECT_EQ(a->ContentTransfer(), "base64");
}

// RFC 2045 lets a transfer encoding carry comments; the encoding is the token between them.
TEST(MailMessage, CommentsInATransferEncodingAreDropped) {
  // Nested comments are removed too, and an unclosed comment runs to the end of the value, so only
  // base64 is left each time.
  for (const char* value : {"base64 (sent as is)", "(as is) base64", "base64(x (nested) y)", "base64 (unclosed"}) {
    SCOPED_TRACE(value);
    MessageRig rig;
    ASSERT_EQ(rig.Load(Multipart("b", "b", {"Content-Type: application/x; name=f\nContent-Transfer-Encoding: " +
                                            std::string(value) + "\n\n" + Base64("part payload") + "\n"})),
              kMailReadLast);
    ASSERT_NE(rig.Attachment(0), nullptr);
    EXPECT_EQ(rig.Stored(*rig.Attachment(0)), "part payload");
    // The message's own encoding: a single-part body, an attachment as without the comment.
    ASSERT_EQ(rig.Load("Content-Transfer-Encoding: " + std::string(value) + "\n\n" + Base64("body payload") + "\n"),
              kMailReadLast);
    ASSERT_NE(rig.Attachment(0), nullptr);
    EXPECT_EQ(rig.Stored(*rig.Attachment(0)), "body payload");
  }
  // BASE64 in upper case stays a text part with its comment too.
  MessageRig rig;
  ASSERT_EQ(rig.Load("Content-Transfer-Encoding: BASE64 (upper)\n\n" + Base64("hi") + "\n"), kMailReadLast);
  ASSERT_NE(rig.Text(0), nullptr);
  EXPECT_EQ(rig.Text(0)->Lines, Lines{"hi"});
  ASSERT_EQ(rig.Load("Content-Transfer-Encoding: quoted-printable (soft)\n\nsoft=\nly =3D done\n"), kMailReadLast);
  ASSERT_NE(rig.Text(0), nullptr);
  EXPECT_EQ(rig.Text(0)->Lines, Lines{"softly = done"});
}

// The two or three characters of a last group without its fill give their one or two bytes,
// wherever the part ends: at its boundary, at the closing line, at the end of the data.
TEST(MailMessage, Base64WithoutItsFinalFillKeepsItsLastBytes) {
  // Two leftover characters carry 12 bits, enough for one byte. Three carry 18 bits, enough for
  // two. One carries only 6 bits and gives nothing.
  struct Row {
    const char* title;
    std::string encoded;
    std::string bytes;
  } rows[] = {
      {"two characters left", "YWJjZA", "abcd"},
      {"three characters left", "YWJjZGU", "abcde"},
      {"the last group on a line of its own", "YWJj\nZGU", "abcde"},
      {"one character left gives nothing", "YWJjZ", "abc"},
      {"fill in place", "YWJjZA==", "abcd"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    const std::string part =
        "Content-Type: application/x; name=f\nContent-Transfer-Encoding: base64\n\n" + row.encoded + "\n";
    // Each encoding is tried at four places: before another part's delimiter, before the closing
    // line, at the end of a single-part body, and at the end of the data with no final line end.
    for (const std::string& data : {Multipart("b", "b", {part, "Content-Type: text/plain\n\nnext\n"}),
                                    Multipart("b", "b", {part}), "Subject: x\n" + part,
                                    "Subject: x\n" + part.substr(0, part.size() - 1)}) {
      SCOPED_TRACE(data);
      MessageRig rig;
      ASSERT_EQ(rig.Load(data), kMailReadLast);
      ASSERT_NE(rig.Attachment(0), nullptr);
      EXPECT_EQ(rig.Stored(*rig.Attachment(0)), row.bytes);
    }
  }
}

// Old Mac mail: CR alone ends each line of the message, its fields and its parts.
TEST(MailMessage, AMessageWithCrLineEndsIsReadLineByLine) {
  const std::string part = "Content-Type: application/x; name=f.bin\nContent-Transfer-Encoding: base64\n\n";
  std::string data = Multipart("b", "b", {part + Wrap(Base64(SampleBytes(200)), 76)});
  // Every LF becomes CR, those ending the base64 lines included, so fields, delimiters and data
  // lines are all ended by CR alone.
  std::replace(data.begin(), data.end(), '\n', '\r');
  MessageRig rig;
  ASSERT_EQ(rig.Load(data), kMailReadLast);
  EXPECT_EQ(rig.message.Subject, "mp");
  const TmIdAttachment* a = rig.Attachment(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->DisplayFileName, "f.bin");
  EXPECT_EQ(rig.Stored(*a), SampleBytes(200));
}

// A byte-order mark before the first field belongs to no field.
TEST(MailMessage, AByteOrderMarkBeforeTheFieldsIsPassedOver) {
  MessageRig rig;
  ASSERT_EQ(rig.Load("\xEF\xBB\xBFSubject: marked\nFrom: ann@example.com\n\nbody\n"), kMailReadLast);
  EXPECT_EQ(rig.message.Subject, "marked");
  EXPECT_EQ(rig.message.Headers.Lines, (Lines{"Subject: marked", "From: ann@example.com"}));
  EXPECT_EQ(rig.message.Body, Lines{"body"});
  // Only at the start: a mark in the body is body text.
  ASSERT_EQ(rig.Load("Subject: s\n\n\xEF\xBB\xBF" "body\n"), kMailReadLast);
  EXPECT_EQ(rig.message.Body, Lines{"\xEF\xBB\xBF" "body"});
}

TEST(MailMessage, Base64LinesOfAnyWidthDecodeTheSame) {
  const std::string payload = SampleBytes(1000);
  std::string stored[2];
  // A 60-character line holds 15 whole groups, while 61 characters split a group across each line
  // end.
  const std::size_t widths[] = {60, 61};
  for (int i = 0; i < 2; ++i) {
    MessageRig rig;
    ASSERT_EQ(rig.Load(Multipart("b", "b", {"Content-Type: application/x; name=f\nContent-Transfer-Encoding: base64\n\n" +
                                            Wrap(Base64(payload), widths[i])})),
              kMailReadLast);
    ASSERT_NE(rig.Attachment(0), nullptr);
    stored[i] = rig.Stored(*rig.Attachment(0));
  }
  EXPECT_EQ(stored[0], payload);
  EXPECT_EQ(stored[1], payload);
}

TEST(MailMessage, XUueMimePartPicksItsAlphabetFromTheFirstDataLine) {
  const std::string payload = "tiny";  // a short first line: its length character is '$'
  MessageRig rig;
  // Two full 45-byte lines start with 'M', followed by the zero-length '`' line before "end".
  std::string uu = UuLines(SampleBytes(45 * 2));
  ASSERT_EQ(rig.Load(Multipart("b", "b", {"Content-Type: application/x; name=f\nContent-Transfer-Encoding: x-uue\n\n"
                                          "begin 644 f\n" + uu + "`\nend\n"})),
            kMailReadLast);
  ASSERT_NE(rig.Attachment(0), nullptr);
  EXPECT_EQ(rig.Stored(*rig.Attachment(0)), SampleBytes(90));
  // A first data line beginning with '-' (13 bytes) is UU as well.
  ASSERT_EQ(rig.Load(Multipart("b", "b", {"Content-Type: application/x; name=f\nContent-Transfer-Encoding: UUE\n\n"
                                          "begin 644 f\n" + UuLines(SampleBytes(13)) + "end\n"})),
            kMailReadLast);
  ASSERT_NE(rig.Attachment(0), nullptr);
  EXPECT_EQ(rig.Stored(*rig.Attachment(0)), SampleBytes(13));
}

TEST(MailMessage, EveryNameOfTheUuTransferEncodingIsUuData) {
  const std::string payload = SampleBytes(100);
  // Every name here, in any case and with surrounding blanks, selects the UU decoder for the part.
  for (const char* encoding : {"x-uuencode", "X-UUENCODE", "uuencode", "x-uue", "UUE", " x-uuencode "}) {
    SCOPED_TRACE(encoding);
    MessageRig rig;
    ASSERT_EQ(rig.Load(Multipart("b", "b", {"Content-Type: application/x; name=f.bin\nContent-Transfer-Encoding: " +
                                            std::string(encoding) + "\n\nbegin 644 f.bin\n" + UuLines(payload) +
                                            "`\nend\n"})),
              kMailReadLast);
    ASSERT_NE(rig.Attachment(0), nullptr);
    EXPECT_EQ(rig.Stored(*rig.Attachment(0)), payload);
  }
}

TEST(MailMessage, AUueBlockInsideAMimeTextPartIsAnAttachmentAndTheTextGoesOn) {
  const std::string payload = SampleBytes(100);
  for (const std::string& end : {std::string("end\n"), std::string()}) {  // also a block left without its end line
    SCOPED_TRACE(end.empty() ? "no end line" : "end line");
    MessageRig rig;
    // Within a text part, the begin line splits the text. The lines before it stay in the part,
    // the block becomes an attachment, and the lines after "end" form a new text part. That makes
    // four parts with the end line and three without it.
    ASSERT_EQ(rig.Load(Multipart("b", "b", {"Content-Type: text/plain\n\nsee below\nbegin 644 in.bin\n" +
                                                UuLines(payload) + end + "after the block\n",
                                            "Content-Type: application/x; name=next.bin\n\nnext\n"})),
              kMailReadLast);
    ASSERT_EQ(rig.message.MessageParts.size(), end.empty() ? 3u : 4u);
    ASSERT_NE(rig.Text(0), nullptr);
    EXPECT_EQ(rig.Text(0)->Lines, Lines{"see below"});
    const TmIdAttachment* block = rig.Attachment(1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->DisplayFileName, "in.bin");
    if (end.empty()) {
      // Without its end line the block runs to the boundary; the text after it is UU noise.
      EXPECT_EQ(rig.Stored(*block).substr(0, payload.size()), payload);
    } else {
      EXPECT_EQ(rig.Stored(*block), payload);
      ASSERT_NE(rig.Text(2), nullptr);
      EXPECT_EQ(rig.Text(2)->Lines, Lines{"after the block"});
    }
    const TmIdAttachment* next = rig.Attachment(rig.message.MessageParts.size() - 1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->DisplayFileName, "next.bin");
    EXPECT_EQ(rig.Stored(*next), "next\r\n");
  }
}

TEST(MailMessage, ACancelAfterAFailedPartAnswersTheCancel) {
  MessageRig rig;
  // The notify answers cancel at its first call.
  rig.message.MessageCodeNotify = [](const void*, int, int& need_cancel) { need_cancel = 1; };
  // The cancel overrides the decode failure seen before it, and no file is left.
  EXPECT_EQ(rig.Load("Subject: uu\n\nbegin 644 bad.bin\n#86)c\nend\nbegin 644 big.bin\n" +
                     UuLines(SampleBytes(60000)) + "end\n"),
            kMailCancelled);
  EXPECT_TRUE(rig.temp.Files().empty());
}

// Every read answers one code of the table: the first failed part's (codes are never combined).
TEST(MailMessage, TheFirstFailedPartAnswersForTheWholeRead) {
  const std::string bad_uu = "begin 644 bad.bin\n#86)c\nend\n";
  const std::string bad_name = "Content-Disposition: attachment; filename=\"=?x?Q?f=ZZ.bin?=\"\n\ndata\n";
  struct Row {
    const char* what;
    std::string message;
    int result;
  };
  // In the first row the bad block lies in the epilogue after the closing line, so it is still
  // scanned, but after the bad name. In the second row it lies in the preamble, before the bad
  // name.
  const Row rows[] = {
      {"a kept part with a malformed name, then a block that fails", Multipart("b", "b", {bad_name}, bad_uu),
       kMailStorePartFailed},
      {"a block that fails, then a kept part with a malformed name",
       "Subject: mp\nContent-Type: multipart/mixed; boundary=b\n\n" + bad_uu + "--b\n" + bad_name + "--b--\n",
       kMailDecodePartFailed},
      {"two blocks that fail", "Subject: uu\n\n" + bad_uu + bad_uu, kMailDecodePartFailed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MessageRig rig;
    EXPECT_EQ(rig.Load(row.message), row.result);
  }
}

TEST(MailMessage, ThePlainBodyOfAMessageStandsBesideItsUueAttachments) {
  MessageRig rig;
  ASSERT_EQ(rig.Load("Subject: uu\n\nthe text\nbegin 644 x.bin\n" + UuLines("abc") + "end\n"), kMailReadLast);
  EXPECT_EQ(rig.message.MessageParts.size(), 1u);
  // Body still holds "the text" once the block's lines are taken out of it.
  EXPECT_TRUE(rig.message.BodyBesideParts());
  // A blank body is nothing beside them; a multipart body's preamble is no content either.
  ASSERT_EQ(rig.Load("Subject: uu\n\n\nbegin 644 x.bin\n" + UuLines("abc") + "end\n\n"), kMailReadLast);
  EXPECT_FALSE(rig.message.BodyBesideParts());
  ASSERT_EQ(rig.Load(Multipart("b", "b", {"Content-Type: text/plain\n\none\n"}, "epilogue\n")), kMailReadLast);
  EXPECT_FALSE(rig.message.BodyBesideParts());
  ASSERT_EQ(rig.Load("Subject: plain\n\nonly text\n"), kMailReadLast);
  EXPECT_FALSE(rig.message.BodyBesideParts());  // no parts: the body is scanned as the message itself
}

TEST(MailMessage, AMalformedEncodedWordIsKeptAndTheWholeMessageIsStillRead) {
  // In a header field the read answers 256; in an attachment's file name 288. Nothing is dropped.
  const std::string attachment = "Content-Type: application/x; name=\"a.bin\"\nContent-Transfer-Encoding: base64\n\n" +
                                 Base64("payload") + "\n";
  MessageRig rig;
  ASSERT_EQ(rig.Load("From: =?x?Q?J=ZZo?= <j@x>\nSubject: =?iso-8859-1?Q?bad=G1pair?=\nTo: t@x\n"
                     "Content-Type: multipart/mixed; boundary=b\n\n--b\n" + attachment + "--b--\n"),
            kMailUnexpectedError);
  // The bad escapes stay as written in Subject and the From name, and the To field after them is
  // still read.
  EXPECT_EQ(rig.message.Subject, "bad=G1pair");
  EXPECT_EQ(rig.message.From.Name, "J=ZZo");
  EXPECT_EQ(rig.message.Recipients.Count(), 1u);
  ASSERT_NE(rig.Attachment(0), nullptr);
  EXPECT_EQ(rig.Stored(*rig.Attachment(0)), "payload");
  for (const char* field : {"Cc: =?x?Q?=ZZ?= <c@x>", "Reply-To: =?x?Q?=ZZ?= <r@x>", "Sender: =?x?Q?=ZZ?= <s@x>"}) {
    SCOPED_TRACE(field);
    EXPECT_EQ(rig.Load(std::string(field) + "\n\nbody\n"), kMailUnexpectedError);
    EXPECT_EQ(rig.message.Body, Lines{"body"});
  }
  // A bad encoded word in a file name gives kMailStorePartFailed. Even so, the part is stored
  // under the literal name, and the next part follows.
  ASSERT_EQ(rig.Load(Multipart("b", "b", {"Content-Disposition: attachment; filename=\"=?x?Q?f=ZZ.bin?=\"\n\ndata\n",
                                          "Content-Type: application/x; name=later.bin\n\nlater\n"})),
            kMailStorePartFailed);
  ASSERT_EQ(rig.message.MessageParts.size(), 2u);
  ASSERT_NE(rig.Attachment(0), nullptr);
  EXPECT_EQ(rig.Attachment(0)->DisplayFileName, "f=ZZ.bin");
  EXPECT_EQ(rig.Stored(*rig.Attachment(0)), "data\r\n");
  ASSERT_NE(rig.Attachment(1), nullptr);
  EXPECT_EQ(rig.Stored(*rig.Attachment(1)), "later\r\n");
  // A well-formed message read next answers 0 again.
  EXPECT_EQ(rig.Load("Subject: =?x?Q?fine=3D?=\n\nbody\n"), kMailReadLast);
}

TEST(MailMessage, ABoundaryLineEndsAPartHeaderThatLacksItsEmptyLine) {
  MessageRig rig;
  // A delimiter met while part fields are read ends that part with no lines, and the next part
  // starts at the delimiter.
  ASSERT_EQ(rig.Load("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n--b\n"
                     "Content-Type: application/x; name=x.bin\n\nx\n--b--\n"),
            kMailReadLast);
  ASSERT_EQ(rig.message.MessageParts.size(), 2u);
  ASSERT_NE(rig.Text(0), nullptr);
  EXPECT_TRUE(rig.Text(0)->Lines.empty());
  ASSERT_NE(rig.Attachment(1), nullptr);
  EXPECT_EQ(rig.Stored(*rig.Attachment(1)), "x\r\n");
}

TEST(MailMessage, CancelMidPartLeavesNoFile) {
  MessageRig rig;
  int calls = 0;
  // Each notify so far carries status 0, and the first one asks to cancel.
  rig.message.MessageCodeNotify = [&calls](const void*, int status, int& need_cancel) {
    EXPECT_EQ(status, 0);
    ++calls;
    need_cancel = 1;
  };
  const std::string data = Multipart("b", "b",
                                     {"Content-Type: text/plain\n\nkept\n",
                                      "Content-Type: application/x; name=big\nContent-Transfer-Encoding: base64\n\n" +
                                          Wrap(Base64(SampleBytes(60000)), 76)});
  // The text part is too short to reach the query interval, so the single query falls inside the
  // large base64 part. The cancel then keeps the text part and removes the partial file.
  EXPECT_EQ(rig.Load(data), kMailCancelled);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(rig.message.MessageParts.size(), 1u);  // the part before stays
  EXPECT_NE(rig.Text(0), nullptr);
  EXPECT_TRUE(rig.temp.Files().empty());
}

// The caller hears of each attachment once its file is complete, before the next part is read;
// answering false cancels the read there.
TEST(MailMessage, EachStoredAttachmentIsToldBeforeTheNextPartAndFalseCancelsTheRead) {
  const std::string data =
      Multipart("b", "b",
                {"Content-Type: application/x; name=one.bin\nContent-Transfer-Encoding: base64\n\n" +
                     Wrap(Base64(SampleBytes(5000)), 76),
                 "Content-Type: text/plain\n\ntext\n", "Content-Type: application/x; name=two.bin\n\nsecond\n",
                 "Content-Type: application/x; name=three.bin\n\nthird\n"});
  struct Row {
    std::size_t false_at;  // the call answered false; 0: none
    int result;
    Lines told;
    std::size_t parts;
  };
  // one.bin is part 1 and the text is part 2, so two.bin is told with 3 parts. "second" plus CR LF
  // is 8 bytes, and "third" plus CR LF is 7. Answering false at the second call ends the read
  // before three.bin.
  const Row rows[] = {
      {0, kMailReadLast, {"one.bin 5000 1", "two.bin 8 3", "three.bin 7 4"}, 4},
      {2, kMailCancelled, {"one.bin 5000 1", "two.bin 8 3"}, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.false_at);
    MessageRig rig;
    Lines told;
    rig.message.AttachmentStored = [&](const TmIdAttachment& attachment) {
      // Its name, the size of its stored bytes and the parts stored so far.
      told.push_back(attachment.DisplayFileName + " " + std::to_string(rig.Stored(attachment).size()) + " " +
                     std::to_string(rig.message.MessageParts.size()));
      // The attachment is already the last entry of MessageParts when it is told.
      EXPECT_EQ(rig.message.MessageParts.back().get(), &attachment);
      return told.size() != row.false_at;
    };
    EXPECT_EQ(rig.Load(data), row.result);
    EXPECT_EQ(told, row.told);
    EXPECT_EQ(rig.message.MessageParts.size(), row.parts);
  }
}

TEST(MailMessage, CancelQueryComesOncePer52700Bytes) {
  MessageRig rig;
  int calls = 0;
  rig.message.MessageCodeNotify = [&calls](const void*, int, int&) { ++calls; };
  std::string body;
  // With its line end each line counts 100 bytes, so 2000 lines make 200000. The fourth multiple
  // of 52700, 210800, lies past the end.
  for (int i = 0; i < 2000; ++i) body += std::string(98, 'x') + "\n";  // 100 counted bytes a line
  ASSERT_EQ(rig.Load("Content-Transfer-Encoding: quoted-printable\n\n" + body), kMailReadLast);
  EXPECT_EQ(calls, 3);  // 200000 bytes: after 52800, 105600, 158400
}

TEST(MailMessage, NextReadDeletesThePreviousAttachmentsAndFailedOpenKeepsThem) {
  MessageRig rig;
  const std::string uu = "Subject: a\n\nbegin 644 f\n" + UuLines(SampleBytes(50)) + "end\n";
  ASSERT_EQ(rig.Load(uu), kMailReadLast);
  ASSERT_EQ(rig.temp.Files().size(), 1u);
  const std::string first = rig.Attachment(0)->StoredPath;

  // A failed open returns before anything is reset, so the last message's fields and file stay.
  EXPECT_EQ(rig.message.LoadMessageFile("missing.eml", 0), kMailOpenFailed);
  EXPECT_EQ(rig.message.Subject, "a");  // not reset
  EXPECT_EQ(rig.temp.Files().size(), 1u);

  // The next successful read removes the previous read's temp files.
  ASSERT_EQ(rig.Load("Subject: b\n\nplain\n"), kMailReadLast);
  EXPECT_TRUE(rig.temp.Files().empty());
  EXPECT_EQ(rig.temp.Files().count(first), 0u);
}

TEST(MailMessage, AttachmentNamesAreSanitisedBeforeTheyNameTempFiles) {
  struct Row {
    std::string name, suffix;
  } rows[] = {
      {"report.pdf", "_report.pdf"},
      {"..\\..\\Windows\\evil.exe", "_evil.exe"},
      {"C:x:/etc/passwd", "_passwd"},
      {"CON.txt", ".tmp"},
      {"..", ".tmp"},
      {"a\x01<b>.txt  ", "_a__b_.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MessageRig rig;
    ASSERT_EQ(rig.Load(Multipart("b", "b", {"Content-Disposition: attachment; filename=\"" + row.name + "\"\n\nx\n"})),
              kMailReadLast);
    const TmIdAttachment* a = rig.Attachment(0);
    ASSERT_NE(a, nullptr);
    const std::string folder = rig.temp.MailTempFolder();
    ASSERT_EQ(a->StoredPath.rfind(folder + "zarn", 0), 0u);
    const std::string leaf = a->StoredPath.substr(folder.size());
    EXPECT_EQ(leaf.find_first_of("\\/:"), std::string::npos) << leaf;
    EXPECT_EQ(leaf.substr(leaf.size() - row.suffix.size()), row.suffix) << leaf;
    EXPECT_EQ(a->DisplayFileName, row.name);
  }
}

TEST(MailMessage, FailingTempFolderEndsTheReadWithTheUnexpectedError) {
  MessageRig rig;
  // With the temp folder failing, the UU block cannot be stored. The read stops with
  // kMailUnexpectedError and leaves no file.
  rig.temp.fail_folders = true;
  EXPECT_EQ(rig.Load("Subject: a\n\nbegin 644 f\n" + UuLines("abc") + "end\n"), kMailUnexpectedError);
  EXPECT_TRUE(rig.temp.Files().empty());
}

}  // namespace
}  // namespace tuvora::mail

namespace tuvora::mail {
namespace {

TEST(MailBoundaryStack, PushPopAndTheParentBoundary) {
  TmIdMIMEBoundary stack;
  stack.Push("A");
  // Equal to the top without case, so no new level is pushed.
  stack.Push("a");  // the same level again
  EXPECT_EQ(stack.Depth(), 1u);
  stack.Push("B");
  EXPECT_EQ(stack.Top(), "B");
  // Popping an inner level leaves ParentBoundary empty. Popping the last level leaves that level's
  // boundary in it.
  stack.Pop();
  EXPECT_EQ(stack.ParentBoundary, "");
  stack.Pop();
  EXPECT_EQ(stack.ParentBoundary, "A");
  EXPECT_EQ(stack.Top(), "");
  stack.Pop();  // an empty stack stays empty
  EXPECT_EQ(stack.Depth(), 0u);
  // The result is upper-cased, blank included, and the parameters after it are not taken.
  EXPECT_EQ(BoundaryOfContentType("multipart/mixed; boundary=\"Mixed Case\"; x=y"), "MIXED CASE");
  EXPECT_EQ(BoundaryOfContentType("text/plain"), "");
}

TEST(MailBoundaryStack, TheBoundaryParameterIsATokenOrAQuotedStringInAnyPlace) {
  // The parameter name is matched without case in any position. A quoted value may hold ';' and
  // escaped quotes, and "boundary=" inside another parameter's quoted value does not count. A
  // missing ';' or closing quote still yields the value.
  const std::pair<const char*, const char*> rows[] = {
      {"multipart/mixed; boundary=abc; x=y", "ABC"},
      {"multipart/mixed; boundary=ZZ; charset=us-ascii", "ZZ"},
      {"multipart/alternative; boundary=UP; format=flowed", "UP"},
      {"multipart/mixed; charset=koi8-r; boundary=\"zz\"", "ZZ"},
      {"multipart/mixed;boundary=\"a;b\";x=y", "A;B"},
      {"multipart/mixed; boundary = \"q\\\"t\"", "Q\"T"},
      {"multipart/mixed; BOUNDARY=tok\t; x=\"boundary=no\"", "TOK"},
      {"multipart/mixed; x=\"boundary=no\"; boundary=yes", "YES"},
      {"multipart/mixed boundary=lost-semicolon", "LOST-SEMICOLON"},
      {"multipart/mixed; boundary=\"unclosed", "UNCLOSED"},
      {"multipart/mixed; xboundary=no", ""},
  };
  for (const auto& [value, boundary] : rows) {
    SCOPED_TRACE(value);
    EXPECT_EQ(BoundaryOfContentType(value), boundary);
  }
}

TEST(MailBoundaryStack, AClosingLineOfAnOuterLevelClosesTheLevelsInsideIt) {
  // mixed[alternative[text, related[html, img]], attachment]: "--A--" and "--M--" can come in a row,
  // and an inner level left open does not hide the outer level's next part either.
  const std::string tail = "--M\nContent-Type: application/x; name=last.bin\n\nlast\n--M--\n";
  const std::string tree =
      "Content-Type: multipart/mixed; boundary=M\n\n--M\nContent-Type: multipart/alternative; boundary=A\n\n"
      "--A\nContent-Type: text/plain\n\ntext\n--A\nContent-Type: multipart/related; boundary=R\n\n"
      "--R\nContent-Type: text/html\n\n<p>html</p>\n--R\nContent-Type: image/png; name=img.png\n\npng\n";
  // The variants close both inner levels, only the middle one, or none before "--M". In each, the
  // outer delimiter closes every level inside it, and the stack ends empty.
  for (const std::string& data : {tree + "--R--\n--A--\n" + tail, tree + "--A--\n" + tail, tree + tail}) {
    SCOPED_TRACE(data);
    MessageRig rig;
    ASSERT_EQ(rig.Load(data), kMailReadLast);
    Lines names;
    for (std::size_t i = 0; i < rig.message.MessageParts.size(); ++i) {
      if (const TmIdAttachment* a = rig.Attachment(i)) names.push_back(a->DisplayFileName + "=" + rig.Stored(*a));
    }
    EXPECT_EQ(names, (Lines{"img.png=png\r\n", "last.bin=last\r\n"}));
    EXPECT_EQ(rig.message.Boundaries.Depth(), 0u);
  }
}

TEST(MailBoundaryStack, ALaterMboxMessageStillKnowsTheLastClosedBoundary) {
  MessageRig rig;
  const std::string data =
      "From a x\nContent-Type: multipart/mixed; boundary=q\n\n--q\nContent-Type: text/plain\n\none\n--q--\n\n"
      "From b y\nSubject: second\n\nbody\n--q\nContent-Type: text/plain\n\ntwo\n";
  ASSERT_EQ(rig.Load(data), kMailReadMore);
  ASSERT_EQ(rig.message.LoadMessageFile("msg.eml", rig.message.NextMessageOffset), kMailReadLast);
  EXPECT_EQ(rig.message.Body, Lines{"body"});
  ASSERT_NE(rig.Text(0), nullptr);
  EXPECT_EQ(rig.Text(0)->Lines, Lines{"two"});
}

}  // namespace
}  // namespace tuvora::mail
