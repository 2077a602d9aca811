// The test-side RAR writer against Debian's bsdtar, a reader no one here wrote: it lists every
// member with its size and extracts each byte for byte, and a header whose bytes were changed
// after its CRC was written is refused (so the CRCs are checked, not ignored).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/archives/tests/rar_writer.h"

namespace zarnkit::test {
namespace {

struct ToolRun {
  int code = -1;
  std::string out;
};

// Output past this is not read: closing the pipe ends a tool that would write without end.
constexpr std::size_t kMaxToolOutput = 16u << 20;

ToolRun Shell(const std::string& command) {
  ToolRun run;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return run;
  char chunk[4096];
  for (std::size_t got; run.out.size() < kMaxToolOutput && (got = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0;)
    run.out.append(chunk, got);
  run.code = pclose(pipe);
  return run;
}

bool HaveBsdtar() { return Shell("command -v bsdtar").code == 0; }

class RarWriterTest : public ::testing::TestWithParam<RarVersion> {
 protected:
  void SetUp() override {
    if (!HaveBsdtar()) GTEST_SKIP() << "bsdtar (libarchive-tools) is not installed";
    // Named by process: runs from other checkouts share the temp folder.
    folder_ = std::filesystem::temp_directory_path() /
              ("rar_writer_test_" + std::to_string(getpid()) + "_" + std::to_string(static_cast<int>(GetParam())));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string Save(const std::string& name, const std::string& bytes) {
    const auto path = folder_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return "'" + path.string() + "'";
  }
  std::filesystem::path folder_;
};

TEST_P(RarWriterTest, BsdtarListsAndExtractsEveryMember) {
  std::string binary;
  for (int i = 0; i < 70000; ++i) binary.push_back(static_cast<char>(i * 7 + i / 251));
  const std::vector<RarMember> members = {
      {"notes.txt", "plain words\r\n"},
      {"program.bin", binary},
      {"empty.txt", ""},
  };
  RarWriter writer(GetParam());
  for (const RarMember& m : members) writer.Add(m);
  const std::string path = Save("members.rar", writer.Finish());

  const ToolRun list = Shell("bsdtar -tvf " + path);
  ASSERT_EQ(list.code, 0) << list.out;
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = list.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(list.out.substr(at, end - at));
  ASSERT_EQ(lines.size(), members.size()) << list.out;
  for (std::size_t i = 0; i < members.size(); ++i) {
    SCOPED_TRACE(members[i].name);
    const std::string& line = lines[i];
    EXPECT_EQ(line.substr(line.size() - members[i].name.size()), members[i].name) << line;
    EXPECT_NE(line.find(" " + std::to_string(members[i].data.size()) + " "), std::string::npos) << line;
    // bsdtar 3.6.2 reads an empty RAR 5 member's data area as an endless run of zeros (and
    // refuses the header without one), so an empty member is checked by its listed size only.
    if (members[i].data.empty() && GetParam() == RarVersion::k5) continue;
    const ToolRun extracted = Shell("bsdtar -xOf " + path + " " + members[i].name);
    EXPECT_EQ(extracted.code, 0);
    EXPECT_TRUE(extracted.out == members[i].data) << extracted.out.size() << " bytes";
  }
}

TEST_P(RarWriterTest, AHeaderChangedAfterItsCrcIsRefused) {
  RarWriter writer(GetParam());
  writer.Add({"first.txt", "first"});
  std::string bytes = writer.Finish();
  ASSERT_EQ(Shell("bsdtar -tf " + Save("intact.rar", bytes)).code, 0);
  bytes[bytes.find("first.txt")] = 'F';
  EXPECT_NE(Shell("bsdtar -tf " + Save("changed.rar", bytes)).code, 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, RarWriterTest, ::testing::Values(RarVersion::k4, RarVersion::k5),
                         [](const auto& info) { return info.param == RarVersion::k4 ? "Rar4" : "Rar5"; });

}  // namespace
}  // namespace zarnkit::test
