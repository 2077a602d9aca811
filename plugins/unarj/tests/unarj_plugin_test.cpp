// unarj.api through its exports, over archives Debian's arj made at build time: every method,
// and a member split over two volumes, written whole when the callback lets the next volume
// open, refused when it does not.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tests/win_test_support.h"
#include "common/win32/proc_address.h"
#include "engine/api/shared_destinations.h"
#include "engine/api/unarj_abi.h"
#include "plugins/reader_io/tests/held_offer.h"

namespace zarnkit {
namespace {

using test::Narrow;

// g_asked records, in order, each volume name the plugin passes to the change-volume callback.
// g_volume_answer is what the callback returns: 1 lets that volume open and 0 refuses it.
std::vector<std::string> g_asked;
std::int32_t g_volume_answer = 1;
// The callback handed to ARJSetChangeVolume only records the name and answers. It never opens a
// file itself.
std::int32_t AskVolume(const char* name) {
  g_asked.push_back(name);
  return g_volume_answer;
}

// Loads unarj.api from the test module's folder and looks up its five exports. If the load fails,
// every pointer stays null, so SetUp's assertion reports it instead of a call crashing.
struct Plugin {
  tuvora::win32::Module module{LoadLibraryW((test::ModuleFolder() + L"unarj.api").c_str())};
  unarj::ArjOpenArchiveFn open = Get<unarj::ArjOpenArchiveFn>("ARJOpenArchive");
  unarj::ArjCloseArchiveFn close = Get<unarj::ArjCloseArchiveFn>("ARJCloseArchive");
  unarj::ArjReadHeaderFn read = Get<unarj::ArjReadHeaderFn>("ARJReadHeader");
  unarj::ArjProcessFileFn process = Get<unarj::ArjProcessFileFn>("ARJProcessFile");
  unarj::ArjSetChangeVolumeFn set_volume = Get<unarj::ArjSetChangeVolumeFn>("ARJSetChangeVolume");
  // Get is also used directly by a test to fetch an export that has no field here (the
  // held-destinations entry).
  template <typename F>
  F Get(const char* name) {
    return module ? tuvora::ProcAddress<F>(module.get(), name) : nullptr;
  }
};

// What Extract saw for one member: its name and flags from the header record, the code
// ARJProcessFile returned, and the bytes then found in the output file.
struct Member {
  std::string name;
  std::uint8_t flags = 0;
  std::int32_t code = 0;
  std::string data;
};

class UnarjPlugin : public ::testing::Test {
 protected:
  // The callback is installed and the globals are reset before each test, so one test's answers
  // and recorded names never reach the next.
  void SetUp() override {
    ASSERT_TRUE(p.module && p.open && p.close && p.read && p.process && p.set_volume);
    p.set_volume(&AskVolume);
    g_asked.clear();
    g_volume_answer = 1;
  }
  // Opens the archive, reads headers until one is not kOk, and extracts each member to the same
  // scratch file. The code that ended the loop goes to end_code (kEndOfArchive after a whole walk)
  // before the handle is closed.
  std::vector<Member> Extract(const std::wstring& archive, std::int32_t* end_code = nullptr) {
    std::vector<Member> members;
    std::uint32_t handle = 0;
    EXPECT_EQ(p.open(Narrow(archive).c_str(), &handle), unarj::code::kOk);
    std::vector<std::uint8_t> record(unarj::record::kSize);
    std::int32_t code = 0;
    while ((code = p.read(handle, record.data())) == unarj::code::kOk) {
      Member m;
      m.name = reinterpret_cast<const char*>(record.data());
      m.flags = record[unarj::record::kFlags];
      // Deleted first so that a failed extraction cannot leave the previous member's bytes to be
      // read back as this member's.
      DeleteFileW((scratch.path() + L"out").c_str());
      m.code = p.process(handle, unarj::operation::kExtract, nullptr, Narrow(scratch.path() + L"out").c_str());
      const auto bytes = test::ReadBytes(scratch.path() + L"out");
      m.data.assign(bytes.begin(), bytes.end());
      members.push_back(m);
    }
    if (end_code) *end_code = code;
    EXPECT_EQ(p.close(handle), unarj::code::kOk);
    return members;
  }
  // The uncompressed file the archives were built from, read from the test data folder.
  std::string Original(const wchar_t* name) {
    const auto bytes = test::ReadBytes(data + name);
    return std::string(bytes.begin(), bytes.end());
  }

  Plugin p;
  test::ScratchFolder scratch{L"unarj-plugin"};
  std::wstring data = test::ModuleFolder() + L"testdata\\arj\\";
};

// Each methodN.arj holds text.txt then zeros.bin packed with method N. None is a volume set, so
// the callback must never be asked.
TEST_F(UnarjPlugin, EveryMethodGivesBackWhatArjPacked) {
  for (int method = 0; method <= 4; ++method) {
    SCOPED_TRACE(method);
    std::int32_t end = -1;
    const auto members = Extract(data + L"method" + std::to_wstring(method) + L".arj", &end);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].name, "text.txt");
    EXPECT_EQ(members[0].code, unarj::code::kOk);
    EXPECT_TRUE(members[0].data == Original(L"text.txt"));
    EXPECT_EQ(members[1].code, unarj::code::kOk);
    EXPECT_TRUE(members[1].data == Original(L"zeros.bin"));
    EXPECT_EQ(end, unarj::code::kEndOfArchive);
  }
  EXPECT_TRUE(g_asked.empty());
}

// The walk goes on in the volume where the split member ends: the members after it there are
// read too (as arj x -v restores them).
TEST_F(UnarjPlugin, AMemberSplitOverVolumesIsWrittenWholeWhenTheNextVolumeMayOpen) {
  // With the answer 1, the first member continues into vol.a01. The plugin asks once for vol.a01,
  // writes text.txt whole, then reads zeros.bin from that volume.
  const auto members = Extract(data + L"vol.arj");
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].flags & unarj::record::kFlagContinuesInNext, unarj::record::kFlagContinuesInNext);
  EXPECT_EQ(members[0].code, unarj::code::kOk);
  EXPECT_TRUE(members[0].data == Original(L"text.txt")) << members[0].data.size();
  EXPECT_EQ(members[1].code, unarj::code::kOk);
  EXPECT_TRUE(members[1].data == Original(L"zeros.bin")) << members[1].data.size();
  EXPECT_EQ(g_asked, std::vector<std::string>{Narrow(data + L"vol.a01")});

  // Refused: the member's extraction fails with kOpenError and the walk ends after it. The
  // callback is asked only once, since a refused volume is not asked for again.
  g_asked.clear();
  g_volume_answer = 0;
  const auto refused = Extract(data + L"vol.arj");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].code, unarj::code::kOpenError);
  EXPECT_EQ(g_asked.size(), 1u);

  // The next volume read on its own: its first member is the tail of the split one.
  const auto tail = Extract(data + L"vol.a01");
  // The split member's tail carries kFlagFromPrevious, and zeros.bin after it comes back whole.
  ASSERT_EQ(tail.size(), 2u);
  EXPECT_EQ(tail[0].flags & unarj::record::kFlagFromPrevious, unarj::record::kFlagFromPrevious);
  EXPECT_TRUE(tail[1].data == Original(L"zeros.bin"));
}

// Extracts method1.arj's first member to the destination the helper offers and expects kOk. The
// helper checks that the bytes went through the handle the engine holds for that name.
TEST_F(UnarjPlugin, AMemberGoesThroughTheHandleTheEngineOffersForItsDestinationName) {
  const std::string archive = Narrow(data + L"method1.arj");
  test::ExpectWrittenThroughTheOffer(
      p.Get<reader_abi::HeldDestinationsFn>(reader_abi::kHeldDestinations), scratch.path(),
      [&](const std::string& destination) {
        std::uint32_t handle = 0;
        EXPECT_EQ(p.open(archive.c_str(), &handle), unarj::code::kOk);
        std::vector<std::uint8_t> record(unarj::record::kSize);
        EXPECT_EQ(p.read(handle, record.data()), unarj::code::kOk);
        const std::int32_t code = p.process(handle, unarj::operation::kExtract, nullptr, destination.c_str());
        EXPECT_EQ(p.close(handle), unarj::code::kOk);
        return code;
      },
      unarj::code::kOk);
}

}  // namespace
}  // namespace zarnkit
