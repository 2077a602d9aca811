// The mail-base readers on the bases tools/mailbase makes at build time: every message of a
// whole base in order, the edge messages, truncated bases and a looping index tree; and, read
// through the plug-ins' calls, messages that lie past the first 4 GiB of a base.
#include "plugins/mailbase/mail_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugins/mailbase/mail_base_glue.h"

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
    EXPECT_EQ(w.end, Result::kReadError);  // the walk ends saying the base was cut short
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

// A base of any size held as a few placed byte runs, zero elsewhere: a base past 4 GiB without
// the memory or disk of one.
class SparseSource final : public reader::Source {
 public:
  explicit SparseSource(std::uint64_t size) : size_(size) {}
  void Place(std::uint64_t at, const std::string& bytes) { runs_[at] = bytes; }
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override {
    if (offset > size_ || size > size_ - offset) return false;
    std::memset(out, 0, size);
    for (const auto& [at, bytes] : runs_) {
      const std::uint64_t from = std::max(at, offset), to = std::min(at + bytes.size(), offset + size);
      if (from < to)
        std::memcpy(out + (from - offset), bytes.data() + (from - at), static_cast<std::size_t>(to - from));
    }
    return true;
  }

 private:
  std::uint64_t size_;
  std::map<std::uint64_t, std::string> runs_;
};

std::string Le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// Two messages, the second one past 4 GiB: a first record whose span reaches that far, or an
// Outlook Express 5/6 message whose only data block begins 4 bytes before 4 GiB (its length and
// next-block fields lie past it).
SparseSource TheBatPast4GiB() {
  const std::uint64_t second = 8 + 0xFFFFFFFFull;
  SparseSource base(second + 48 + 6);
  base.Place(0, std::string("TBB\x1A", 4) + Le32(8));
  const auto record = [](std::uint32_t number, std::uint32_t size, std::uint32_t span) {
    return std::string("TBM\x1A", 4) + std::string(12, '\0') + Le32(number) + Le32(0x20) + std::string(12, '\0') +
           Le32(size) + Le32(span) + Le32(0);
  };
  base.Place(8, record(1, 5, 0xFFFFFFFF) + "First");
  base.Place(second, record(2, 6, 48 + 6) + "Second");
  return base;
}
SparseSource Oe4Past4GiB() {
  const std::uint64_t second = 0x54 + 0xFFFFFFFFull;
  SparseSource base(second + 16 + 6);
  base.Place(0, "JMF6");
  const auto record = [](std::uint32_t number, std::uint32_t span, std::uint32_t size) {
    return Le32(0x007F007F) + Le32(number) + Le32(span) + Le32(size);
  };
  base.Place(0x54, record(1, 0xFFFFFFFF, 5) + "First");
  base.Place(second, record(2, 16 + 6, 6) + "Second");
  return base;
}
SparseSource DbxPast4GiB() {
  constexpr std::uint32_t kNode = 0x3000, kInfo = 0x4000, kBlock = 0xFFFFFFFC;
  SparseSource base(std::uint64_t{kBlock} + 16 + 6);
  base.Place(0, "\xCF\xAD\x12\xFE\xC5\xFD\x74\x6F");
  base.Place(0xE4, Le32(kNode));
  // The root node: itself, no left child, one entry naming the message-info object.
  base.Place(kNode, Le32(kNode) + Le32(0) + Le32(0) + Le32(0) + std::string(1, '\0') + std::string(1, '\1') +
                        std::string(6, '\0') + Le32(kInfo) + Le32(0) + Le32(0));
  // The message-info object: message number 2 directly, the first block through the data behind
  // the two index entries.
  base.Place(kInfo, Le32(kInfo) + Le32(12) + std::string(2, '\0') + std::string(1, '\2') + std::string(1, '\0') +
                        std::string("\x80\x02\x00\x00\x04\x00\x00\x00", 8) + Le32(kBlock));
  base.Place(kBlock, Le32(kBlock) + Le32(0) + Le32(6) + Le32(0) + "Second");
  return base;
}

const SparseSource* g_base = nullptr;
struct SparseFiles {
  static std::unique_ptr<reader::Source> Open(const char*) { return std::make_unique<SparseSource>(*g_base); }
};

// Every message the plug-in's calls give, by number, read into a buffer of its declared size.
template <Format kFormat, typename Header, const api::RecordLayout& kLayout, const api::Codes& kCodes>
std::map<std::uint32_t, std::string> ReadThroughPlugin(const SparseSource& base) {
  using Plugin = api::BasePlugin<kFormat, Header, kLayout, kCodes, SparseFiles>;
  g_base = &base;
  std::map<std::uint32_t, std::string> texts;
  std::uint32_t handle = 0;
  EXPECT_EQ(Plugin::OpenBase("base", &handle), code::kOk);
  Header header{};
  std::int32_t rc;
  while ((rc = Plugin::ReadNextMessageHeader(handle, &header)) == code::kOk) {
    const tuvora::ByteView fields(header.bytes, sizeof(header.bytes));
    std::string text(*fields.Le32(kLayout.size), '\0');
    EXPECT_EQ(Plugin::ReadNextMessage(handle, header, reinterpret_cast<std::uint8_t*>(text.data()),
                                      static_cast<std::int32_t>(text.size())),
              code::kOk);
    texts[*fields.Le32(kLayout.number)] = text;
  }
  EXPECT_EQ(rc, code::kEnd);
  EXPECT_EQ(Plugin::CloseBase(handle), code::kOk);
  g_base = nullptr;
  return texts;
}

TEST(MailBasePlugins, MessagesPastTheFirst4GiBOfABaseAreReadFromTheirOwnPlace) {
  using Texts = std::map<std::uint32_t, std::string>;
  EXPECT_EQ((ReadThroughPlugin<Format::kTheBat, BatHeader, api::kBatLayout, api::kBatCodes>(TheBatPast4GiB())),
            (Texts{{1, "First"}, {2, "Second"}}));
  EXPECT_EQ((ReadThroughPlugin<Format::kOutlookExpress4, OeHeader, api::kOe4Layout, api::kOe4Codes>(Oe4Past4GiB())),
            (Texts{{1, "First"}, {2, "Second"}}));
  EXPECT_EQ((ReadThroughPlugin<Format::kOutlookExpress, OeHeader, api::kOeLayout, api::kOeCodes>(DbxPast4GiB())),
            (Texts{{2, "Second"}}));
}

}  // namespace
}  // namespace zarnkit::mailbase
