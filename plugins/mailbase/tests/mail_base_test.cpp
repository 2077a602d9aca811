// The mail-base readers on the bases tools/mailbase makes at build time: every message of a
// whole base in order, the edge messages, truncated bases and a looping index tree.
#include "plugins/mailbase/mail_base.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zarnkit::mailbase {
namespace {

std::vector<std::uint8_t> ReadFile(const std::string& name) {
  const char* build = std::getenv("TUVORA_BINARY_DIR");
  const std::string path = std::string(build ? build : ".") + "/bin/testdata/mailbase/" + name;
  std::vector<std::uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::uint8_t chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof(chunk), f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
  }
  EXPECT_FALSE(bytes.empty()) << path;
  return bytes;
}

struct Walked {
  Result opened = Result::kOk;
  std::vector<Message> messages;
  std::vector<std::string> texts;
  std::vector<Result> reads;
  Result end = Result::kOk;
};

Walked Walk(Format format, const std::vector<std::uint8_t>& bytes) {
  reader::MemorySource source(tuvora::ByteView(bytes.data(), bytes.size()));
  Walked w;
  auto base = OpenBase(format, source, w.opened);
  if (!base) return w;
  Message m;
  while ((w.end = base->Next(m)) == Result::kOk) {
    std::string text(m.size, '\0');
    w.reads.push_back(base->Read(m, reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    w.messages.push_back(m);
    w.texts.push_back(text);
  }
  return w;
}

struct Kind {
  Format format;
  const char* extension;
};
const Kind kKinds[] = {{Format::kTheBat, "tbb"}, {Format::kOutlookExpress, "dbx"}, {Format::kOutlookExpress4, "mbx"}};

TEST(MailBase, AWholeBaseGivesEveryMessageInOrderEachOnePerRecord) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.extension);
    const Walked w = Walk(k.format, ReadFile(std::string("many.") + k.extension));
    ASSERT_EQ(w.opened, Result::kOk);
    EXPECT_EQ(w.end, Result::kEnd);
    ASSERT_EQ(w.messages.size(), 400u);
    for (std::size_t i = 0; i < w.messages.size(); ++i) {
      EXPECT_EQ(w.reads[i], Result::kOk);
      EXPECT_EQ(w.texts[i].rfind("From: ", 0), 0u) << i;
      EXPECT_NE(w.texts[i].find("Message-ID: <" + std::to_string(w.messages[i].number) + "."), std::string::npos) << i;
      if (i > 0) {
        EXPECT_GT(w.messages[i].number, w.messages[i - 1].number);
      }
    }
  }
}

TEST(MailBase, TheEdgeMessagesKeepTheirNumbersAndSizes) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.extension);
    const Walked w = Walk(k.format, ReadFile(std::string("edge.") + k.extension));
    ASSERT_EQ(w.messages.size(), 4u);
    std::vector<std::uint32_t> numbers, sizes;
    for (const Message& m : w.messages) numbers.push_back(m.number), sizes.push_back(m.size);
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{25, 26, 27, 28}));
    EXPECT_EQ(sizes[1], 1000u);
    EXPECT_EQ(sizes[2], 0u);
    EXPECT_NE(w.texts[3].find("filename=\"eicar.com\""), std::string::npos);
  }
}

TEST(MailBase, ATruncatedBaseGivesTheMessagesBeforeTheCutAndNeverReadsPastIt) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.extension);
    const Walked w = Walk(k.format, ReadFile(std::string("truncated.") + k.extension));
    ASSERT_EQ(w.opened, Result::kOk);
    EXPECT_NE(w.end, Result::kEnd);  // the walk does not end as a whole base's does
    EXPECT_GT(w.messages.size(), 100u);
    EXPECT_LT(w.messages.size(), 400u);
    std::size_t whole = 0;
    for (std::size_t i = 0; i < w.reads.size(); ++i) whole += w.reads[i] == Result::kOk;
    EXPECT_GE(whole, 100u);
  }
}

TEST(MailBase, AnIndexTreeThatLoopsIsWalkedOnce) {
  std::vector<std::uint8_t> bytes = ReadFile("many.dbx");
  std::uint32_t root;
  std::memcpy(&root, bytes.data() + 0xE4, 4);
  // The root's left child: the root itself.
  std::memcpy(bytes.data() + root + 8, &root, 4);
  const Walked w = Walk(Format::kOutlookExpress, bytes);
  EXPECT_EQ(w.end, Result::kBadBase);  // the base says what it passed over
  EXPECT_EQ(w.messages.size(), 350u);  // the 50 of the first group hung below the lost left child
}

TEST(MailBase, OtherFilesAreNotBases) {
  const std::vector<std::uint8_t> text = {'F', 'r', 'o', 'm', ' ', 'x', '\n'};
  for (const Kind& k : kKinds) {
    Result result = Result::kOk;
    reader::MemorySource source(tuvora::ByteView(text.data(), text.size()));
    EXPECT_EQ(OpenBase(k.format, source, result), nullptr) << k.extension;
    EXPECT_EQ(result, Result::kBadBase);
  }
}

}  // namespace
}  // namespace zarnkit::mailbase
