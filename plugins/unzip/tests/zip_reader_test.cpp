// The ZIP reader over memory: directories, ZIP64, data descriptors, methods, bounds.
#include "plugins/unzip/zip_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/api/limits.h"
#include "plugins/unzip/tests/zip_writer.h"

namespace zarnkit::zip {
namespace {

using test::ZipMember;
using test::ZipWriter;

tuvora::ByteView View(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// The archive's bytes after `gap` zero bytes that are never stored.
class GapSource final : public reader::Source {
 public:
  GapSource(std::uint64_t gap, const std::string& bytes) : gap_(gap), bytes_(bytes) {}
  std::uint64_t Size() const override { return gap_ + bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override {
    if (offset > Size() || size > Size() - offset) return false;
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint64_t at = offset + i;
      out[i] = at < gap_ ? 0 : static_cast<std::uint8_t>(bytes_[static_cast<std::size_t>(at - gap_)]);
    }
    return true;
  }

 private:
  std::uint64_t gap_;
  const std::string& bytes_;
};

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct Unpacked {
  Result result;
  std::string data;
};

std::vector<Unpacked> UnpackAll(reader::Source& source, Directory& directory) {
  std::vector<Unpacked> out;
  for (const Entry& entry : directory.entries) {
    reader::MemorySink sink;
    const Result r = Unpack(source, entry, sink);
    out.push_back({r, Text(sink.bytes)});
  }
  return out;
}

const std::string kText = "the quick brown fox jumps over the lazy dog, again and again and again\n";

TEST(ZipReader, MembersOfEveryKindWeWriteComeBackAsWritten) {
  struct Case {
    const char* what;
    bool zip64;
    std::uint64_t gap;
    ZipMember member;
  };
  const std::string big(300000, 'z');
  const Case cases[] = {
      {"stored", false, 0, {"a.txt", kText}},
      {"deflated", false, 0, {"b.txt", kText, true}},
      {"deflated, long", false, 0, {"big.bin", big, true}},
      {"empty", false, 0, {"empty", ""}},
      {"data descriptor", false, 0, {"d.txt", kText, true, true}},
      {"zip64", true, 0, {"z.txt", kText, true}},
      {"zip64, descriptor", true, 0, {"zd.txt", kText, false, true}},
      {"zip64, offsets past 4 GiB", true, (5ull << 30) + 7, {"far.txt", kText, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZipWriter writer(c.zip64, c.gap);
    writer.Add({"first.txt", "first"});
    writer.Add(c.member);
    const std::string bytes = writer.Finish();
    GapSource source(c.gap, bytes);
    ASSERT_TRUE(LooksLikeZip(source));
    Directory directory;
    ASSERT_EQ(ReadDirectory(source, directory), Result::kOk);
    ASSERT_EQ(directory.entries.size(), 2u);
    EXPECT_EQ(directory.entries[1].name, c.member.name);
    EXPECT_EQ(directory.entries[1].unpacked_size, c.member.data.size());
    EXPECT_EQ(directory.entries[1].header_offset >= c.gap, true);
    EXPECT_EQ(directory.entries[1].dos_date_time, 0x5A2F6000u);
    const auto unpacked = UnpackAll(source, directory);
    EXPECT_EQ(unpacked[0].result, Result::kOk);
    EXPECT_EQ(unpacked[0].data, "first");
    EXPECT_EQ(unpacked[1].result, Result::kOk);
    EXPECT_EQ(unpacked[1].data, c.member.data);
  }
}

TEST(ZipReader, EntriesItCannotOrMustNotUnpackAnswerTheirCode) {
  struct Case {
    const char* what;
    ZipMember member;
    Result expected;
  };
  const Case cases[] = {
      {"encrypted flag", {"e.txt", kText, false, false, true}, Result::kUnsupported},
      {"other method (bzip2)", {"m.txt", kText, false, false, false, 0, 12}, Result::kUnsupported},
      {"stored but marked deflate", {"s.txt", kText, false, false, false, 0, 8}, Result::kBadData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZipWriter writer;
    writer.Add(c.member);
    const std::string bytes = writer.Finish();
    reader::MemorySource source(View(bytes));
    Directory directory;
    ASSERT_EQ(ReadDirectory(source, directory), Result::kOk);
    reader::MemorySink sink;
    EXPECT_EQ(Unpack(source, directory.entries[0], sink), c.expected);
  }
}

TEST(ZipReader, DamageIsFoundNotTrusted) {
  ZipWriter writer;
  writer.Add({"a.txt", kText, true});
  const std::string good = writer.Finish();
  struct Case {
    const char* what;
    std::string bytes;
    Result directory;
    Result unpack;
  };
  std::string bad_crc = good;
  bad_crc[good.find("a.txt", 40) - 46 + 16] ^= 1;  // central CRC
  std::string bad_data = good;
  bad_data[30 + 5 + 2] ^= 0x55;
  std::string cut = good.substr(0, 20) + good.substr(good.size() - 22);
  const Case cases[] = {
      {"CRC mismatch", bad_crc, Result::kOk, Result::kBadData},
      {"damaged deflate stream", bad_data, Result::kOk, Result::kBadData},
      {"directory points past the file", cut, Result::kBadArchive, Result::kOk},
      {"no end record", good.substr(0, good.size() - 22), Result::kBadArchive, Result::kOk},
      {"nothing", "", Result::kBadArchive, Result::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reader::MemorySource source(View(c.bytes));
    Directory directory;
    ASSERT_EQ(ReadDirectory(source, directory), c.directory);
    if (c.directory != Result::kOk) continue;
    reader::MemorySink sink;
    EXPECT_EQ(Unpack(source, directory.entries[0], sink), c.unpack);
  }
}

TEST(ZipReader, BombsAreStoppedByTheBoundsBeforeTheyExpand) {
  // A small member that declares 4 GiB.
  {
    ZipWriter writer(true);
    writer.Add({"liar.bin", "tiny", true});
    std::string bytes = writer.Finish();
    reader::MemorySource source(View(bytes));
    Directory directory;
    ASSERT_EQ(ReadDirectory(source, directory), Result::kOk);
    Entry entry = directory.entries[0];
    entry.unpacked_size = 4ull << 30;
    reader::NullSink sink;
    EXPECT_EQ(Unpack(source, entry, sink), Result::kLimit);
    EXPECT_EQ(sink.written, 0u);
  }
  // A member that expands further than it declares stops at what it declares.
  {
    ZipWriter writer;
    writer.Add({"zeros.bin", std::string(1 << 20, '\0'), true});
    std::string bytes = writer.Finish();
    reader::MemorySource source(View(bytes));
    Directory directory;
    ASSERT_EQ(ReadDirectory(source, directory), Result::kOk);
    Entry entry = directory.entries[0];
    entry.unpacked_size = 1000;
    reader::NullSink sink;
    EXPECT_EQ(Unpack(source, entry, sink), Result::kBadData);
    EXPECT_LE(sink.written, 64u * 1024);
  }
  // Central entries that share one local header (the overlap trick): refused, not unpacked.
  {
    ZipWriter writer;
    writer.Add({"kernel.bin", std::string(100000, 'k'), true});
    for (int i = 0; i < 5; ++i) writer.AddAlias(0, "alias" + std::to_string(i));
    std::string bytes = writer.Finish();
    reader::MemorySource source(View(bytes));
    Directory directory;
    ASSERT_EQ(ReadDirectory(source, directory), Result::kOk);
    ASSERT_EQ(directory.entries.size(), 6u);
    for (const Entry& entry : directory.entries) {
      reader::NullSink sink;
      EXPECT_EQ(Unpack(source, entry, sink), Result::kLimit) << entry.name;
    }
  }
}

TEST(ZipReader, TheMemberBoundCutsTheDirectoryAndSaysSo) {
  ZipWriter writer(true);  // ZIP64 counts entries past 16 bits
  const std::uint32_t count = limits::kMaxContainerMembers + 3;
  for (std::uint32_t i = 0; i < count; ++i) writer.Add({std::to_string(i), ""});
  std::string bytes = writer.Finish();
  reader::MemorySource source(View(bytes));
  Directory directory;
  ASSERT_EQ(ReadDirectory(source, directory), Result::kOk);
  EXPECT_EQ(directory.entries.size(), limits::kMaxContainerMembers);
  EXPECT_TRUE(directory.truncated);
}

}  // namespace
}  // namespace zarnkit::zip
