// The platform-free RAR reader on every RAR fixture: members, sizes and bytes as bsdtar
// extracted them, clean codes for the malformed ones, and the edge cases of the interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "plugins/unrar/rar_archive.h"
#include "plugins/unrar/tests/fixture_files.h"
#include "plugins/unrar/tests/sha256.h"

namespace zarnkit::rar {
namespace {

using test::CollectingSink;
using test::FixtureDir;
using test::StdioFileSystem;
using test::IsException;
using test::IsPpmd;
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

Walk WalkArchive(const std::string& path, int operation = operation::kExtract, VolumeCallback callback = nullptr) {
  StdioFileSystem fs;
  Archive archive(fs);
  Walk walk;
  walk.open_code = archive.Open(path, open_mode::kExtract);
  if (walk.open_code != code::kSuccess) return walk;
  walk.flags = archive.Flags();
  if (callback) archive.SetVolumeCallback(callback);
  for (int guard = 0; guard < 10000; ++guard) {
    Member m;
    walk.end_code = archive.ReadHeader(m.entry);
    if (walk.end_code != code::kSuccess) break;
    CollectingSink sink;
    m.code = archive.ProcessFile(operation, &sink);
    m.bytes = std::move(sink.bytes);
    walk.members.push_back(std::move(m));
  }
  return walk;
}

// Every member bsdtar extracted cleanly is here with the same size and bytes; every file
// answers a code of the interface, never a crash or a hang.
TEST(RarReader, EveryFixtureMatchesTheManifest) {
  const auto manifest = test::ReadManifest();
  const auto fixtures = RarFixtures();
  ASSERT_GT(fixtures.size(), 80u);
  const std::set<int> known_codes = {code::kSuccess,     code::kEndArchive,    code::kNoMemory,  code::kBadData,
                                     code::kBadArchive,  code::kUnknownFormat, code::kOpenError, code::kReadError,
                                     code::kMissingPassword};
  int compared = 0;
  for (const auto& name : fixtures) {
    SCOPED_TRACE(name);
    const Walk walk = WalkArchive(FixtureDir() + name);
    if (std::getenv("RAR_TEST_LIST")) {
      std::printf("%s open %d end %d:", name.c_str(), walk.open_code, walk.end_code);
      for (const auto& m : walk.members) std::printf(" [%s %d%s%s]", Slashed(m.entry.name).c_str(), m.code, m.entry.encrypted ? " enc" : "", m.entry.directory ? " dir" : "");
      std::printf("\n");
    }
    if (const char* dump = std::getenv("RAR_TEST_DUMP")) {
      for (const auto& m : walk.members) {
        if (name.find(dump) != 0) continue;
        std::string out = "/tmp/h22r_dump_" + std::to_string(&m - walk.members.data());
        if (std::FILE* f = std::fopen(out.c_str(), "wb")) {
          std::fwrite(m.bytes.data(), 1, m.bytes.size(), f);
          std::fclose(f);
        }
      }
    }
    EXPECT_TRUE(known_codes.count(walk.open_code)) << walk.open_code;
    EXPECT_TRUE(known_codes.count(walk.end_code)) << walk.end_code;
    for (const auto& m : walk.members) EXPECT_TRUE(known_codes.count(m.code)) << m.code;
    const auto rows = manifest.find(name);
    if (rows == manifest.end()) continue;
    for (const auto& row : rows->second) {
      if (!row.note.empty() || row.sha256.size() != 64) continue;  // bsdtar failed or no bytes
      if (IsException(name, row.member)) continue;
      const auto found = std::find_if(walk.members.begin(), walk.members.end(), [&](const Member& m) {
        return Slashed(m.entry.name) == StoredName(row.member) && !m.entry.directory;
      });
      ASSERT_NE(found, walk.members.end()) << row.member << " open " << walk.open_code << " end " << walk.end_code;
      if (IsPpmd(name, row.member)) {
        EXPECT_EQ(found->code, code::kUnknownFormat);
        continue;
      }
      if (found->entry.split_before) {  // its start lies in a volume before this one
        EXPECT_EQ(found->code, code::kBadData);
        continue;
      }
      if (found->entry.encrypted) {  // flagged, never decrypted (bsdtar ignored the record)
        EXPECT_EQ(found->code, code::kMissingPassword);
        continue;
      }
      EXPECT_EQ(found->code, code::kSuccess) << row.member;
      EXPECT_EQ(std::to_string(found->entry.unp_size), row.size) << row.member;
      EXPECT_EQ(test::Sha256Hex(found->bytes), row.sha256) << row.member;
      ++compared;
    }
  }
  EXPECT_GT(compared, 50);
}

}  // namespace
}  // namespace zarnkit::rar
