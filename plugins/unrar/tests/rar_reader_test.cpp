// The platform-free RAR reader on every RAR fixture: members, sizes and bytes as bsdtar
// extracted them, clean codes for the malformed ones, and the edge cases of the interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <type_traits>

#include "engine/api/limits.h"
#include "engine/archives/tests/rar_writer.h"
#include "plugins/reader_io/reader_io.h"
#include "plugins/unrar/rar_archive.h"
#include "plugins/unrar/tests/fixture_files.h"
#include "plugins/unrar/tests/rar4_builder.h"
#include "plugins/unrar/tests/sha256.h"

namespace zarnkit::rar {
namespace {

using test::CollectingSink;
using test::FixtureDir;
using test::StdioFileSystem;
using test::IsException;
using test::IsOracleWrong;
using test::RarFixtures;
using test::Slashed;
using test::StoredName;

struct Member {
  Entry entry;
  int code = 0;
  std::vector<std::uint8_t> bytes;
};

struct Walk {
  int open_code = 0;
  int end_code = 0;
  std::uint32_t flags = 0;
  std::vector<Member> members;
};

// Every member of the archive at path in fs, each processed with `operation` (at most
// `most` members).
Walk WalkIn(reader::FileSystem& fs, const std::string& path, int operation = operation::kExtract,
            VolumeCallback callback = nullptr, int most = 10000) {
  Archive archive(fs);
  Walk walk;
  walk.open_code = archive.Open(path, open_mode::kExtract);
  walk.flags = archive.Flags();
  // The callback is set after Open and before the first header; with nullptr none is set and the
  // reader opens further volumes on its own.
  if (callback) archive.SetVolumeCallback(callback);
  // The guard stops the walk after `most` members, so an archive that never ends fails the test
  // instead of hanging it. A failed Open skips the loop, leaving end_code at its default and
  // members empty.
  for (int guard = 0; guard < most && walk.open_code == code::kSuccess; ++guard) {
    Member m;
    walk.end_code = archive.ReadHeader(m.entry);
    // Any other code, kEndArchive included, ends the walk. The header that failed adds no member.
    if (walk.end_code != code::kSuccess) break;
    // A fresh sink for each member, so one member's bytes never run into the next one's.
    CollectingSink sink;
    m.code = archive.ProcessFile(operation, &sink);
    m.bytes = std::move(sink.bytes);
    walk.members.push_back(std::move(m));
  }
  return walk;
}

// WalkIn over the real file system, with the default bound of 10000 members.
Walk WalkArchive(const std::string& path, int operation = operation::kExtract, VolumeCallback callback = nullptr) {
  StdioFileSystem fs;
  return WalkIn(fs, path, operation, callback);
}

// Every member bsdtar extracted cleanly is here with the same size and bytes; every file
// answers a code of the interface, never a crash or a hang.
TEST(RarReader, EveryFixtureMatchesTheManifest) {
  const auto manifest = test::ReadManifest();
  const auto fixtures = RarFixtures();
  // More than 80 fixtures must be listed, so an empty or wrong fixture folder fails the test
  // rather than passing with nothing checked.
  ASSERT_GT(fixtures.size(), 80u);
  // Every code the interface may answer. Any other value from Open, the last ReadHeader or any
  // ProcessFile fails the fixture.
  const std::set<int> known_codes = {code::kSuccess,     code::kEndArchive,    code::kNoMemory,  code::kBadData,
                                     code::kBadArchive,  code::kUnknownFormat, code::kOpenError, code::kReadError,
                                     code::kMissingPassword};
  int compared = 0;
  for (const auto& name : fixtures) {
    SCOPED_TRACE(name);
    const Walk walk = WalkArchive(FixtureDir() + name);
    EXPECT_TRUE(known_codes.count(walk.open_code)) << walk.open_code;
    EXPECT_TRUE(known_codes.count(walk.end_code)) << walk.end_code;
    for (const auto& m : walk.members) EXPECT_TRUE(known_codes.count(m.code)) << m.code;
    const auto rows = manifest.find(name);
    // Fixtures with no manifest rows are only checked for known codes.
    if (rows == manifest.end()) continue;
    for (const auto& row : rows->second) {
      if (!row.note.empty() || row.sha256.size() != 64) continue;  // bsdtar failed or no bytes
      if (IsException(name, row.member)) continue;
      // A row matches a member through Slashed and StoredName. Directory entries are never taken,
      // so a folder of the same name cannot stand in for the file.
      const auto found = std::find_if(walk.members.begin(), walk.members.end(), [&](const Member& m) {
        return Slashed(m.entry.name) == StoredName(row.member) && !m.entry.directory;
      });
      // ASSERT ends the whole test here. The open and end codes show whether the walk stopped
      // early.
      ASSERT_NE(found, walk.members.end()) << row.member << " open " << walk.open_code << " end " << walk.end_code;
      // Only the code and the length are checked here, never the manifest's hash.
      if (IsOracleWrong(name, row.member)) {  // success: the member's own CRC-32 holds
        EXPECT_EQ(found->code, code::kSuccess) << row.member;
        EXPECT_EQ(found->bytes.size(), found->entry.unp_size) << row.member;
        ++compared;
        continue;
      }
      // This is checked before encryption, so a member that is both split and encrypted must
      // answer kBadData.
      if (found->entry.split_before) {  // its start lies in a volume before this one
        EXPECT_EQ(found->code, code::kBadData);
        continue;
      }
      if (found->entry.encrypted) {  // flagged, never decrypted (bsdtar ignored the record)
        EXPECT_EQ(found->code, code::kMissingPassword);
        continue;
      }
      // Otherwise three things must hold: a clean code, the declared size as the manifest's
      // decimal text, and the bytes' SHA-256.
      EXPECT_EQ(found->code, code::kSuccess) << row.member;
      EXPECT_EQ(std::to_string(found->entry.unp_size), row.size) << row.member;
      EXPECT_EQ(test::Sha256Hex(found->bytes), row.sha256) << row.member;
      ++compared;
    }
  }
  // At least 51 members must have been checked, so skipping too many rows cannot pass unnoticed.
  EXPECT_GT(compared, 50);
}


// A PPMd block's header names its model's memory and order: what the limit allows decodes
// as written, more is refused before any memory is taken, and damage anywhere answers bad
// data with never more bytes than the member declares.
TEST(RarReader, PpmdBlocksOutsideTheBoundsOrDamagedAnswerCodes) {
  std::ifstream in(FixtureDir() + "rar_compress_best.rar", std::ios::binary);
  const std::vector<std::uint8_t> fixture{std::istreambuf_iterator<char>(in), {}};
  // The cases reach 5800 bytes past the start of the packed data, so the file must be long enough
  // to hold them.
  ASSERT_GT(fixture.size(), 6000u);
  // The SHA-256 of the member as written. A case counts as decoded only when its output hashes to
  // this.
  const std::string html_sha = "ee16390e87152d7dec632ae2b37566da6135966e46b5166e6f40a1c827fa61ad";
  // The first member's packed data: after the marker, the archive header and its own header.
  const auto head_size = [&](std::size_t at) { return std::size_t(fixture[at + 5] | fixture[at + 6] << 8); };
  // The marker takes 7 bytes, so the archive header starts at 7. The first member's header starts
  // where that header ends, and its packed data starts where the member header ends.
  const std::size_t member = 7 + head_size(7), data = member + head_size(member);
  ASSERT_EQ(fixture[data], 0xA7);       // PPMd, a new model, order 8
  ASSERT_EQ(fixture[data + 1], 0x18);   // of 25 MiB
  // The case titles read the memory byte as MiB minus one. So 0x7F is 128 MiB, exactly the limit,
  // and 0x80 is 129 MiB. The build fails if the limit moves and the cases no longer straddle it.
  static_assert(limits::kMaxRarPpmdMemory == 128u << 20, "the cases name the limit's memory byte");
  struct Case {
    const char* what;
    std::size_t at;         // offset in the packed data
    int value;              // the byte put there; -1 cuts the file there
    int code;
    bool decoded;           // the bytes are the member's own
  };
  const Case cases[] = {
      {"memory at the limit (128 MiB): the member as written", 1, 0x7F, code::kSuccess, true},
      {"memory past the limit (129 MiB): refused, nothing written", 1, 0x80, code::kUnknownFormat, false},
      {"the smallest memory (1 MiB) still holds this member's model", 1, 0x00, code::kSuccess, true},
      {"order 1", 0, 0xA0, code::kBadData, false},
      {"a block that continues a model never started", 0, 0x87, code::kBadData, false},
      {"a byte of the range coder's start changed", 3, 0x00, code::kBadData, false},
      {"a byte in the middle changed", 2000, 0x5A, code::kBadData, false},
      {"a byte near the end changed", 5800, 0x00, code::kBadData, false},
      {"the file cut in the middle of the stream", 3000, -1, code::kBadData, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an unchanged copy, so no damage carries over into the next case.
    std::vector<std::uint8_t> bytes = fixture;
    if (c.value < 0) {
      // Truncates the whole file at data + at, so the stream ends partway through.
      bytes.resize(data + c.at);
    } else {
      // The new byte must differ from the original, or the case would change nothing.
      ASSERT_NE(bytes[data + c.at], c.value);
      bytes[data + c.at] = std::uint8_t(c.value);
    }
    reader::MemoryFileSystem fs;
    fs.files["best.rar"] = bytes;
    // A bound of 1 processes only the first member, which is the PPMd one.
    const Walk walk = WalkIn(fs, "best.rar", operation::kExtract, nullptr, 1);
    // The damage lies in the packed data, not in the header, so the header still reads in every
    // case.
    ASSERT_EQ(walk.members.size(), 1u);
    const Member& m = walk.members[0];
    EXPECT_EQ(m.code, c.code);
    EXPECT_LE(m.bytes.size(), 20111u);
    // Cases that decode must give exactly the original bytes. Every failing case must not, so no
    // damaged case may happen to produce the whole member.
    EXPECT_EQ(test::Sha256Hex(m.bytes) == html_sha, c.decoded);
    // A refused model must write nothing at all, because it is refused before decoding starts.
    if (c.code == code::kUnknownFormat) {
      EXPECT_TRUE(m.bytes.empty());
    }
  }
}

TEST(RarReader, NextVolumeNames) {
  struct Case {
    const char* from;
    bool new_numbering;
    const char* to;
  };
  // Worked cases. New numbering adds one to the .partN number, keeping its width and growing it
  // when it overflows (09 to 10, 99 to 100), and always ends in .rar, even after .exe. Old
  // numbering goes .rar to .r00, counts up to .r99, then steps the letter (.r99 to .s00). A name
  // without an extension gets .rar, and a dot in a folder name (dir.v1) is not taken for one.
  const Case cases[] = {
      {"C:\\a\\set.part1.rar", true, "C:\\a\\set.part2.rar"},
      {"set.part09.rar", true, "set.part10.rar"},
      {"set.part99.rar", true, "set.part100.rar"},
      {"v2\\set.part0001.rar", true, "v2\\set.part0002.rar"},
      {"set.part1.exe", true, "set.part2.rar"},
      {"set.rar", false, "set.r00"},
      {"set.r00", false, "set.r01"},
      {"set.r09", false, "set.r10"},
      {"set.r99", false, "set.s00"},
      {"set.exe", false, "set.rar"},
      {"dir.v1\\set", false, "dir.v1\\set.rar"},
  };
  for (const Case& c : cases) EXPECT_EQ(NextVolumeName(c.from, c.new_numbering), c.to) << c.from;
}

// One naming scheme for the parameterized volume tests: a title that names the instance, the names
// of the two volumes, and the numbering flag for the main header (0 or 0x0010).
struct VolumeSet {
  const char* title;
  const char* first;
  const char* second;
  std::uint16_t numbering;
};

class Volumes : public ::testing::TestWithParam<VolumeSet> {
 protected:
  // "a.txt" split over both volumes, "b.txt" whole in the second.
  reader::MemoryFileSystem TwoVolumes(bool with_second) {
    const VolumeSet& set = GetParam();
    reader::MemoryFileSystem fs;
    const std::string whole = "first part|second part";
    // 0x0001 marks a volume, or'd with the scheme's numbering flag, as the builder's note gives
    // them.
    const std::uint16_t main = 0x0001 | set.numbering;
    // The first volume adds 0x0100 (first volume) and an end block saying a volume follows. Its
    // part of a.txt is flagged 0x02, continued in the next volume, with a whole size of 22 (11 +
    // 11 bytes). Its CRC is 0x11111111, yet the member still succeeds, because the last part's
    // header carries the CRC.
    fs.files[set.first] = test::Rar4Archive({{"a.txt", "first part|", 0x11111111, 0x02, 22}}, main | 0x0100, true);
    // Without the second volume the reader cannot find it by name, which is what the ask case
    // needs.
    if (with_second) {
      // The continuation is flagged 0x01 and carries the CRC of the whole joined text. b.txt is
      // whole. No next_volume is given, so this volume ends the set.
      fs.files[set.second] = test::Rar4Archive(
          {{"a.txt", "second part", test::Crc32Of(whole), 0x01, 22}, {"b.txt", "bee", test::Crc32Of("bee"), 0}}, main);
    }
    return fs;
  }
  // At most 10 members, so a reader stuck looping between volumes stops quickly.
  static Walk WalkAll(reader::MemoryFileSystem& fs, const std::string& path, VolumeCallback callback) {
    return WalkIn(fs, path, operation::kExtract, callback, 10);
  }
  static std::string Text(const Member& m) { return std::string(m.bytes.begin(), m.bytes.end()); }
};

TEST_P(Volumes, MemberSpanningTwoVolumesWithAndWithoutTheCallback) {
  const VolumeSet& set = GetParam();
  {
    SCOPED_TRACE("no callback: the next volume opens by its name");
    // A fresh file system for each block, because the callback blocks may rename or remove
    // volumes.
    reader::MemoryFileSystem fs = TwoVolumes(true);
    const Walk walk = WalkAll(fs, set.first, nullptr);
    ASSERT_EQ(walk.members.size(), 2u);
    EXPECT_TRUE(walk.members[0].entry.split_after);
    EXPECT_EQ(walk.members[0].code, code::kSuccess);
    // The two 11-byte parts joined in order make the member's 22 bytes.
    EXPECT_EQ(Text(walk.members[0]), "first part|second part");
    EXPECT_EQ(walk.members[1].entry.name, "b.txt");
    EXPECT_EQ(Text(walk.members[1]), "bee");
    EXPECT_EQ(walk.end_code, code::kEndArchive);
  }
  {
    SCOPED_TRACE("the callback is told the volume and answers 1");
    reader::MemoryFileSystem fs = TwoVolumes(true);
    std::vector<std::string> told;
    const Walk walk = WalkAll(fs, set.first, [&](std::string& name, int mode) {
      told.push_back(name + (mode == volume_mode::kNotify ? " notify" : " ask"));
      return 1;
    });
    ASSERT_EQ(walk.members.size(), 2u);
    EXPECT_EQ(walk.members[0].code, code::kSuccess);
    // Exactly one call, a notify naming the second volume. The reader opened it by name, and the
    // one volume change is all the callback hears.
    EXPECT_EQ(told, std::vector<std::string>{std::string(set.second) + " notify"});
  }
  {
    SCOPED_TRACE("the callback answers 0: the volume is given up");
    reader::MemoryFileSystem fs = TwoVolumes(true);
    const Walk walk = WalkAll(fs, set.first, [](std::string&, int) { return 0; });
    ASSERT_GE(walk.members.size(), 1u);
    // Refusing the volume fails the split member with kOpenError. Members after it are not
    // checked.
    EXPECT_EQ(walk.members[0].code, code::kOpenError);
  }
  {
    SCOPED_TRACE("the next volume is missing and the callback is asked for it, bounded");
    reader::MemoryFileSystem fs = TwoVolumes(false);
    int asked = 0;
    // Each ask answers 1 without changing the name, so the reader keeps trying the same missing
    // file.
    const Walk walk = WalkAll(fs, set.first, [&](std::string&, int mode) {
      EXPECT_EQ(mode, volume_mode::kAsk);
      ++asked;
      return 1;  // "try again" with the same missing name
    });
    ASSERT_GE(walk.members.size(), 1u);
    EXPECT_EQ(walk.members[0].code, code::kOpenError);
    // The retries stop at exactly kMaxRarVolumeAsks, so a callback that always says yes cannot
    // hang the walk.
    EXPECT_EQ(asked, limits::kMaxRarVolumeAsks);
  }
  {
    SCOPED_TRACE("the callback names another file");
    reader::MemoryFileSystem fs = TwoVolumes(true);
    // The second volume now exists only under a name the callback gives, so it opens only if the
    // reader uses the rewritten name.
    fs.files["elsewhere.rar"] = fs.files[set.second];
    fs.files.erase(set.second);
    const Walk walk = WalkAll(fs, set.first, [](std::string& name, int mode) {
      // Only an ask is rewritten. Any notify is answered 1 unchanged.
      if (mode == volume_mode::kAsk) name = "elsewhere.rar";
      return 1;
    });
    ASSERT_EQ(walk.members.size(), 2u);
    EXPECT_EQ(Text(walk.members[0]), "first part|second part");
  }
}

// Old numbering (.rar then .r00, flag 0) and new numbering (.part1.rar then .part2.rar, flag
// 0x0010). The title names each instance.
INSTANTIATE_TEST_SUITE_P(Numberings, Volumes,
                         ::testing::Values(VolumeSet{"old", "set.rar", "set.r00", 0},
                                           VolumeSet{"new", "set.part1.rar", "set.part2.rar", 0x0010}),
                         [](const ::testing::TestParamInfo<VolumeSet>& set) { return std::string(set.param.title); });

TEST(RarReader, StoredMembersAreCheckedAndSizeZeroIsFine) {
  reader::MemoryFileSystem fs;
  // A member of size 0, a good one, one whose header carries the CRC of other bytes, and one whose
  // name has bytes above 127.
  fs.files["a.rar"] = test::Rar4Archive({{"empty", "", 0, 0},
                                         {"good", "abc", test::Crc32Of("abc"), 0},
                                         {"bad", "abc", test::Crc32Of("abd"), 0},
                                         {"\x8E\x84.txt", "x", test::Crc32Of("x"), 0}});
  Archive archive(fs);
  ASSERT_EQ(archive.Open("a.rar", open_mode::kExtract), code::kSuccess);
  // Codes in archive order. Only "bad", whose stored bytes do not match its CRC, fails.
  const int expected[] = {code::kSuccess, code::kSuccess, code::kBadData, code::kSuccess};
  for (int expect : expected) {
    Entry e;
    ASSERT_EQ(archive.ReadHeader(e), code::kSuccess);
    CollectingSink sink;
    EXPECT_EQ(archive.ProcessFile(operation::kExtract, &sink), expect) << e.name;
    if (e.name == "empty") {
      EXPECT_TRUE(sink.bytes.empty());
    }
    if (e.name[0] == '\x8E') {
      EXPECT_EQ(e.name, "\x8E\x84.txt");  // the OEM bytes as stored
    }
  }
  Entry e;
  // After the four members, the builder's end block answers kEndArchive.
  EXPECT_EQ(archive.ReadHeader(e), code::kEndArchive);
}

TEST(RarReader, SkippingInASolidArchiveStillDecodes) {
  StdioFileSystem fs;
  for (const char* name : {"rar5_solid.rar", "rar5_multiple_files_solid.rar"}) {
    SCOPED_TRACE(name);
    Archive archive(fs);
    ASSERT_EQ(archive.Open(FixtureDir() + name, open_mode::kExtract), code::kSuccess);
    EXPECT_TRUE(archive.Flags() & archive_flag::kSolid);
    Entry e;
    ASSERT_EQ(archive.ReadHeader(e), code::kSuccess);
    // The first member is skipped with no sink. The second member of a solid stream comes out
    // right only if the skip still carried the stream's state forward.
    EXPECT_EQ(archive.ProcessFile(operation::kSkip, nullptr), code::kSuccess);
    ASSERT_EQ(archive.ReadHeader(e), code::kSuccess);
    EXPECT_TRUE(e.solid);
    CollectingSink sink;
    EXPECT_EQ(archive.ProcessFile(operation::kExtract, &sink), code::kSuccess);
    // The full declared length must arrive, not just a clean code.
    EXPECT_EQ(sink.bytes.size(), e.unp_size);
  }
}

TEST(RarReader, EncryptedMembersAreFlaggedAndAnswerMissingPassword) {
  StdioFileSystem fs;
  // open is the code Open must answer: 0, or kMissingPassword for the two archives that Open
  // refuses without a password.
  struct Case {
    const char* archive;
    int open;
  };
  for (const Case& c : {Case{"rar4_encrypted.rar", 0}, Case{"rar5_encrypted.rar", 0}, Case{"rar4_solid_encrypted.rar", 0},
                        Case{"rar_encryption_header.rar", code::kMissingPassword},
                        Case{"rar5_encrypted_filenames.rar", code::kMissingPassword}}) {
    SCOPED_TRACE(c.archive);
    const Walk walk = WalkArchive(FixtureDir() + c.archive);
    EXPECT_EQ(walk.open_code, c.open);
    // When Open fails no member is walked, so only the archives that opened are checked here.
    for (const auto& m : walk.members) {
      if (!m.entry.encrypted) continue;
      EXPECT_EQ(m.code, code::kMissingPassword) << m.entry.name;
      EXPECT_TRUE(m.bytes.empty());
    }
  }
}

// The filters on small blocks whose results follow from the filters' definitions.
TEST(RarReader, FiltersTransformTheirBlocks) {
  // proc is the filter family's entry. regs[0] gets reg0, which is the channel count in the delta
  // cases. file_offset is the block's position in the unpacked file.
  struct Case {
    const char* title;
    FilterProc proc;
    int type;
    std::uint32_t reg0;
    std::uint32_t file_offset;
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> out;
  };
  // Worked values. Delta subtracts each input byte from the previous output, starting at 0, so 0-1
  // = 0xFF, then 0xFE, then 0xFD. With two channels the input holds each channel as a run and the
  // output interleaves them: 1 and 2 give 0xFF and 0xFD at positions 0 and 2, while 3 and 4 give
  // 0xFD and 0xF9 at 1 and 3. E8: address 0x110 minus its field's position 0x101 gives 0x0F. ARM:
  // the BL at 4 holds 5, minus (8+4)/4 = 3, gives 2.
  const Case cases[] = {
      {"RAR 5 delta, one channel", Filter50Proc(), kFilter5Delta, 1, 0, {1, 1, 1}, {0xFF, 0xFE, 0xFD}},
      {"RAR 5 delta, two channels", Filter50Proc(), kFilter5Delta, 2, 0, {1, 2, 3, 4}, {0xFF, 0xFD, 0xFD, 0xF9}},
      {"RAR 5 x86 call made relative", Filter50Proc(), kFilter5E8, 0, 0x100, {0xE8, 0x10, 0x01, 0, 0, 0x90},
       {0xE8, 0x0F, 0x00, 0, 0, 0x90}},
      {"RAR 5 jump left alone by E8", Filter50Proc(), kFilter5E8, 0, 0x100, {0xE9, 0x10, 0x01, 0, 0, 0x90},
       {0xE9, 0x10, 0x01, 0, 0, 0x90}},
      {"RAR 5 jump made relative by E8E9", Filter50Proc(), kFilter5E8E9, 0, 0x100, {0xE9, 0x10, 0x01, 0, 0, 0x90},
       {0xE9, 0x0F, 0x00, 0, 0, 0x90}},
      {"RAR 5 ARM branch", Filter50Proc(), kFilter5Arm, 0, 8, {0, 0, 0, 0, 0x05, 0, 0, 0xEB}, {0, 0, 0, 0, 0x02, 0, 0, 0xEB}},
      {"RAR 3 delta, one channel", Filter29Proc(), kFilterDelta, 1, 0, {1, 1, 1}, {0xFF, 0xFE, 0xFD}},
      {"RAR 3 x86 call made relative", Filter29Proc(), kFilterE8, 0, 0x100, {0xE8, 0x10, 0x01, 0, 0, 0x90},
       {0xE8, 0x0F, 0x00, 0, 0, 0x90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    PendingFilter f;
    f.type = c.type;
    f.regs[0] = c.reg0;
    std::vector<std::uint8_t> data = c.in, scratch;
    // The filter answers a pointer to its output, which is read here for data.size() bytes. A null
    // answer means it refused.
    const std::uint8_t* out = c.proc(f, data.data(), static_cast<std::uint32_t>(data.size()), c.file_offset, scratch);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + data.size()), c.out);
  }
  // A delta filter whose regs are never set, so it has no channel count.
  PendingFilter no_channels;
  no_channels.type = kFilterDelta;
  std::vector<std::uint8_t> data = {1, 2}, scratch;
  EXPECT_EQ(Filter29Proc()(no_channels, data.data(), 2, 0, scratch), nullptr);  // refuses, writes nothing
}

}  // namespace
}  // namespace zarnkit::rar

namespace zarnkit::rar {
namespace {

// The window owns its ring: a copy would free it twice.
static_assert(!std::is_copy_constructible_v<Window> && !std::is_copy_assignable_v<Window>);

using zarnkit::test::RarMember;
using zarnkit::test::RarVersion;
using zarnkit::test::RarWriter;

// Archives in memory whose reads are counted.
class CountingFileSystem : public reader::FileSystem {
 public:
  reader::MemoryFileSystem files;
  std::uint64_t reads = 0;
  // Wraps each opened source so that every ReadAt adds to the shared counter. A file that is
  // missing answers nullptr, as the inner system does.
  std::unique_ptr<reader::Source> Open(const std::string& path) override {
    auto file = files.Open(path);
    return file ? std::make_unique<Counted>(std::move(file), reads) : nullptr;
  }
  // Existence checks pass straight through and are not counted.
  bool Exists(const std::string& path) override { return files.Exists(path); }

 private:
  class Counted : public reader::Source {
   public:
    Counted(std::unique_ptr<reader::Source> file, std::uint64_t& reads) : file_(std::move(file)), reads_(reads) {}
    std::uint64_t Size() const override { return file_->Size(); }
    bool ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) override {
      ++reads_;
      return file_->ReadAt(offset, data, size);
    }

   private:
    std::unique_ptr<reader::Source> file_;
    // A reference to the file system's counter, so each Counted must not outlive the
    // CountingFileSystem that opened it.
    std::uint64_t& reads_;
  };
};

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(RarReader, LinksAndCopiesGiveTheMemberTheyNameFromBeforeThem) {
  RarWriter writer(RarVersion::k5);
  // The fourth field is the link kind the reader must report for the member, and the fifth is the
  // name it points at.
  const RarMember members[] = {
      {"alpha.txt", "alpha"},
      {"dir\\beta.txt", "beta"},
      {"copy-of-alpha.txt", "alpha", 0, 5, "alpha.txt"},
      {"link-to-beta.txt", "beta", 0, 4, "dir\\beta.txt"},
      {"copy-of-nothing.txt", "", 0, 5, "missing.txt"},
      {"copy-of-later.txt", "", 0, 5, "gamma.txt"},  // a link names a member before it
      {"gamma.txt", "gamma"},
      {"copy-of-copy.txt", "", 0, 5, "copy-of-alpha.txt"},  // a link's content is not followed twice
  };
  for (const RarMember& m : members) writer.Add(m);
  reader::MemoryFileSystem fs;
  const std::string bytes = writer.Finish();
  fs.files["links.rar"] = Bytes(bytes);
  const Walk walk = WalkIn(fs, "links.rar");
  ASSERT_EQ(walk.members.size(), std::size(members));
  EXPECT_EQ(walk.end_code, code::kEndArchive);
  // Three copies must answer kBadData: missing.txt names no member, gamma.txt comes after its
  // copy, and copy-of-copy points at a copy.
  const int expected[] = {code::kSuccess, code::kSuccess, code::kSuccess, code::kSuccess,
                          code::kBadData, code::kBadData, code::kSuccess, code::kBadData};
  for (std::size_t i = 0; i < std::size(members); ++i) {
    SCOPED_TRACE(members[i].name);
    // The link kind reaches the entry whatever the member's code.
    EXPECT_EQ(walk.members[i].entry.link_kind, members[i].link_kind);
    EXPECT_EQ(walk.members[i].code, expected[i]);
    if (expected[i] == code::kSuccess) {
      // Bytes are compared only for members that succeed.
      EXPECT_EQ(walk.members[i].bytes, Bytes(members[i].data));
    }
  }
}

TEST(RarReader, LinksDoNotWalkTheArchiveAgainFromItsStart) {
  // Members, then a copy of each in turn: a walk from the start for each copy reads about
  // kMembers * kMembers headers, remembering where each member lies about kMembers.
  constexpr int kMembers = 300;
  // text is taken by value, so each call appends to its own copy.
  auto numbered = [](std::string text, int i) { return text += std::to_string(i); };
  RarWriter writer(RarVersion::k5);
  for (int i = 0; i < kMembers; ++i) writer.Add({numbered("m", i), numbered("content ", i)});
  for (int i = 0; i < kMembers; ++i) writer.Add({numbered("c", i), numbered("content ", i), 0, 5, numbered("m", i)});
  CountingFileSystem fs;
  fs.files.files["many.rar"] = Bytes(writer.Finish());
  const Walk walk = WalkIn(fs, "many.rar");
  ASSERT_EQ(walk.members.size(), 2u * kMembers);
  for (int i = 0; i < kMembers; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(walk.members[kMembers + i].code, code::kSuccess);
    EXPECT_EQ(walk.members[kMembers + i].bytes, walk.members[i].bytes);
  }
  // Fewer than 20 reads per member, so under 12000 for the 600 members. A walk from the start for
  // each copy would need about 300 × 300 header reads on top of that.
  EXPECT_LT(fs.reads, 20u * 2 * kMembers);
}

// A RAR 5 fixture of seven members in one solid stream (made by the RAR archiver), with file
// copies of its members added after them: each copy gives its member's bytes (bsdtar's SHA-256),
// a copy of the member just given costs nothing, a later member reads on, and unpacking the
// stream again from its start for an earlier one is bounded.
TEST(RarReader, CopiesOfMembersOfASolidStreamGiveTheirBytesWithBoundedRestarts) {
  std::ifstream in(FixtureDir() + "rar5_solid.rar", std::ios::binary);
  const std::string fixture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(fixture.empty());
  const auto manifest = test::ReadManifest();
  std::map<std::string, std::string> sha;
  // One manifest row for each of the fixture's seven members, keyed by member name.
  for (const auto& row : manifest.at("rar5_solid.rar")) sha[row.member] = row.sha256;
  ASSERT_EQ(sha.size(), 7u);
  struct Case {
    const char* what;
    std::vector<std::string> targets;
    std::size_t given;  // copies that give their bytes; the rest answer the bound
  };
  // Thirty copies of test6.bin, the member just given, so none of them unpacks the stream again.
  std::vector<std::string> kept(30, "test6.bin");
  // Earlier and earlier members: every one but test6.bin (read on to) unpacks the stream
  // again; the 17th time is refused, and every copy after it that would need one.
  std::vector<std::string> falling;
  // Four rounds of test6.bin down to test1.bin make 24 copies.
  for (int round = 0; round < 4; ++round)
    for (const char* t : {"test6.bin", "test5.bin", "test4.bin", "test3.bin", "test2.bin", "test1.bin"})
      falling.push_back(t);
  // Worked counts. test.bin needs only the stream's start and test1.bin reads on from it, so all
  // four give their bytes. In falling, copies 0 to 18 succeed. Copy 19 (test5.bin in the fourth
  // round) is the first refused, and the four after it each need a restart too.
  const Case cases[] = {
      {"thirty copies of the last member", kept, 30},
      {"the first member stands alone, the next reads on", {"test.bin", "test1.bin", "test.bin", "test1.bin"}, 4},
      {"earlier and earlier members", falling, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RarWriter copies(RarVersion::k5);
    for (std::size_t i = 0; i < c.targets.size(); ++i)
      copies.Add({"copy" + std::to_string(i), "", 0, 5, c.targets[i]});
    reader::MemoryFileSystem fs;
    // The copies are appended after the fixture's own seven members, so each copy names a member
    // from before it.
    fs.files["solid.rar"] = Bytes(copies.AppendedToRar5(fixture));
    const Walk walk = WalkIn(fs, "solid.rar");
    // The seven originals plus one entry for each copy.
    ASSERT_EQ(walk.members.size(), 7 + c.targets.size());
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(walk.members[i].code, code::kSuccess) << i;
    for (std::size_t i = 0; i < c.targets.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "copy " << i << " of " << c.targets[i]);
      const Member& copy = walk.members[7 + i];
      if (i < c.given) {
        EXPECT_EQ(copy.code, code::kSuccess);
        EXPECT_EQ(test::Sha256Hex(copy.bytes), sha[c.targets[i]]);
      } else {
        // The bound answers unrar's kLimit and gives no bytes.
        EXPECT_EQ(copy.code, unrar::code::kLimit);
        EXPECT_TRUE(copy.bytes.empty());
      }
    }
  }
}

}  // namespace
}  // namespace zarnkit::rar
