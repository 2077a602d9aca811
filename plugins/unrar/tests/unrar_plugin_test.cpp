// unrar.api through its exports, as the engine binds and calls them: every RAR fixture,
// volumes with and without the volume callback, encrypted and solid members, and a
// member of size 0 whose OEM name must arrive byte for byte.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/win32/proc_address.h"
#include "common/win32/wide_text.h"
#include "engine/api/shared_destinations.h"
#include "engine/api/unrar_abi.h"
#include "plugins/reader_io/tests/held_offer.h"
#include "plugins/unrar/tests/fixture_files.h"
#include "plugins/unrar/tests/rar4_builder.h"
#include "plugins/unrar/tests/sha256.h"

namespace zarnkit::unrar {
namespace {

namespace t = zarnkit::rar::test;

// The exports resolved from unrar.api. Every pointer stays null when the module fails to load.
struct Api {
  HMODULE module = nullptr;
  RarOpenArchiveExFn open = nullptr;
  RarCloseArchiveFn close = nullptr;
  RarReadHeaderFn read_header = nullptr;
  RarProcessFileFn process = nullptr;
  RarSetChangeVolProcFn set_volume_proc = nullptr;
  RarGetDllVersionFn version = nullptr;
};

std::wstring ModuleFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  // The +1 keeps the trailing backslash. With no backslash, npos + 1 wraps to 0 and the folder
  // comes out empty.
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// Loaded once, on the first call, and shared by every test afterwards. The module is never freed.
const Api& Plugin() {
  static Api api = [] {
    Api a;
    a.module = LoadLibraryW((ModuleFolder() + L"unrar.api").c_str());
    // A failed load answers all nulls. Tests check module or open before calling through them.
    if (!a.module) return a;
    a.open = tuvora::ProcAddress<RarOpenArchiveExFn>(a.module, "RAROpenArchiveEx");
    a.close = tuvora::ProcAddress<RarCloseArchiveFn>(a.module, "RARCloseArchive");
    a.read_header = tuvora::ProcAddress<RarReadHeaderFn>(a.module, "RARReadHeader");
    a.process = tuvora::ProcAddress<RarProcessFileFn>(a.module, "RARProcessFile");
    a.set_volume_proc = tuvora::ProcAddress<RarSetChangeVolProcFn>(a.module, "RARSetChangeVolProc");
    a.version = tuvora::ProcAddress<RarGetDllVersionFn>(a.module, "RARGetDllVersion");
    return a;
  }();
  return api;
}

// Unix fixture path to the Wine drive that maps the root.
std::string WinPath(const std::string& unix_path) {
  // For example, "/fx/a.rar" becomes "Z:\fx\a.rar".
  std::string path = "Z:" + unix_path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string TempFile() {
  wchar_t folder[MAX_PATH], name[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  // A uUnique of 0 makes the call create the empty file. The name is narrowed for the char-based
  // calls.
  GetTempFileNameW(folder, L"rar", 0, name);
  return tuvora::win32::WideToAnsi(name);
}

// A missing file gives an empty vector.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Member {
  HeaderData header{};
  int code = 0;
  std::vector<std::uint8_t> bytes;
};

// handle is closed before WalkArchive returns, so afterwards only whether it was null means
// anything.
struct Walk {
  void* handle = nullptr;
  std::uint32_t open_result = 0;
  std::uint32_t flags = 0;
  int end_code = 0;
  std::vector<Member> members;
};

// Walks an archive as the engine does; skip_first skips the first member (solid test).
Walk WalkArchive(const std::string& path, ChangeVolumeProc volume_proc = nullptr, bool skip_first = false) {
  const Api& api = Plugin();
  Walk walk;
  // A writable, NUL-terminated copy of the path, because arc_name takes a char*.
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  OpenArchiveDataEx data{};
  data.arc_name = name.data();
  data.open_mode = open_mode::kExtract;
  walk.handle = api.open(&data);
  // The open call writes its result and the archive flags back into data.
  walk.open_result = data.open_result;
  walk.flags = data.flags;
  if (!walk.handle) return walk;
  if (volume_proc) api.set_volume_proc(walk.handle, volume_proc);
  // One temp file serves every member. A member's bytes are whatever that member wrote there.
  const std::string out = TempFile();
  for (int guard = 0; guard < 10000; ++guard) {
    Member m;
    walk.end_code = api.read_header(walk.handle, &m.header);
    if (walk.end_code != code::kSuccess) break;
    // Deleted before each member, so a member that writes nothing reads back empty instead of
    // keeping the last member's bytes.
    DeleteFileA(out.c_str());
    std::vector<char> dest(out.begin(), out.end());
    dest.push_back('\0');
    // Only the first member is skipped, with no destination. Every other member is extracted.
    if (skip_first && walk.members.empty()) {
      m.code = api.process(walk.handle, operation::kSkip, nullptr, nullptr);
    } else {
      m.code = api.process(walk.handle, operation::kExtract, nullptr, dest.data());
      m.bytes = ReadAll(out);
    }
    walk.members.push_back(std::move(m));
  }
  DeleteFileA(out.c_str());
  // Close must succeed even when the walk ended on an error.
  EXPECT_EQ(api.close(walk.handle), code::kSuccess);
  return walk;
}

TEST(UnrarPlugin, ExportsEveryNameTheEngineBinds) {
  ASSERT_NE(Plugin().module, nullptr);
  for (const char* name : {"RARGetDllVersion", "RAROpenArchive", "RAROpenArchiveEx", "RARCloseArchive",
                           "RARReadHeader", "RARProcessFile", "RARSetCallback", "RARSetPassword",
                           "RARSetChangeVolProc", "RARSetProcessDataProc"}) {
    EXPECT_NE(GetProcAddress(Plugin().module, name), nullptr) << name;
  }
  EXPECT_GT(Plugin().version(), 0);
}

TEST(UnrarPlugin, EveryFixtureThroughTheCalls) {
  ASSERT_NE(Plugin().open, nullptr);
  const auto manifest = t::ReadManifest();
  const auto fixtures = t::RarFixtures();
  ASSERT_GT(fixtures.size(), 80u);
  int compared = 0;
  for (const auto& name : fixtures) {
    SCOPED_TRACE(name);
    const Walk walk = WalkArchive(WinPath(t::FixtureDir() + name));
    // When open gives no handle, it must say why.
    if (!walk.handle) {
      EXPECT_NE(walk.open_result, 0u);
    }
    const auto rows = manifest.find(name);
    if (rows == manifest.end()) continue;
    for (const auto& row : rows->second) {
      if (!row.note.empty() || row.sha256.size() != 64 || t::IsException(name, row.member)) continue;
      const Member* found = nullptr;
      for (const auto& m : walk.members) {
        if (t::Slashed(m.header.file_name) == t::StoredName(row.member) && !(m.header.flags & entry_flag::kDirectory)) {
          found = &m;
          break;
        }
      }
      // Checked before the assert below, so only a missing ASCII name fails the test.
      if (!found) {
        // Names outside ASCII come in the OEM code page; the reader test compares them.
        bool ascii = true;
        for (unsigned char c : row.member) ascii = ascii && c < 0x80;
        if (!ascii) continue;
      }
      ASSERT_NE(found, nullptr) << row.member;
      if (t::IsOracleWrong(name, row.member)) {  // success: the member's own CRC-32 holds
        EXPECT_EQ(found->code, code::kSuccess) << row.member;
        EXPECT_EQ(found->bytes.size(), found->header.unp_size) << row.member;
        ++compared;
      } else if (found->header.flags & entry_flag::kContinuedFromPrevious) {
        EXPECT_EQ(found->code, code::kBadData);
      } else if (found->header.flags & entry_flag::kEncrypted) {
        EXPECT_EQ(found->code, code::kMissingPassword);
        EXPECT_TRUE(found->bytes.empty());
      } else {
        EXPECT_EQ(found->code, code::kSuccess) << row.member;
        EXPECT_EQ(std::to_string(found->header.unp_size), row.size) << row.member;
        EXPECT_EQ(t::Sha256Hex(found->bytes), row.sha256) << row.member;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 50);
}

// The callback is a plain function pointer with no user data, so its log and answer live in
// globals that each case resets.
std::vector<std::string> g_asked;
int g_volume_answer = 1;
std::int32_t RecordingVolumeProc(char* volume, std::int32_t mode) {
  g_asked.push_back(std::string(volume) + (mode == volume_mode::kNotify ? " notify" : " ask"));
  return g_volume_answer;
}

TEST(UnrarPlugin, VolumesFollowTheCallback) {
  const std::string first = WinPath(t::FixtureDir() + "rar5_multiarchive.part01.rar");
  struct Case {
    const char* title;
    bool with_callback;
    int answer;
    int first_member_code;
    std::size_t members;
  };
  // The first member continues in part02; the second runs on to part08.
  const Case cases[] = {{"no callback: the next volumes open by name", false, 1, code::kSuccess, 2},
                        {"callback answering 1 on notify", true, 1, code::kSuccess, 2},
                        {"callback answering 0: the reader gives the volume up", true, 0, code::kOpenError, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    g_asked.clear();
    g_volume_answer = c.answer;
    const Walk walk = WalkArchive(first, c.with_callback ? &RecordingVolumeProc : nullptr);
    ASSERT_GE(walk.members.size(), 1u);
    EXPECT_TRUE(walk.flags & archive_flag::kVolume);
    EXPECT_TRUE(walk.members[0].header.flags & entry_flag::kContinuedInNext);
    EXPECT_EQ(walk.members[0].code, c.first_member_code);
    if (c.first_member_code == code::kSuccess) {
      EXPECT_EQ(walk.members[0].bytes.size(), 144608u);
      EXPECT_EQ(walk.members.size(), c.members);
      EXPECT_EQ(walk.end_code, code::kEndArchive);
    }
    if (c.with_callback) {
      // At least one call. The first is a notify whose full path names part02.
      ASSERT_FALSE(g_asked.empty());
      EXPECT_NE(g_asked[0].find("rar5_multiarchive.part02.rar notify"), std::string::npos) << g_asked[0];
    }
  }
}

TEST(UnrarPlugin, EncryptedMembersAreFlaggedAndNeverWritten) {
  const Walk walk = WalkArchive(WinPath(t::FixtureDir() + "rar4_encrypted.rar"));
  // Four members, of which exactly b.txt and d.txt are encrypted.
  ASSERT_EQ(walk.members.size(), 4u);
  for (const auto& m : walk.members) {
    const bool encrypted = std::string(m.header.file_name) == "b.txt" || std::string(m.header.file_name) == "d.txt";
    EXPECT_EQ((m.header.flags & entry_flag::kEncrypted) != 0, encrypted) << m.header.file_name;
    EXPECT_EQ(m.code, encrypted ? code::kMissingPassword : code::kSuccess) << m.header.file_name;
  }
  std::uint32_t result = 0;
  OpenArchiveDataEx data{};
  std::string path = WinPath(t::FixtureDir() + "rar5_encrypted_filenames.rar");
  data.arc_name = path.data();
  data.open_mode = open_mode::kExtract;
  // No handle when the names themselves need a password. open_result carries kMissingPassword.
  EXPECT_EQ(Plugin().open(&data), nullptr);
  result = data.open_result;
  EXPECT_EQ(result, static_cast<std::uint32_t>(code::kMissingPassword));
}

TEST(UnrarPlugin, SkippingInASolidArchiveStillDecodes) {
  // The first member is skipped, and every later one is extracted.
  const Walk walk = WalkArchive(WinPath(t::FixtureDir() + "rar5_solid.rar"), nullptr, true);
  EXPECT_TRUE(walk.flags & archive_flag::kSolid);
  ASSERT_EQ(walk.members.size(), 7u);
  // The second member's bytes prove the skip kept the solid stream going.
  EXPECT_EQ(walk.members[1].code, code::kSuccess);
  EXPECT_EQ(t::Sha256Hex(walk.members[1].bytes), "7d89f86f9f69d744ffff3fc043e15bf89fc3ffc134ffcbb31d164a99bb8b67b0");
}

TEST(UnrarPlugin, EmptyMemberWithAnOemNameArrivesAsStored) {
  const std::string oem_name = "\x8E\x84\x94.txt";  // letters above 127 in the OEM code page
  const std::string path = TempFile();
  {
    // One member with a size of 0 and a CRC of 0, named by OEM bytes.
    const auto bytes = t::Rar4Archive({{oem_name, "", 0, 0}});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const Walk walk = WalkArchive(path);
  // Deleted before the checks, so a failing ASSERT leaves no archive behind.
  DeleteFileA(path.c_str());
  EXPECT_EQ(walk.open_result, 0u);
  ASSERT_EQ(walk.members.size(), 1u);
  EXPECT_EQ(std::string(walk.members[0].header.file_name), oem_name);
  EXPECT_EQ(walk.members[0].header.unp_size, 0u);
  EXPECT_EQ(walk.members[0].code, code::kSuccess);
  EXPECT_TRUE(walk.members[0].bytes.empty());
  EXPECT_EQ(walk.end_code, code::kEndArchive);
}

TEST(UnrarPlugin, AMemberGoesThroughTheHandleTheEngineOffersForItsDestinationName) {
  ASSERT_NE(Plugin().module, nullptr);
  std::string archive = WinPath(t::FixtureDir() + "rar.rar");
  const test::ScratchFolder scratch{L"unrar-plugin"};
  test::ExpectWrittenThroughTheOffer(
      tuvora::ProcAddress<reader_abi::HeldDestinationsFn>(Plugin().module, reader_abi::kHeldDestinations),
      scratch.path(),
      [&](const std::string& destination) {
        const Api& api = Plugin();
        OpenArchiveDataEx data{};
        data.arc_name = archive.data();
        data.open_mode = open_mode::kExtract;
        void* handle = api.open(&data);
        EXPECT_NE(handle, nullptr);
        // Without a handle there is nothing to close. -1 is what the lambda answers when no member
        // was extracted.
        if (!handle) return -1;
        std::vector<char> name(destination.begin(), destination.end());
        name.push_back('\0');
        // The first member that holds bytes (the archive has a folder and a link too).
        std::int32_t code = -1;
        HeaderData header{};
        // The loop stops after the first extraction or when the headers run out. If no member
        // holds bytes, code stays -1.
        while (code == -1 && api.read_header(handle, &header) == code::kSuccess) {
          if (header.unp_size > 0 && !(header.flags & entry_flag::kDirectory))
            code = api.process(handle, operation::kExtract, nullptr, name.data());
          else
            api.process(handle, operation::kSkip, nullptr, nullptr);
        }
        EXPECT_EQ(api.close(handle), code::kSuccess);
        return code;
      },
      code::kSuccess);
}

}  // namespace
}  // namespace zarnkit::unrar
