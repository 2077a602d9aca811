#include <gtest/gtest.h>

#include "engine/mail/code_pages.h"
#include "engine/mail/content_decoders.h"

namespace tuvora::mail {
namespace {

std::string Qp(const std::string& line) {
  MemorySink sink;
  DecodeQuotedPrintable(line, sink);
  return std::string(sink.bytes.begin(), sink.bytes.end());
}

std::string Uu(const std::string& line) {
  MemorySink sink;
  DecodeUULine(line, sink);
  return std::string(sink.bytes.begin(), sink.bytes.end());
}

std::string Xx(const std::string& line) {
  MemorySink sink;
  DecodeXXLine(line, sink);
  return std::string(sink.bytes.begin(), sink.bytes.end());
}

TEST(MailContentDecoders, Base64StreamDecodesShortTailsAndSkipsStrayBytes) {
  struct Row {
    std::string in, out;
  } rows[] = {
      {"TWFu", "Man"}, {"TWE", "Ma"}, {"TQ", "M"}, {"T", ""}, {"TWE=", "Ma"}, {"TQ==", "M"},
      {"TW\r\nFu\n", "Man"}, {"T W*F u", "Man"}, {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(DecodeBase64Text(row.in), row.out);
  }
}

TEST(MailContentDecoders, Base64StreamCarriesGroupsAcrossInputBlocks) {
  std::string plain;
  for (int i = 0; i < 20000; ++i) plain.push_back(static_cast<char>(i * 7));
  // Encode by hand with the alphabet; one extra character shifts the groups
  // against the 9216-byte block boundaries.
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded = "*";
  for (std::size_t i = 0; i + 2 < plain.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(plain[i]) << 16) | (static_cast<unsigned char>(plain[i + 1]) << 8) |
                       static_cast<unsigned char>(plain[i + 2]);
    for (int k = 3; k >= 0; --k) encoded.push_back(kAlphabet[(v >> (6 * k)) & 63]);
  }
  ASSERT_GT(encoded.size(), 2 * kBase64InputBlock);
  EXPECT_EQ(DecodeBase64Text(encoded), plain.substr(0, plain.size() / 3 * 3));
}

TEST(MailContentDecoders, QuotedPrintableLines) {
  struct Row {
    std::string in, out;
  } rows[] = {
      {"=41\r\n", "A\r\n"},
      {"soft=\r\n", "soft"},            // joins with the next line
      {"=4\r\n", std::string("\x04\r\n", 3)},
      {"keep=20\r\n", "keep \r\n"},
      {"trail   \t\r\n", "trail\r\n"},
      {"a=xyb\r\n", "axyb\r\n"},         // only the '=' before a non-hex character is dropped
      {"=3d=3D", "=="},
      {"end=", "end"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(Qp(row.in), row.out);
  }
}

TEST(MailContentDecoders, UULineLengthRules) {
  EXPECT_EQ(Uu("`"), "");
  EXPECT_EQ(Uu(""), "");
  EXPECT_EQ(Uu("!80"), "a");                // one byte from the first two characters
  EXPECT_EQ(Uu("!80  "), "a");              // spaces count as the grave accent
  EXPECT_EQ(Uu("#8V%T"), "cat");
  EXPECT_EQ(Uu("\"8V$"), "ca");             // two of three bytes
  EXPECT_EQ(Uu("#8V%T extra"), "cat");      // characters past the announced length are ignored
  const std::string short_line = Uu("#8V");  // missing characters count as value 0
  ASSERT_EQ(short_line.size(), 3u);
  EXPECT_EQ(short_line[0], 'c');
}

TEST(MailContentDecoders, XXLineUsesItsOwnAlphabet) {
  EXPECT_EQ(Xx("1Mq3o"), "cat");
  EXPECT_EQ(Xx("+"), "");
}

TEST(MailCodePages, ConvertsBetweenTheCyrillicPages) {
  const std::string koi = "\xF0\xD2\xC9\xD7\xC5\xD4";   // Привет
  const std::string win = "\xCF\xF0\xE8\xE2\xE5\xF2";
  const std::string dos = "\x8F\xE0\xA8\xA2\xA5\xE2";
  EXPECT_EQ(ConvertCharset(koi, "\"koi8-r\"", "WIN-1251"), win);
  EXPECT_EQ(ConvertCharset(koi, "KOI8-R", "dos866"), dos);
  EXPECT_EQ(ConvertCharset(win, "WINDOWS-1251", "KOI8-R"), koi);
  EXPECT_EQ(ConvertCharset(dos, "DOS866", "WIN-1251"), win);
  EXPECT_EQ(ConvertCharset("\xBF\xE0", "ISO-8859-5", "WIN-1251"), "\xCF\xF0");
  EXPECT_EQ(ConvertCharset("abc", "KOI8-R", "WIN-1251"), "abc");
  EXPECT_EQ(ConvertCharset(koi, "koi8-r; format=flowed", "WIN-1251"), koi);  // the name must match exactly
  EXPECT_EQ(ConvertCharset(koi, "KOI8-R", "KOI8-R"), koi);
  EXPECT_EQ(ConvertCharset("\x85", "WIN-1251", "KOI8-R"), ":");            // ellipsis
  // Listed exceptions of the tables.
  EXPECT_EQ(ConvertCharset("\xB3\xC5", "DOS866", "WIN-1251"), "\xA6\x86");
  EXPECT_EQ(ConvertCharset("\xB0", "DOS866", "WIN-1251"), "\xB0");          // box drawing kept as is
  EXPECT_EQ(ConvertCharset("\x81", "KOI8-R", "DOS866"), "\xC3");
  EXPECT_EQ(ConvertCharset("\xFD", "ISO-8859-5", "DOS866"), "\x15");
}

// A MIME part's base64 lines: what a line holds past a multiple of four goes on with the next
// line, a line's first '=' ends what it gives, and what is left at the part's end gives its
// bytes as a short last group does.
TEST(MailBase64BodyLines, DecodeLineByLineAndTheSameInPiecesOfAnySize) {
  struct Row {
    const char* title;
    std::vector<std::string> lines;
    std::string bytes;
  } rows[] = {
      {"carried characters", {"QUJ", "DRE", "VG"}, "ABCDEF"},
      {"stray characters dropped", {"QU JD\t!", "RE*VG"}, "ABCDEF"},
      {"fill ends the line, what follows it is carried", {"QUJD", "RA==xy", "RE"}, "ABCD\xC7$D"},
      {"a line ending in a short group after fill", {"QUI="}, "AB"},
      {"a last short group without fill gives its byte", {"QUJDRE"}, "ABCD"},
      {"three characters left give two bytes", {"YWJjZGU"}, "abcde"},
      {"a last group carried from the line before", {"YWJj", "ZA"}, "abcd"},
      {"a single character left gives nothing", {"QUJDR"}, "ABC"},
      {"empty lines change nothing", {"", "QUJD", "", "RE", "VG"}, "ABCDEF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    for (std::size_t piece : {1, 2, 3, 5, 1000}) {
      SCOPED_TRACE(piece);
      Base64BodyLines decoder;
      std::string out;
      for (const std::string& line : row.lines) {
        std::size_t at = 0;
        do {
          const std::string_view part = std::string_view(line).substr(at, piece);
          at += part.size();
          decoder.Feed(part, at >= line.size(), out);
        } while (at < line.size());
      }
      decoder.Finish(out);
      EXPECT_EQ(out, row.bytes);
    }
  }
}

TEST(MailCodePages, BuiltinConverterKnowsTheMailCharsets) {
  BuiltinCodePages pages;
  std::string utf8;
  ASSERT_TRUE(pages.ToUtf8("windows-1251", "\xCF\xF0", utf8));
  EXPECT_EQ(utf8, "\xD0\x9F\xD1\x80");
  ASSERT_TRUE(pages.ToUtf8("cp866", "\x8F", utf8));
  EXPECT_EQ(utf8, "\xD0\x9F");
  ASSERT_TRUE(pages.ToUtf8("ISO-8859-5", "\xBF", utf8));
  EXPECT_EQ(utf8, "\xD0\x9F");
  EXPECT_FALSE(pages.ToUtf8("utf-8", "\xC3", utf8));
  EXPECT_FALSE(pages.ToUtf8("x-unknown", "a", utf8));
}

}  // namespace
}  // namespace tuvora::mail
