#include <gtest/gtest.h>

#include <algorithm>

#include "engine/api/limits.h"
#include "engine/mail/stream_reader.h"
#include "engine/mail/tests/mail_test_util.h"

namespace tuvora::mail {
namespace {

using testing::AllLines;
using testing::LinesOf;
using Lines = std::vector<std::string>;

TEST(MailStreamReader, EmptySourceGivesEmptyTextAndIsAtEnd) {
  MemorySource source("");
  TdataBuffer reader;
  EXPECT_FALSE(reader.AtEnd());  // no source yet
  reader.Source = &source;
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine("\n"), "");
}

// A file cut short while it is read (its size taken at the open) ends where its bytes end:
// the lines it still holds are read, and the reader never waits for the rest.
TEST(MailStreamReader, AFileThatEndsBeforeItsSizeEndsWhereItsBytesEnd) {
  class ShrunkSource final : public Source {
   public:
    std::uint64_t Size() const override { return 1 << 20; }
    bool ReadAt(std::uint64_t, std::uint8_t*, std::size_t) override { return false; }
    std::optional<std::size_t> ReadSome(std::uint64_t offset, std::uint8_t* out, std::size_t size) override {
      const std::string_view left = offset < bytes.size() ? bytes.substr(offset) : std::string_view();
      const std::size_t n = std::min(size, left.size());
      std::copy_n(left.data(), n, out);
      return n;
    }

    std::string_view bytes = "Subject: cut\n\nfirst line\nlast";
  };
  ShrunkSource source;
  TdataBuffer reader;
  reader.Source = &source;
  Lines lines;
  while (!reader.AtEnd() && lines.size() < 10) lines.push_back(reader.ReadLine("\n"));
  EXPECT_EQ(lines, (Lines{"Subject: cut", "", "first line", "last"}));
}

TEST(MailStreamReader, SplitsLinesAndCutsOneCarriageReturn) {
  struct Row {
    std::string bytes;
    Lines lines;
  } rows[] = {
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},          // last line without terminator, in full
      {"x\r\r\ny\n", {"x\r", "y"}},    // CR CR LF keeps one CR
      {"\n\nz\n", {"", "", "z"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    EXPECT_EQ(LinesOf(row.bytes), row.lines);
  }
}

TEST(MailStreamReader, ReturnsLongLinesWhole) {
  const std::string long_line(10000, 'q');
  EXPECT_EQ(LinesOf(long_line + "\nend\n"), (Lines{long_line, "end"}));
}

TEST(MailStreamReader, KeepsLinesLongerThanAMebibyteWhole) {
  const std::string line((3u << 20) + 10, 'w');
  EXPECT_EQ(LinesOf(line + "\nend\n"), (Lines{line, "end"}));
  static_assert(zarnkit::limits::kMaxLineBytes == zarnkit::limits::kMaxMessageTextBytes,
                "a line may be as long as a message");
}

TEST(MailStreamReader, MboxSeparatorInsideABlockEndsTheMessageBeforeFrom) {
  const std::string first = "From a@b Mon Jan 1 00:00:00 2001\nSubject: one\n\nbody\n\n";
  const std::string data = first + "From c@d Tue Jan 2 00:00:00 2001\nSubject: two\n";
  MemorySource source(data);
  TdataBuffer reader;
  reader.Source = &source;
  EXPECT_EQ(AllLines(reader), (Lines{"From a@b Mon Jan 1 00:00:00 2001", "Subject: one", "", "body", ""}));
  EXPECT_EQ(reader.MessageStart, static_cast<std::int64_t>(first.size()));
}

TEST(MailStreamReader, ProbeIgnoresCaseButSeparatorDoesNot) {
  const std::string data = "from x\nA: b\n\nfrom y\n\nFrom z\n";
  MemorySource source(data);
  TdataBuffer reader;
  reader.Source = &source;
  EXPECT_EQ(AllLines(reader), (Lines{"from x", "A: b", "", "from y", ""}));
  EXPECT_EQ(reader.MessageStart, static_cast<std::int64_t>(data.find("From z")));
}

// Mbox writers escape a body line "From " (with its blank) and nothing else, so a quoted
// "From:" field after an empty line is body text of the message it stands in.
TEST(MailStreamReader, AnEmptyLineBeforeFromWithoutItsBlankDoesNotSplit) {
  for (const std::string eol : {"\n", "\r\n"}) {
    SCOPED_TRACE(eol.size());
    const std::string first = "From a@b Mon Jan 1 00:00:00 2001" + eol + "Subject: one" + eol + eol + "thanks" + eol +
                              eol + "From: Boss <boss@example.com>" + eol + eol + "From:x" + eol + eol + "Fromage" +
                              eol + eol;
    const std::string data = first + "From c@d Tue Jan 2 00:00:00 2001" + eol + "Subject: two" + eol;
    MemorySource source(data);
    TdataBuffer reader;
    reader.Source = &source;
    const Lines lines = AllLines(reader);
    EXPECT_EQ(reader.MessageStart, static_cast<std::int64_t>(first.size()));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "From: Boss <boss@example.com>"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Fromage"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "Subject: two"), lines.end());
  }
}

// Old Mac mail ends its lines with CR alone: a message whose first line ends so is read by
// CR; one whose first line ends in LF or CR LF keeps a lone CR inside a line.
TEST(MailStreamReader, AMessageWhoseFirstLineEndsInCrAloneHasCrLineEnds) {
  struct Row {
    std::string bytes;
    Lines lines;
  } rows[] = {
      {"From: a\rTo: b\r\rbody\rlast", {"From: a", "To: b", "", "body", "last"}},
      {"From: a\r" + std::string(2 * kReadBlockBytes, 'x') + "\ry\r",
       {"From: a", std::string(2 * kReadBlockBytes, 'x'), "y"}},
      {"From: a\nTo: b\rc\r\n", {"From: a", "To: b\rc"}},
      {"From: a\r\nTo: b\rc\n", {"From: a", "To: b\rc"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes.substr(0, 20));
    EXPECT_EQ(LinesOf(row.bytes), row.lines);
  }
  // A CR that ends the first block may be the first half of a CR LF.
  std::string straddle(kReadBlockBytes - 1, 'a');
  straddle += "\r\nnext\rline\n";
  EXPECT_EQ(LinesOf(straddle), (Lines{std::string(kReadBlockBytes - 1, 'a'), "next\rline"}));
}

TEST(MailStreamReader, NeverSplitsWithoutTheProbeOrWhenShort) {
  for (const std::string& data : {std::string("Subject: x\n\nFrom y\n"), std::string("From")}) {
    SCOPED_TRACE(data);
    MemorySource source(data);
    TdataBuffer reader;
    reader.Source = &source;
    AllLines(reader);
    EXPECT_EQ(reader.MessageStart, -1);
  }
}

// The separator's bytes fall into two blocks at every possible split point, in a mailbox with
// LF line ends and in one written with CRLF (as on Windows).
TEST(MailStreamReader, FindsASeparatorThatStraddlesTwoBlocks) {
  for (const std::string eol : {"\n", "\r\n"}) {
    const std::string empty_line = eol + eol;
    for (std::size_t split = 0; split <= empty_line.size() + 4; ++split) {
      SCOPED_TRACE(std::to_string(eol.size()) + "-byte line ends, split " + std::to_string(split));
      std::string data = "From a" + eol + "X: y" + eol;
      data.resize(kReadBlockBytes - split, 'p');
      const std::size_t empty_line_at = data.size();
      data += empty_line + "From b" + eol + "Z: w" + eol;
      MemorySource source(data);
      TdataBuffer reader;
      reader.Source = &source;
      const Lines lines = AllLines(reader);
      EXPECT_EQ(reader.MessageStart, static_cast<std::int64_t>(empty_line_at + empty_line.size()));
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), "");
      for (const std::string& line : lines) EXPECT_EQ(line.find("From b"), std::string::npos);
    }
  }
}

TEST(MailStreamReader, ExtractFrontKeepsTheRestInOrder) {
  TIdBuffer buffer;
  buffer.Append("abcdef");
  EXPECT_EQ(buffer.ExtractFront(2), "ab");
  buffer.Append("gh");
  EXPECT_EQ(buffer.ExtractFront(100), "cdefgh");
  EXPECT_TRUE(buffer.Empty());
  EXPECT_EQ(BytePos("cd", "abcd"), 3u);
  EXPECT_EQ(BytePos("abcde", "abcd"), 0u);
}

TEST(MailStreamReader, LinesComeInPiecesOfAtMostTheAskedSizeAndJoinToTheLine) {
  const std::string data = "abcdefghij\nab\r\nabc\r\nab\rc\n" + std::string(3 * kReadBlockBytes, 'z') + "\nlast";
  for (std::size_t max : {1, 2, 3, 4, 7, 4096}) {
    SCOPED_TRACE(max);
    MemorySource source(data);
    TdataBuffer reader;
    reader.Source = &source;
    Lines lines;
    std::string line, piece;
    while (!reader.AtEnd()) {
      const bool complete = reader.ReadLinePiece(piece, max);
      EXPECT_LE(piece.size(), max);
      line += piece;
      if (!complete) continue;
      lines.push_back(line);
      line.clear();
    }
    EXPECT_EQ(lines, (Lines{"abcdefghij", "ab", "abc", "ab\rc", std::string(3 * kReadBlockBytes, 'z'), "last"}));
  }
}

}  // namespace
}  // namespace tuvora::mail
