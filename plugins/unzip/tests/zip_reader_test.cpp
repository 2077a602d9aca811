// The ZIP reader over memory: directories, ZIP64, data descriptors, methods, bounds.
#include "plugins/unzip/zip_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/api/limits.h"
#include "plugins/unzip/tests/writer_contents.h"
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
  // Central entries that share one local header (the overlap trick): the bytes are unpacked
  // once, for the first of them; the others are refused and the directory says so.
  {
    ZipWriter writer;
    writer.Add({"first.txt", "first"});
    writer.Add({"kernel.bin", std::string(100000, 'k'), true});
    for (int i = 0; i < 5; ++i) writer.AddAlias(1, "alias" + std::to_string(i));
    writer.Add({"last.txt", "last"});
    std::string bytes = writer.Finish();
    reader::MemorySource source(View(bytes));
    Directory directory;
    ASSERT_EQ(ReadDirectory(source, directory), Result::kOk);
    ASSERT_EQ(directory.entries.size(), 8u);
    EXPECT_TRUE(directory.overlapping);
    const auto unpacked = UnpackAll(source, directory);
    EXPECT_EQ(unpacked[0].result, Result::kOk);
    EXPECT_EQ(unpacked[1].result, Result::kOk);
    EXPECT_EQ(unpacked[1].data, std::string(100000, 'k'));
    for (std::size_t i = 2; i < 7; ++i) EXPECT_EQ(unpacked[i].result, Result::kLimit) << directory.entries[i].name;
    EXPECT_EQ(unpacked[7].result, Result::kOk);
    EXPECT_EQ(unpacked[7].data, "last");
  }
  // An entry whose data runs into the next local header: refused, and the next one is not.
  {
    ZipWriter writer;
    writer.Add({"a.txt", kText});
    writer.Add({"b.txt", kText});
    std::string bytes = writer.Finish();
    const std::size_t central = bytes.find("PK\x01\x02");
    bytes[central + 20] = static_cast<char>(kText.size() + 40);  // packed size of a.txt, into b.txt
    reader::MemorySource source(View(bytes));
    Directory directory;
    ASSERT_EQ(ReadDirectory(source, directory), Result::kOk);
    EXPECT_TRUE(directory.overlapping);
    const auto unpacked = UnpackAll(source, directory);
    EXPECT_EQ(unpacked[0].result, Result::kLimit);
    EXPECT_EQ(unpacked[1].result, Result::kOk);
  }
}

TEST(ZipReader, ADamagedDirectoryRecordKeepsTheEntriesBeforeItAndSaysSo) {
  ZipWriter writer;
  writer.Add({"one.txt", "one"});
  writer.Add({"two.txt", "two", true});
  writer.Add({"three.txt", "three"});
  const std::string good = writer.Finish();
  const std::size_t second = good.find("PK\x01\x02", good.find("PK\x01\x02") + 1);
  std::string broken_signature = good;
  broken_signature[second + 3] = 0x7F;
  std::string cut_directory = good;  // the end record names one entry more than there are
  cut_directory[cut_directory.size() - 22 + 10] = 4;
  cut_directory[cut_directory.size() - 22 + 8] = 4;
  std::string first_broken = good;
  first_broken[good.find("PK\x01\x02") + 2] = 0;
  struct Case {
    const char* what;
    std::string bytes;
    Result result;
    std::size_t entries;
    bool damaged;
  };
  const Case cases[] = {
      {"whole", good, Result::kOk, 3, false},
      // The two entries the directory no longer lists are read from their local headers.
      {"second record's signature broken", broken_signature, Result::kOk, 3, true},
      {"more entries named than the directory holds", cut_directory, Result::kOk, 3, true},
      {"first record broken: nothing to walk", first_broken, Result::kBadArchive, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reader::MemorySource source(View(c.bytes));
    Directory directory;
    ASSERT_EQ(ReadDirectory(source, directory), c.result);
    EXPECT_EQ(directory.entries.size(), c.entries);
    EXPECT_EQ(directory.damaged, c.damaged);
    for (const Unpacked& u : UnpackAll(source, directory)) EXPECT_EQ(u.result, Result::kOk);
  }
}

std::vector<std::uint8_t> ReadWhole(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    if (std::fseek(f, 0, SEEK_END) == 0) {
      bytes.resize(static_cast<std::size_t>(std::max(0L, std::ftell(f))));
      std::rewind(f);
      bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    }
    std::fclose(f);
  }
  return bytes;
}

// Compares what it is given with the bytes expected, in order, keeping none of it.
class ComparingSink final : public reader::Sink {
 public:
  explicit ComparingSink(std::string_view expected) : expected_(expected) {}
  bool Write(const std::uint8_t* data, std::size_t size) override {
    same_ = same_ && size <= expected_.size() - at_ && std::memcmp(data, expected_.data() + at_, size) == 0;
    at_ += size;
    return true;
  }
  bool Same() const { return same_ && at_ == expected_.size(); }
  std::size_t Written() const { return at_; }

 private:
  std::string_view expected_;
  std::size_t at_ = 0;
  bool same_ = true;
};

// Every member Python's zipfile, Info-ZIP zip, 7z and bsdtar packed at levels 1, 6 and 9 comes
// back byte for byte as the writer was given it: zeros, text and random bytes whose sizes lie
// on and beside 64 KiB steps, where the last output of a deflate stream can fill a step of
// the reader's inflate just as the packed bytes run out.
TEST(ZipReader, EveryMemberTheIndependentWritersPackedComesBackAsTheyWereGiven) {
  const auto archives = test::WriterArchives();
  ASSERT_EQ(archives.size(), 12u) << test::WriterZipFolder();
  std::vector<std::string> wrong;
  std::size_t compared = 0;
  for (const auto& archive : archives) {
    SCOPED_TRACE(archive.name);
    const auto bytes = ReadWhole(test::WriterZipFolder() + archive.name);
    reader::MemorySource source(tuvora::ByteView(bytes.data(), bytes.size()));
    Directory directory;
    ASSERT_EQ(ReadDirectory(source, directory), Result::kOk);
    EXPECT_FALSE(directory.damaged || directory.truncated || directory.overlapping);
    std::vector<std::string> names, listed = archive.members;
    for (const Entry& entry : directory.entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(names, listed);
    for (const Entry& entry : directory.entries) {
      const auto given = test::GivenBytes(entry.name);
      ASSERT_TRUE(given) << entry.name;
      ComparingSink sink(*given);
      const Result r = Unpack(source, entry, sink);
      if (r != Result::kOk || !sink.Same()) {
        wrong.push_back(archive.name + "/" + entry.name + ": result " + std::to_string(static_cast<int>(r)) +
                        ", " + std::to_string(sink.Written()) + " bytes");
      }
      ++compared;
    }
  }
  EXPECT_EQ(wrong, std::vector<std::string>{});
  EXPECT_EQ(compared, 12 * archives.front().members.size());
}

// The end record's 16-bit count wraps past 65,535 entries without ZIP64 (and can be made to
// name fewer): each independent writer's archive with its count set to 1 still lists all.
TEST(ZipReader, EveryRecordOfTheDirectoryIsReadWhateverTheEndRecordCounts) {
  const auto archives = test::WriterArchives();
  ASSERT_FALSE(archives.empty()) << test::WriterZipFolder();
  for (const auto& archive : archives) {
    SCOPED_TRACE(archive.name);
    auto bytes = ReadWhole(test::WriterZipFolder() + archive.name);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::size_t end = text.rfind(std::string_view("PK\x05\x06", 4));
    ASSERT_NE(end, std::string_view::npos);
    for (const std::size_t field : {end + 8, end + 10}) {  // entries on this disk, in all
      bytes[field] = 1;
      bytes[field + 1] = 0;
    }
    reader::MemorySource source(tuvora::ByteView(bytes.data(), bytes.size()));
    Directory directory;
    ASSERT_EQ(ReadDirectory(source, directory), Result::kOk);
    EXPECT_FALSE(directory.damaged || directory.truncated || directory.overlapping);
    EXPECT_EQ(directory.entries.size(), archive.members.size());
  }
}

// A source that counts the reads that reach it.
class CountingSource final : public reader::Source {
 public:
  explicit CountingSource(reader::Source& source) : source_(source) {}
  std::uint64_t Size() const override { return source_.Size(); }
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override {
    ++reads;
    return source_.ReadAt(offset, out, size);
  }
  std::size_t reads = 0;

 private:
  reader::Source& source_;
};

// The directory's records are read through a window of the archive, not one read (or two)
// each; the small members are unpacked through a window of their own, which serves several
// with one read, and come back as they were given. Fewer reads of the archive than members.
TEST(ZipReader, TheDirectoryAndTheSmallMembersAreReadAWindowAtATime) {
  const auto archives = test::WriterArchives();
  ASSERT_FALSE(archives.empty()) << test::WriterZipFolder();
  for (const auto& archive : archives) {
    SCOPED_TRACE(archive.name);
    const auto bytes = ReadWhole(test::WriterZipFolder() + archive.name);
    reader::MemorySource memory(tuvora::ByteView(bytes.data(), bytes.size()));
    CountingSource source(memory);
    Directory directory;
    ASSERT_EQ(ReadDirectory(source, directory), Result::kOk);
    EXPECT_LT(source.reads, directory.entries.size());
    source.reads = 0;
    reader::WindowedSource window(source, kMemberWindow);
    std::size_t small = 0;
    for (const Entry& entry : directory.entries) {
      if (entry.packed_size > kWindowedMember) continue;
      ++small;
      const auto given = test::GivenBytes(entry.name);
      ASSERT_TRUE(given) << entry.name;
      ComparingSink sink(*given);
      EXPECT_EQ(Unpack(MemberSource(entry, source, window), entry, sink), Result::kOk) << entry.name;
      EXPECT_TRUE(sink.Same()) << entry.name;
    }
    EXPECT_GT(small, 10u);
    EXPECT_LT(source.reads, small / 2);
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
