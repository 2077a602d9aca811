// unzip.api through its exports, over the real ZIP files of the shared fixtures: every file in
// the folder is walked and every entry unpacked without a crash or a hang, and wherever bsdtar
// extracted a member (MANIFEST.tsv, no note) our bytes are its bytes; over the archives the
// independent writers made at build time, every member's bytes are what its writer was given;
// and how a walk ends and what the record says where the directory is damaged, overlaps or
// declares sizes past 2 GiB.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/tests/win_test_support.h"
#include "common/win32/bcrypt_handles.h"
#include "common/win32/proc_address.h"
#include "engine/api/limits.h"
#include "engine/api/shared_destinations.h"
#include "engine/api/unzip_abi.h"
#include "engine/api/win_text.h"
#include "plugins/reader_io/tests/held_offer.h"
#include "plugins/unzip/tests/writer_contents.h"
#include "plugins/unzip/tests/zip_writer.h"

namespace zarnkit {
namespace {

using test::Narrow;

struct Plugin {
  tuvora::win32::Module module{LoadLibraryW((test::ModuleFolder() + L"unzip.api").c_str())};
  unzip::IsZipFn is_zip = Get<unzip::IsZipFn>("isZip");
  unzip::GetFirstInZipFn first = Get<unzip::GetFirstInZipFn>("GetFirstInZip");
  unzip::GetNextInZipFn next = Get<unzip::GetNextInZipFn>("GetNextInZip");
  unzip::CloseZipFileFn close = Get<unzip::CloseZipFileFn>("CloseZipFile");
  unzip::UnzipFileFn unzip_file = Get<unzip::UnzipFileFn>("unzipfile");

  template <typename F>
  F Get(const char* name) {
    return module ? tuvora::ProcAddress<F>(module.get(), name) : nullptr;
  }
};

struct Unpacked {
  std::string name;
  std::uint32_t size = 0;
  std::uint16_t flags = 0;
  std::int32_t code = 0;
  std::string sha256;
};

struct Walked {
  std::vector<Unpacked> members;
  std::int32_t end = 0;  // what the call that ended the walk answered
};

std::string Hex(const std::array<std::uint8_t, 32>& digest) {
  std::string out;
  char two[3];
  for (auto b : digest) {
    std::snprintf(two, sizeof(two), "%02x", b);
    out += two;
  }
  return out;
}

std::string FixturesFolder() { return test::FixtureFolder("archives"); }

// The manifest's names keep undecodable bytes as \udcXX escapes.
std::string ManifestName(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 4, "\\udc") == 0 && i + 6 <= text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 4, 2), nullptr, 16));
      i += 5;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Unpacks every entry (every one `wanted` answers true for; the others keep the code -1) to
// out_path; `look` sees each unpacked member's bytes (otherwise their SHA-256 is kept).
using Look = std::function<void(const Unpacked&, const std::vector<std::uint8_t>&)>;
using Wanted = std::function<bool(const Unpacked&)>;
constexpr std::int32_t kNotUnpacked = -1;
Walked Walk(Plugin& p, const std::string& archive, const std::string& out_path, const Look& look = nullptr,
            const Wanted& wanted = nullptr) {
  Walked walked;
  std::vector<std::uint8_t> record(unzip::record::kSize, 0);
  std::int32_t code = p.first(archive.c_str(), record.data());
  while (code == unzip::code::kOk && walked.members.size() < 100000) {
    Unpacked m;
    m.name = reinterpret_cast<const char*>(record.data() + unzip::record::kName);
    std::memcpy(&m.size, record.data() + unzip::record::kUnpackedSize, 4);
    std::memcpy(&m.flags, record.data() + unzip::record::kFlags, 2);
    std::uint32_t offset;
    std::memcpy(&offset, record.data() + unzip::record::kHeaderOffset, 4);
    std::uint16_t attributes;
    std::memcpy(&attributes, record.data() + unzip::record::kAttributes, 2);
    if (wanted && !wanted(m)) {
      m.code = kNotUnpacked;
      walked.members.push_back(m);
      code = p.next(record.data());
      continue;
    }
    DeleteFileW(AnsiToWide(out_path).c_str());
    m.code = p.unzip_file(archive.c_str(), out_path.c_str(), attributes, offset, 0, 0);
    const auto bytes = test::ReadBytes(AnsiToWide(out_path));
    if (look) {
      look(m, bytes);
    } else if (const auto digest = tuvora::win32::Sha256Digest(bytes.data(), bytes.size())) {
      m.sha256 = Hex(*digest);
    }
    walked.members.push_back(m);
    code = p.next(record.data());
  }
  walked.end = code;
  p.close(record.data());
  DeleteFileW(AnsiToWide(out_path).c_str());
  return walked;
}

class UnzipPlugin : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(p.module && p.is_zip && p.first && p.next && p.close && p.unzip_file); }
  Plugin p;
  test::ScratchFolder scratch{L"unzip-plugin"};
  std::string out = Narrow(scratch.path() + L"member.out");
};

TEST_F(UnzipPlugin, EveryFixtureIsWalkedAndUnpackedWithoutACrash) {
  const std::string folder = FixturesFolder();
  int files = 0;
  for (const std::string& name : test::FilesIn(folder)) {
    const std::string path = folder + name;
    SCOPED_TRACE(path);
    p.is_zip(path.c_str());
    Walk(p, path, out);
    ++files;
  }
  EXPECT_GT(files, 100);
}

TEST_F(UnzipPlugin, MembersAndBytesAreThoseBsdtarExtracted) {
  std::ifstream manifest(TUVORA_FIXTURES_DIR "/archives/MANIFEST.tsv", std::ios::binary);
  ASSERT_TRUE(manifest) << "fixture manifest missing";
  std::string line;
  std::getline(manifest, line);
  std::map<std::string, std::vector<std::vector<std::string>>> rows;  // archive -> rows
  while (std::getline(manifest, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string part; std::getline(fields, part, '\t');) f.push_back(part);
    f.resize(5);
    if (f[0].rfind("zip_", 0) == 0) rows[f[0]].push_back(f);
  }
  ASSERT_GE(rows.size(), 8u);
  // What we answer for the members bsdtar could or could not extract.
  const std::map<std::string, std::int32_t> expected_code = {
      {"zip_bzip2.zipx", unzip::code::kUnsupported},        // bzip2: not a method we unpack
      {"zip_lzma.zipx", unzip::code::kUnsupported},         // LZMA: likewise
      {"zip_encryption_data.zip", unzip::code::kUnsupported},  // encrypted: flagged, never decrypted
  };
  int compared = 0;
  for (const auto& [archive, members] : rows) {
    SCOPED_TRACE(archive);
    const auto unpacked = Walk(p, FixturesFolder() + archive, out).members;
    // Local headers of garbage with no central directory: bsdtar's streaming read makes an
    // empty file of it; we find no archive (the walk answers "damaged").
    if (archive == "zip_malformed1.zip") {
      std::vector<std::uint8_t> record(unzip::record::kSize, 0);
      EXPECT_EQ(p.first((FixturesFolder() + archive).c_str(), record.data()), unzip::code::kBadArchive);
      EXPECT_TRUE(unpacked.empty());
      continue;
    }
    for (const auto& row : members) {
      if (row[3] == "" || row[2] == "special") continue;
      SCOPED_TRACE(row[1]);
      const std::string name = ManifestName(row[1]);
      const Unpacked* ours = nullptr;
      for (const auto& m : unpacked)
        if (m.name == name || (name == "-" && unpacked.size() == 1)) ours = &m;
      ASSERT_NE(ours, nullptr);
      const auto code = expected_code.find(archive);
      if (code != expected_code.end()) {
        EXPECT_EQ(ours->code, code->second);
        if (archive == "zip_encryption_data.zip") {
          EXPECT_EQ(ours->flags & unzip::record::kFlagEncrypted, 1);
        }
        continue;
      }
      EXPECT_EQ(ours->code, unzip::code::kOk);
      EXPECT_EQ(std::to_string(ours->size), row[2]);
      EXPECT_EQ(ours->sha256, row[3]);
      ++compared;
    }
  }
  EXPECT_GE(compared, 8);
}

TEST_F(UnzipPlugin, ADestinationHeldForReadingAndDeletingIsWrittenAndAFullerOneIsReplacedWhole) {
  const auto shares = p.Get<reader_abi::SharesDestinationsFn>(reader_abi::kSharesDestinations);
  ASSERT_NE(shares, nullptr);
  EXPECT_NE(shares(), 0);
  test::ZipWriter writer;
  writer.Add({"member.txt", "the member's bytes", true});
  const std::wstring path = scratch.path() + L"one.zip";
  test::WriteText(path, writer.Finish());
  const auto unpack = [&] {
    std::vector<std::uint8_t> record(unzip::record::kSize, 0);
    EXPECT_EQ(p.first(Narrow(path).c_str(), record.data()), unzip::code::kOk);
    std::uint32_t offset;
    std::memcpy(&offset, record.data() + unzip::record::kHeaderOffset, 4);
    const std::int32_t code = p.unzip_file(Narrow(path).c_str(), out.c_str(), 0, offset, 0, 0);
    p.close(record.data());
    return code;
  };
  // Held open for reading and deleting by another handle, as the engine holds a member's file.
  DeleteFileW(AnsiToWide(out).c_str());
  {
    const tuvora::win32::KernelHandle held(CreateFileW(AnsiToWide(out).c_str(), GENERIC_READ | DELETE,
                                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held.valid());
    EXPECT_EQ(unpack(), unzip::code::kOk);
    char bytes[64] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(held.get(), bytes, sizeof bytes, &got, nullptr));
    EXPECT_EQ(std::string(bytes, got), "the member's bytes");
  }
  // A longer file at the name: nothing of it is left after the member.
  test::WriteText(AnsiToWide(out), std::string(500, 'o'));
  EXPECT_EQ(unpack(), unzip::code::kOk);
  const auto replaced = test::ReadBytes(AnsiToWide(out));
  EXPECT_EQ(std::string(replaced.begin(), replaced.end()), "the member's bytes");
  DeleteFileW(AnsiToWide(out).c_str());
}

TEST_F(UnzipPlugin, AMemberGoesThroughTheHandleTheEngineOffersForItsDestinationName) {
  const std::string archive = FixturesFolder() + "zip_comment_stored_1.zip";
  test::ExpectWrittenThroughTheOffer(
      p.Get<reader_abi::HeldDestinationsFn>(reader_abi::kHeldDestinations), scratch.path(),
      [&](const std::string& destination) {
        std::vector<std::uint8_t> record(unzip::record::kSize, 0);
        const auto name = [&] {
          return std::string(reinterpret_cast<const char*>(record.data() + unzip::record::kName));
        };
        std::int32_t walked = p.first(archive.c_str(), record.data());
        while (walked == unzip::code::kOk && name() != "build.sh") walked = p.next(record.data());
        EXPECT_EQ(walked, unzip::code::kOk);
        std::uint32_t offset;
        std::memcpy(&offset, record.data() + unzip::record::kHeaderOffset, 4);
        const std::int32_t code = p.unzip_file(archive.c_str(), destination.c_str(), 0, offset, 0, 0);
        p.close(record.data());
        return code;
      },
      unzip::code::kOk);
}

TEST_F(UnzipPlugin, AWalkPastTheMemberBoundEndsSayingSo) {
  test::ZipWriter writer(true);
  for (std::uint32_t i = 0; i < limits::kMaxContainerMembers + 2; ++i) writer.Add({std::to_string(i), ""});
  const std::wstring path = scratch.path() + L"many.zip";
  test::WriteText(path, writer.Finish());
  std::vector<std::uint8_t> record(unzip::record::kSize, 0);
  std::int32_t code = p.first(Narrow(path).c_str(), record.data());
  std::uint32_t entries = 0;
  while (code == unzip::code::kOk) {
    ++entries;
    code = p.next(record.data());
  }
  p.close(record.data());
  EXPECT_EQ(entries, limits::kMaxContainerMembers);
  EXPECT_EQ(code, unzip::code::kLimit);
}

}  // namespace
}  // namespace zarnkit

namespace zarnkit {
namespace {

// Every writer's archive through the exports: each entry is described with the name and size
// its writer was given, each walk ends with "no more entries", and every member up to four
// 64 KiB steps long is written with the writer's bytes (the reader's own test unpacks all of
// them; here each byte costs a file write).
TEST_F(UnzipPlugin, TheIndependentWritersMembersAreDescribedAndWrittenAsTheyWereGiven) {
  constexpr std::uint32_t kLongest = 4 * 65536 + 1;
  const auto archives = test::WriterArchives();
  ASSERT_EQ(archives.size(), 12u) << test::WriterZipFolder();
  std::vector<std::string> wrong;
  std::size_t written = 0;
  for (const auto& archive : archives) {
    SCOPED_TRACE(archive.name);
    const Walked walked = Walk(
        p, test::WriterZipFolder() + archive.name, out,
        [&](const Unpacked& m, const std::vector<std::uint8_t>& bytes) {
          if (m.code != unzip::code::kOk || !test::AsGiven(m.name, bytes))
            wrong.push_back(archive.name + "/" + m.name + ": code " + std::to_string(m.code));
          ++written;
        },
        [&](const Unpacked& m) { return m.size <= kLongest; });
    std::vector<std::string> names, listed = archive.members;
    for (const Unpacked& m : walked.members) {
      names.push_back(m.name);
      const auto given = test::GivenBytes(m.name);
      if (!given || m.size != given->size()) wrong.push_back(archive.name + "/" + m.name + ": size");
    }
    std::sort(names.begin(), names.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(names, listed);
    EXPECT_EQ(walked.end, unzip::code::kEndOfArchive);
  }
  EXPECT_EQ(wrong, std::vector<std::string>{});
  EXPECT_GE(written, 12u * 30);
}

// What each entry answers and how the walk ends: a damaged directory record and entries that
// overlap end the walk with their own code after the entries that could be read; an entry
// sharing another's local header is refused, the first of them unpacked; declared sizes show
// unsigned, and past 4 GiB as the largest value.
TEST_F(UnzipPlugin, AWalkEndsSayingWhatItCouldNotRead) {
  auto archive = [](const std::vector<test::ZipMember>& members, bool zip64 = false) {
    test::ZipWriter writer(zip64);
    for (const auto& m : members) writer.Add(m);
    return writer.Finish();
  };
  std::string broken = archive({{"one.txt", "one"}, {"two.txt", "two"}, {"three.txt", "three"}});
  broken[broken.find("PK\x01\x02", broken.find("PK\x01\x02") + 1) + 3] = 0x7F;
  test::ZipWriter shared;
  shared.Add({"kernel.bin", std::string(5000, 'k'), true});
  shared.AddAlias(0, "alias.bin");
  shared.Add({"after.txt", "after"});
  // Declared sizes of 3 GiB and past 4 GiB (never unpacked: past the member bound).
  std::string large = archive({{"three.bin", "tiny"}});
  for (std::size_t at : {large.find("PK\x03\x04") + 22, large.find("PK\x01\x02") + 24}) {
    large[at + 3] = static_cast<char>(0xC0);
  }
  std::string huge = archive({{"huge.bin", "tiny"}}, true);
  for (std::size_t at = huge.find("huge.bin"); at != std::string::npos; at = huge.find("huge.bin", at + 1)) {
    huge[at + 8 + 4 + 4] = 1;  // bit 32 of the ZIP64 extra's unpacked size (local and central)
  }
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::int32_t> codes;
    std::int32_t end;
    std::vector<std::uint32_t> sizes;
  };
  const Case cases[] = {
      {"whole", archive({{"a.txt", "a"}, {"b.txt", "bb", true}}), {0, 0}, unzip::code::kEndOfArchive, {1, 2}},
      {"no entries", archive({}), {}, unzip::code::kEndOfArchive, {}},
      // The entries past the damaged record are still read, from their local headers.
      {"second directory record damaged", broken, {0, 0, 0}, unzip::code::kBadArchive, {3, 3, 5}},
      {"two entries share one local header", shared.Finish(), {0, unzip::code::kLimit, 0}, unzip::code::kLimit,
       {5000, 5000, 5}},
      {"3 GiB declared", large, {unzip::code::kLimit}, unzip::code::kEndOfArchive, {0xC0000004u}},
      {"past 4 GiB declared", huge, {unzip::code::kLimit}, unzip::code::kEndOfArchive, {0xFFFFFFFFu}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring path = scratch.path() + L"case.zip";
    test::WriteText(path, c.bytes);
    const Walked walked = Walk(p, Narrow(path), out);
    std::vector<std::int32_t> codes;
    std::vector<std::uint32_t> sizes;
    for (const Unpacked& m : walked.members) {
      codes.push_back(m.code);
      sizes.push_back(m.size);
    }
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(walked.end, c.end);
    EXPECT_EQ(sizes, c.sizes);
  }
}

}  // namespace
}  // namespace zarnkit
