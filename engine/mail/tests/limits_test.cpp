// The mail reader's caps (engine/api/limits.h), each checked by what it prevents.
#include <gtest/gtest.h>

#include "engine/api/limits.h"
#include "engine/mail/message.h"
#include "engine/mail/tests/mail_test_util.h"

namespace tuvora::mail {
namespace {

using testing::MessageRig;

// Parts past kMaxPartsPerMessage are still read through, so the closing line is found and "after"
// lands in Body. They get no MessageParts entry and no temp file.
TEST(MailLimits, PartsPastTheCapAreReadButNotStored) {
  std::string data = "Content-Type: multipart/mixed; boundary=b\n\n";
  const std::size_t parts = zarnkit::limits::kMaxPartsPerMessage + 5;
  for (std::size_t i = 0; i < parts; ++i) data += "--b\nContent-Disposition: attachment; filename=f\n\nx\n";
  data += "--b--\nafter\n";
  MessageRig rig;
  ASSERT_EQ(rig.Load(data), kMailReadLast);
  EXPECT_EQ(rig.message.MessageParts.size(), zarnkit::limits::kMaxPartsPerMessage);
  EXPECT_EQ(rig.temp.Files().size(), zarnkit::limits::kMaxPartsPerMessage);
  EXPECT_TRUE(rig.message.PartsCapped);
  EXPECT_EQ(rig.message.Body.back(), "after");
}

// Level i is a part of level i-1 whose content type names boundary b<i>.
TEST(MailLimits, NestingIsBoundOnlyByTheTextCapSoDeepLeavesAndLaterSiblingsDecode) {
  // 1000 levels, each opened by a part of the level above; the deepest holds a
  // base64 leaf, and every level closes in turn with a sibling after it.
  const std::size_t depth = 1000;
  std::string data = "Content-Type: multipart/mixed; boundary=b0\n\n";
  for (std::size_t i = 1; i <= depth; ++i) {
    data += "--b" + std::to_string(i - 1) + "\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n";
  }
  data += "--b" + std::to_string(depth) + "\nContent-Type: application/x; name=deep.bin\n"
          "Content-Transfer-Encoding: base64\n\n" + testing::Base64("deep leaf") + "\n";
  // Closes levels from the innermost out. Right after "--b1--" comes a second part of level 0, so
  // it must be found once all the deep levels have closed.
  for (std::size_t i = depth + 1; i-- > 0;) {
    data += "--b" + std::to_string(i) + "--\n";
    if (i == 1) data += "--b0\nContent-Type: application/x; name=after.bin\n\nsibling\n";
  }
  MessageRig rig;
  ASSERT_EQ(rig.Load(data), kMailReadLast);
  std::vector<std::string> attachments;
  for (std::size_t i = 0; i < rig.message.MessageParts.size(); ++i) {
    if (const TmIdAttachment* a = rig.Attachment(i)) attachments.push_back(a->DisplayFileName + "=" + rig.Stored(*a));
  }
  // The base64 leaf stores its exact bytes, while the unencoded sibling keeps its line with a CR
  // LF end.
  EXPECT_EQ(attachments, (std::vector<std::string>{"deep.bin=deep leaf", "after.bin=sibling\r\n"}));
  EXPECT_EQ(rig.message.Boundaries.Depth(), 0u);
  EXPECT_FALSE(rig.message.TextCapped);
  EXPECT_FALSE(rig.message.PartsCapped);
}

TEST(MailLimits, AQuotedPrintableLineLongerThanAMebibyteDecodesWhole) {
  // "=41" straddles the first mebibyte: a line cut there decodes into broken pieces.
  const std::string head((1u << 20) - 1, 'q');
  const std::string line = head + "=41" + std::string(2u << 20, 'r');
  MessageRig rig;
  ASSERT_EQ(rig.Load("Content-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\n" + line + "\n"),
            kMailReadLast);
  const TmIdText* text = rig.Text(0);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->Lines.size(), 1u);
  EXPECT_EQ(text->Lines[0], head + "A" + std::string(2u << 20, 'r'));
}

TEST(MailLimits, AVeryLongBase64LineDecodesWhole) {
  // Every 3 bytes take 4 characters, so 3 MiB of bytes make one 4 MiB line.
  const std::string payload = testing::SampleBytes(3u << 20);  // a line of 4 MiB
  MessageRig rig;
  ASSERT_EQ(rig.Load("Content-Type: application/x; name=f\nContent-Transfer-Encoding: base64\n\n" +
                     testing::Base64(payload) + "\n"),
            kMailReadLast);
  ASSERT_NE(rig.Attachment(0), nullptr);
  EXPECT_EQ(rig.Stored(*rig.Attachment(0)), payload);
  // The same line inside a multipart body, with a fill and carried characters across its pieces.
  const std::string odd = testing::SampleBytes((1u << 20) + 1);
  ASSERT_EQ(rig.Load("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: application/x; name=f\n"
                     "Content-Transfer-Encoding: base64\n\n" + testing::Base64(odd) + "\n--b\n"
                     "Content-Type: application/x; name=g\n\nnext\n--b--\n"),
            kMailReadLast);
  ASSERT_NE(rig.Attachment(0), nullptr);
  EXPECT_EQ(rig.Stored(*rig.Attachment(0)), odd);
  ASSERT_NE(rig.Attachment(1), nullptr);
  // The part after the long line still starts at its own boundary, and its unencoded line keeps CR
  // LF.
  EXPECT_EQ(rig.Stored(*rig.Attachment(1)), "next\r\n");
}

}  // namespace
}  // namespace tuvora::mail

namespace tuvora::mail {
namespace {

TEST(MailLimits, TextHeldInMemoryStopsAtTheMessageTextCap) {
  const std::string line = std::string(499998, 'x') + "\n";  // 500000 bytes once decoded with CR LF
  // Three lines more than the cap holds, so the cap is crossed whatever its value.
  const std::size_t lines = zarnkit::limits::kMaxMessageTextBytes / 500000 + 3;
  std::string data = "Content-Transfer-Encoding: quoted-printable\n\n";
  data.reserve(data.size() + lines * line.size());
  for (std::size_t i = 0; i < lines; ++i) data += line;
  testing::MessageRig rig;
  ASSERT_EQ(rig.Load(data), kMailReadLast);
  const TmIdText* text = rig.Text(0);
  ASSERT_NE(text, nullptr);
  // The held size counts the single header line, then each text line with two bytes for its line
  // end.
  std::size_t held = rig.message.Headers.Lines[0].size();
  for (const std::string& l : text->Lines) held += l.size() + 2;
  // The total may pass the cap by at most 2 bytes and falls short of it by less than one line.
  EXPECT_LE(held, zarnkit::limits::kMaxMessageTextBytes + 2);
  EXPECT_GT(held, zarnkit::limits::kMaxMessageTextBytes - 500000);
  EXPECT_TRUE(rig.message.TextCapped);
  // The next read starts with a full budget again.
  ASSERT_EQ(rig.Load("Subject: s\n\nbody\n"), kMailReadLast);
  EXPECT_FALSE(rig.message.TextCapped);
  EXPECT_EQ(rig.message.Body, std::vector<std::string>{"body"});
}

}  // namespace
}  // namespace tuvora::mail
