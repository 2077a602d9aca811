// The ARJ reader over memory: headers, stored members and flags from our own writer; methods
// 1 to 4 against archives Debian's arj makes (natively, when arj is installed).
#include "plugins/unarj/arj_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "plugins/unarj/tests/arj_writer.h"

namespace zarnkit::arj {
namespace {

using test::ArjMember;
using test::ArjWriter;

// Views the string's bytes without copying them; the string must outlive the view and any source
// over it.
tuvora::ByteView View(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// One member as listed: its header, Unpack's answer and whatever the sink received, even when
// Unpack failed.
struct Listed {
  Entry entry;
  Result unpacked;
  std::string data;
};

// Every member of an archive in memory, unpacked; stops at the first header that fails.
Result ReadAll(const std::string& bytes, std::vector<Listed>& out) {
  reader::MemorySource source(View(bytes));
  std::uint64_t at = 0;
  if (const Result r = ReadMainHeader(source, at); r != Result::kOk) return r;
  // Returns the first header result that is not kOk, so a whole archive ends with kEnd; 1000
  // members without an end mark count as kBadArchive.
  for (int guard = 0; guard < 1000; ++guard) {
    Listed l;
    std::uint64_t next = 0;
    const Result r = ReadEntry(source, at, l.entry, next);
    if (r != Result::kOk) return r;
    // A fresh sink for each member keeps the members' bytes apart.
    reader::MemorySink sink;
    l.unpacked = Unpack(source, l.entry, sink);
    l.data.assign(sink.bytes.begin(), sink.bytes.end());
    out.push_back(l);
    at = next;
  }
  return Result::kBadArchive;
}

// The garbled member and the method 5 member must be kUnsupported with nothing written, and the
// member from a non-DOS host gets 0x20 whatever its mode.
TEST(ArjReader, StoredMembersComeBackWithTheirNamesFlagsAndAttributes) {
  ArjWriter w;
  w.Add({"plain.txt", "some plain text"});
  w.Add({"DIR", "", 0, 3});
  w.Add({"secret.txt", "not really", 0x01});
  w.Add({"part.bin", "continues", 0x04});
  w.Add({"tail.bin", "continued", 0x08});
  w.Add({"unix.txt", "mode 0664", 0, 0, 2, 0x1B4});
  w.Add({"odd.bin", "method five", 0, 0, 0, 0x20, 5});
  std::vector<Listed> all;
  ASSERT_EQ(ReadAll(w.Finish(), all), Result::kEnd);
  ASSERT_EQ(all.size(), 7u);
  struct Want {
    const char* name;
    std::uint8_t flags;
    std::uint32_t attributes;
    Result result;
    const char* data;
  };
  const Want want[] = {
      {"plain.txt", 0, 0x20, Result::kOk, "some plain text"},
      {"DIR", 0, 0x10, Result::kOk, ""},
      {"secret.txt", 0x01, 0x20, Result::kUnsupported, ""},
      {"part.bin", 0x04, 0x20, Result::kOk, "continues"},
      {"tail.bin", 0x08, 0x20, Result::kOk, "continued"},
      {"unix.txt", 0, 0x20, Result::kOk, "mode 0664"},
      {"odd.bin", 0, 0x20, Result::kUnsupported, ""},
  };
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(all[i].entry.name, want[i].name);
    EXPECT_EQ(all[i].entry.flags, want[i].flags);
    EXPECT_EQ(all[i].entry.Attributes(), want[i].attributes);
    EXPECT_EQ(all[i].entry.dos_date_time, 0x5A2F6000u);
    EXPECT_EQ(all[i].unpacked, want[i].result);
    EXPECT_EQ(all[i].data, want[i].data);
  }
}

TEST(ArjReader, DamagedHeadersAndDataAreFound) {
  ArjWriter w;
  w.Add({"a.txt", "hello there"});
  const std::string good = w.Finish();
  // The name follows the 4 bytes of mark and size and the 30-byte fixed part, so it starts 34
  // bytes after the mark.
  const std::size_t local = good.find("a.txt") - 34;  // the member's mark
  struct Case {
    const char* what;
    std::string bytes;
    Result listing;  // what ReadAll ends with
    Result unpacked; // of the first member, when it was read
  };
  std::string bad_header = good;
  bad_header[local + 4 + 8] ^= 1;  // its time: the header CRC no longer holds
  std::string bad_data = good;
  // Changing a stored byte leaves every header valid, so listing still ends with kEnd while the
  // member's CRC fails.
  bad_data[good.find("hello")] = 'j';
  // Cut after three data bytes: ReadEntry finds the packed bytes running past the end, so the
  // member is never listed and its unpacked value goes unchecked.
  std::string cut = good.substr(0, good.find("hello") + 3);
  const Case cases[] = {
      {"header CRC", bad_header, Result::kBadArchive, Result::kOk},
      {"data CRC", bad_data, Result::kEnd, Result::kBadData},
      {"cut in the data", cut, Result::kReadError, Result::kOk},
      {"no main header", "just some text", Result::kBadArchive, Result::kOk},
      {"nothing", "", Result::kBadArchive, Result::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Listed> all;
    EXPECT_EQ(ReadAll(c.bytes, all), c.listing);
    // Only cases that listed a member check its unpack result.
    if (!all.empty()) {
      EXPECT_EQ(all[0].unpacked, c.unpacked);
    }
  }
}

#ifndef _WIN32
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs only where arj is on the path. For each method 0 to 4, repetitive text, random noise, a
// long run of zeros, an empty file and a single byte are packed, with a fixed seed so runs repeat,
// and each member must come back in order, by name, byte for byte.
TEST(ArjReader, EveryMethodUnpacksWhatDebiansArjPacked) {
  if (std::system("command -v arj >/dev/null 2>&1") != 0) GTEST_SKIP() << "arj is not installed";
  char folder_template[] = "/tmp/arj-oracle-XXXXXX";
  const std::string folder = mkdtemp(folder_template);
  std::mt19937 random(7);
  std::string text, noise, zeros(150000, '\0');
  const char* words[] = {"the ", "quick ", "brown ", "fox ", "jumps\n", "over ", "lazy ", "dog "};
  while (text.size() < 120000) text += words[random() % 8];
  for (int i = 0; i < 40000; ++i) noise += static_cast<char>(random());
  const std::vector<std::pair<std::string, std::string>> files = {
      {"text.txt", text}, {"noise.bin", noise}, {"zeros.bin", zeros}, {"empty.txt", ""}, {"one.txt", "x"}};
  for (const auto& [name, data] : files) std::ofstream(folder + "/" + name, std::ios::binary) << data;
  for (int method = 0; method <= 4; ++method) {
    SCOPED_TRACE(method);
    const std::string archive = folder + "/m" + std::to_string(method) + ".arj";
    const std::string command = "cd " + folder + " && arj a -y -m" + std::to_string(method) + " " + archive +
                                " text.txt noise.bin zeros.bin empty.txt one.txt >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<Listed> all;
    // Five members, then the end mark.
    ASSERT_EQ(ReadAll(Slurp(archive), all), Result::kEnd);
    ASSERT_EQ(all.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(files[i].first);
      EXPECT_EQ(all[i].entry.name, files[i].first);
      EXPECT_EQ(all[i].unpacked, Result::kOk);
      // On failure this prints only the unpacked size, not the data.
      EXPECT_TRUE(all[i].data == files[i].second) << all[i].data.size() << " bytes";
    }
  }
  // Removes the folder with every file and archive made in it.
  std::system(("rm -rf " + folder).c_str());
}
#endif

}  // namespace
}  // namespace zarnkit::arj
