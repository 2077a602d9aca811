/*
 * Checks the pure rules that an online update applies before it touches the network or the disk.
 * These cover parsing a manifest line into name, kind and size, skipping files already present,
 * building progress labels, and deciding whether a download fits. They also cover splitting text
 * lines, prefixing the base list, and screening host and login text. Each table test feeds its
 * rows through the function and names the failing input.
 */
#include "pages/startup/logic/update_manifest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/host_name.h"

namespace tuvora::startup {
namespace {

// The path length of the update folder. A name is accepted only if it is short enough for that
// folder; the test of long names varies this length.
constexpr size_t kFolder = 40;  // length of a typical update folder path

// The name runs to the first comma and the size follows the last comma. The size must be a whole,
// non-zero 32-bit number, so 2147483647 passes and 2147483648 does not; -7 passes. AVB, dll and
// txt give the kind in any letter case, and any other extension is refused. Folder parts, drive
// prefixes, dot names, device names, a trailing dot or blank, control characters, pipes and
// wildcards are refused too.
TEST(UpdateManifest, LineRules) {
  const struct {
    const wchar_t* line;
    bool counts;
    const wchar_t* name;
    UpdateFileKind kind;
    int32_t size;
  } cases[] = {
      {L"main.AVB,1234", true, L"main.AVB", UpdateFileKind::kBase, 1234},
      {L"main.avb,1234", true, L"main.avb", UpdateFileKind::kBase, 1234},
      {L"Kernel40.Dll,77", true, L"Kernel40.Dll", UpdateFileKind::kLibrary, 77},
      {L"readme.txt,5", true, L"readme.txt", UpdateFileKind::kText, 5},
      {L"a.AVB,x,y,300", true, L"a.AVB", UpdateFileKind::kBase, 300},  // name to the first comma, size after the last
      {L"a.txt,,-7", true, L"a.txt", UpdateFileKind::kText, -7},
      {L"big.AVB,2147483647", true, L"big.AVB", UpdateFileKind::kBase, 2147483647},
      {L"over.AVB,2147483648", false, nullptr, {}, 0},
      {L"main.AVB 1234", false, nullptr, {}, 0},  // no comma
      {L"main.AVB,0", false, nullptr, {}, 0},
      {L"main.AVB,abc", false, nullptr, {}, 0},
      {L"main.AVB,12 ", false, nullptr, {}, 0},
      {L"main.AVB,", false, nullptr, {}, 0},
      {L"main.exe,12", false, nullptr, {}, 0},
      {L"main,12", false, nullptr, {}, 0},
      {L"main.AVB.part,12", false, nullptr, {}, 0},
      {L"Base\\main.AVB,12", false, nullptr, {}, 0},  // folder parts
      {L"Base/main.AVB,12", false, nullptr, {}, 0},
      {L"C:main.AVB,12", false, nullptr, {}, 0},
      {L"..\\..\\x.dll,12", false, nullptr, {}, 0},
      {L"..,12", false, nullptr, {}, 0},
      {L".,12", false, nullptr, {}, 0},
      {L",12", false, nullptr, {}, 0},
      {L"CON.txt,12", false, nullptr, {}, 0},  // device names with any extension
      {L"nul.AVB,12", false, nullptr, {}, 0},
      {L"com1.dll,12", false, nullptr, {}, 0},
      {L"main.AVB.,12", false, nullptr, {}, 0},  // trailing dot or blank
      {L"main.AVB ,12", false, nullptr, {}, 0},
      {L"ma\x01in.AVB,12", false, nullptr, {}, 0},
      {L"ma|in.AVB,12", false, nullptr, {}, 0},
      {L"ma*in.AVB,12", false, nullptr, {}, 0},
  };
  for (const auto& c : cases) {
    const auto entry = ParseManifestLine(c.line, kFolder);
    // ASSERT stops at the first row whose acceptance is wrong and prints that line.
    ASSERT_EQ(entry.has_value(), c.counts) << testing::PrintToString(std::wstring(c.line));
    if (!entry) continue;
    EXPECT_EQ(entry->name, c.name);
    EXPECT_EQ(entry->kind, c.kind);
    EXPECT_EQ(entry->size, c.size);
  }
}

// The same 204-character name fits after a 40-character folder but not after a 60-character one.
TEST(UpdateManifest, NamesTooLongForTheFolderAreSkipped) {
  const std::wstring name = std::wstring(200, L'a') + L".AVB";
  EXPECT_TRUE(ParseManifestLine(name + L",5", 40));
  EXPECT_FALSE(ParseManifestLine(name + L",5", 60));
}

// Only a base or a library whose local size equals the listed size is skipped. A size of -1 never
// matches. A text file is always fetched again.
TEST(UpdateManifest, PresentBaseOrLibraryOfTheListedSizeIsSkippedTextNever) {
  const struct {
    UpdateFileKind kind;
    int64_t localSize;
    bool present;
  } cases[] = {
      {UpdateFileKind::kBase, 100, true},     {UpdateFileKind::kBase, 99, false},
      {UpdateFileKind::kBase, -1, false},     {UpdateFileKind::kLibrary, 100, true},
      {UpdateFileKind::kLibrary, 101, false}, {UpdateFileKind::kText, 100, false},
  };
  for (const auto& c : cases) {
    ManifestEntry entry{L"x", c.kind, 100};
    EXPECT_EQ(AlreadyPresent(entry, c.localSize), c.present) << static_cast<int>(c.kind) << " " << c.localSize;
  }
}

// Kilobytes are bytes divided by 1024 and rounded down: 1023 gives 0, and 5000000000 gives
// 4882812.
TEST(UpdateManifest, FileLabelShowsWholeKilobytes) {
  EXPECT_EQ(FileLabel(L"Update", L"a.AVB", 1023), L"Update a.AVB (0 kb)");
  EXPECT_EQ(FileLabel(L"Update", L"a.AVB", 2048), L"Update a.AVB (2 kb)");
  EXPECT_EQ(FileLabel(L"Aktualisieren", L"b.dll", 5000000000), L"Aktualisieren b.dll (4882812 kb)");
}

// The bound is checked first, so a size above 1000, or a negative one, is kTooLarge whatever the
// disk holds. Huge sizes never reach the room sum. The file fits when its size plus the 100-byte
// reserve is at most the free bytes: 1000 fits in 1100 but not in 1099.
TEST(UpdateManifest, ADownloadMustStayUnderTheBoundAndLeaveTheReserveFree) {
  constexpr int64_t kMax = 1000;
  constexpr uint64_t kReserve = 100;
  const struct {
    int64_t announced;
    uint64_t freeBytes;
    DownloadRoom expected;
  } cases[] = {
      {1000, 1100, DownloadRoom::kFits},                  // exactly the bound, exactly the reserve left
      {0, 100, DownloadRoom::kFits},
      {1001, UINT64_MAX, DownloadRoom::kTooLarge},        // a byte above the bound, whatever the disk holds
      {int64_t{1} << 62, UINT64_MAX, DownloadRoom::kTooLarge},
      {INT64_MAX, UINT64_MAX, DownloadRoom::kTooLarge},
      {-1, UINT64_MAX, DownloadRoom::kTooLarge},          // a size nobody announced
      {1000, 1099, DownloadRoom::kNoRoom},                // the reserve would be touched
      {1, 99, DownloadRoom::kNoRoom},                     // less free than the reserve itself
      {1, 0, DownloadRoom::kNoRoom},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.announced) + " into " + std::to_string(c.freeBytes));
    EXPECT_EQ(CheckDownload(c.announced, c.freeBytes, kMax, kReserve), c.expected);
  }
}

// CRLF, LF and CR each end a line. A final line ending adds no empty line, so "a\r\n\r\n" gives
// {"a", ""}.
TEST(UpdateManifest, TextLinesSplitAsATextList) {
  EXPECT_TRUE(TextLines("").empty());
  EXPECT_EQ(TextLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(TextLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
}

// Every line gets "Base/", including comments and empty lines, and ends with CRLF. Empty input
// stays empty.
TEST(UpdateManifest, BaseListGetsThePrefixOnEveryLine) {
  EXPECT_EQ(PrefixBaseList("; comment\r\nmain.AVB\n\nextra.AVB"),
            "Base/; comment\r\nBase/main.AVB\r\nBase/\r\nBase/extra.AVB\r\n");
  EXPECT_EQ(PrefixBaseList(""), "");
}

// These texts are sent on the FTP control connection. A host needs at least one character, no
// blanks, no empty label (a trailing dot counts as one) and fewer than 254 characters. A login
// must not be empty and must hold no blanks and no line breaks.
TEST(UpdateManifest, ServerSettingsThatMayReachTheControlConnection) {
  EXPECT_TRUE(IsPlainHostName("ftp.brivanelabs.com"));
  EXPECT_TRUE(IsPlainHostName("127.0.0.1"));
  EXPECT_FALSE(IsPlainHostName(""));
  EXPECT_FALSE(IsPlainHostName("ftp host"));
  EXPECT_FALSE(IsPlainHostName(std::string(254, 'a')));
  // The host rule of the maker's addresses holds for the update server too: no empty label.
  for (const char* emptyLabel : {"ftp..brivanelabs.com", "..", ".", ".ftp.brivanelabs.com", "ftp.brivanelabs.com."}) {
    EXPECT_FALSE(IsPlainHostName(std::string(emptyLabel))) << emptyLabel;
  }
  EXPECT_TRUE(IsPlainLoginText("anonymous@brivanelabs.com"));
  EXPECT_FALSE(IsPlainLoginText("anon\r\nDELE x"));
  EXPECT_FALSE(IsPlainLoginText("a b"));
  EXPECT_FALSE(IsPlainLoginText(""));
}

}  // namespace
}  // namespace tuvora::startup
