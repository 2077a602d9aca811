/*
 * Tests the FTP protocol helpers. A ReplyReader takes bytes fed in any pieces and gives back whole
 * replies, one per Next call, only once a reply's last line has ended. The other tests cover
 * parsing a SIZE reply, building a PORT command, checking a command argument and clamping a
 * progress percentage.
 */
#include "common/ftp_reply.h"
#include "common/limits.h"

#include <gtest/gtest.h>

#include <vector>

namespace tuvora::ftp {
namespace {

// Drains the reader; Next returns an empty optional once no whole reply is waiting.
std::vector<Reply> ReadAll(ReplyReader& reader) {
  std::vector<Reply> replies;
  while (auto reply = reader.Next()) replies.push_back(*reply);
  return replies;
}

TEST(FtpReplyReader, CutsSingleAndMultiLineRepliesFedInPieces) {
  ReplyReader reader;
  const std::string stream =
      "220-Welcome\r\n220-second line\r\n 220 not the end\r\n220 ready\r\n331 password\r\n230 in\n";
  for (char c : stream) ASSERT_TRUE(reader.Feed(std::string_view(&c, 1)));
  const std::vector<Reply> replies = ReadAll(reader);
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0].code, 220);
  EXPECT_EQ(replies[0].lastLine, "220 ready");
  EXPECT_EQ(replies[1].code, 331);
  EXPECT_EQ(replies[2].lastLine, "230 in");
}

TEST(FtpReplyReader, HoldsAReplyBackUntilItsLineEnds) {
  ReplyReader reader;
  ASSERT_TRUE(reader.Feed("213 12"));
  EXPECT_FALSE(reader.Next());
  EXPECT_FALSE(reader.HasReply());
  ASSERT_TRUE(reader.Feed("34\r\n226 done\r\n"));
  EXPECT_TRUE(reader.HasReply());
  const auto reply = reader.Next();
  // Two replies in one read: the second waits in the reader, not on the connection.
  EXPECT_TRUE(reader.HasReply());
  ASSERT_TRUE(reply);
  EXPECT_EQ(SizeFromReply(*reply), 1234);
}

TEST(FtpReplyReader, GivesUpOnStreamsThatAreNoReplies) {
  for (const std::string& bad : {std::string("hello\r\n"), std::string("22 short\r\n"), std::string("220x\r\n"),
                                 std::string("099 low\r\n"), std::string(limits::kMaxReplyLine + 1, '2')}) {
    ReplyReader reader;
    EXPECT_FALSE(reader.Feed(bad)) << bad.substr(0, 20);
    EXPECT_TRUE(reader.failed());
    // Once a reader has failed it refuses all further input, even a valid reply.
    EXPECT_FALSE(reader.Feed("200 ok\r\n"));
  }
  ReplyReader endless;
  std::string lines = "220-a\r\n";
  // An unfinished multi-line reply that runs one line past kMaxReplyLines makes Feed fail.
  for (size_t i = 0; i < limits::kMaxReplyLines + 1; ++i) lines += "x\r\n";
  EXPECT_FALSE(endless.Feed(lines));
}

TEST(FtpSizeReply, OnlyReply213WithADecimalNumberGivesASize) {
  const struct {
    int code;
    const char* line;
    int64_t size;
  } cases[] = {
      {213, "213 0", 0},
      {213, "213 4294967296", 4294967296},
      {213, "213 9223372036854775807", 9223372036854775807},
      {213, "213 9223372036854775808", -1},
      {213, "213", -1},
      {213, "213 ", -1},
      {213, "213 12 bytes", -1},
      {213, "213 -5", -1},
      {550, "550 12", -1},
      {212, "212 12", -1},
  };
  // Only a 213 reply whose text after the code is a decimal number alone gives a size.
  // 9223372036854775808 is one past INT64_MAX, so it gives -1 rather than wrapping.
  for (const auto& c : cases) EXPECT_EQ(SizeFromReply({c.code, c.line}), c.size) << c.line;
}

TEST(FtpPortCommand, SpellsAddressAndPortAsSixBytes) {
  // 0xC351 is 50001, which is sent as a high byte of 195 and a low byte of 81 (195 * 256 + 81).
  EXPECT_EQ(PortCommand(0x7F000001, 0xC351), "PORT 127,0,0,1,195,81");
  EXPECT_EQ(PortCommand(0xFFFFFFFF, 65535), "PORT 255,255,255,255,255,255");
}

TEST(FtpArgument, LineBreaksAndNulAreRefused) {
  EXPECT_TRUE(IsSafeArgument("zarn.set"));
  EXPECT_FALSE(IsSafeArgument("a\r\nDELE b"));
  EXPECT_FALSE(IsSafeArgument("a\nb"));
  EXPECT_FALSE(IsSafeArgument(std::string_view("a\0b", 3)));
}

TEST(FtpPercent, SixtyFourBitsAndClamped) {
  const struct {
    int64_t done, total;
    int percent;
  } cases[] = {
      {0, 100, 0},        {50, 100, 50},          {99, 100, 99},       {100, 100, 100},
      {150, 100, 100},    {-1, 100, 0},           {5, 0, 0},           {5, -1, 0},
      {30000000, 40000000, 75},  // 30e6 * 100 overflows 32 bits
      {INT64_MAX - 1, INT64_MAX, 99},
  };
  // A negative done or a total of zero or less gives 0, and a done above total gives 100. The
  // result is truncated, so INT64_MAX - 1 of INT64_MAX gives 99.
  for (const auto& c : cases) EXPECT_EQ(PercentOf(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

}  // namespace
}  // namespace tuvora::ftp
