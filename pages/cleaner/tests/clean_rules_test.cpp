// The cleaner's platform-free rules: folder and file choice, the file
// reference filter, protected keys and the report text.
#include "pages/cleaner/clean_rules.h"

#include <gtest/gtest.h>

namespace tuvora::cleaner {
namespace {

// The match is on the word anywhere in the path, ignoring case, so a sub-folder such as
// Content.IE5 below a matching folder also matches; a name one letter short of the word does not.
TEST(CleanRulesTest, OnlyAFolderNamedTemporaryInAnyCaseIsSwept) {
  EXPECT_TRUE(IsTemporaryFilesFolder(L"C:\\Users\\u\\Temporary Internet Files\\"));
  EXPECT_TRUE(IsTemporaryFilesFolder(L"C:\\x\\tEmPoRaRy Internet Files\\Content.IE5\\"));
  EXPECT_FALSE(IsTemporaryFilesFolder(L"C:\\Users\\u\\AppData\\Local\\Microsoft\\Windows\\INetCache\\"));
  EXPECT_FALSE(IsTemporaryFilesFolder(L"C:\\TEMPORAR\\"));
  EXPECT_FALSE(IsTemporaryFilesFolder(L""));
}

// Only the whole name counts, ignoring case: a trailing space, an extra extension or a missing
// letter makes the file one to sweep.
TEST(CleanRulesTest, DesktopIniAndIndexDatAreKeptInAnyCase) {
  for (const wchar_t* kept : {L"DESKTOP.INI", L"desktop.ini", L"Index.Dat", L"iNDEX.dAT"}) {
    EXPECT_TRUE(IsKeptCacheFile(kept)) << kept;
  }
  for (const wchar_t* swept : {L"index.dat.bak", L"desktop.ini ", L"INDEX.DA", L"page.htm", L""}) {
    EXPECT_FALSE(IsKeptCacheFile(swept)) << swept;
  }
}

TEST(CleanRulesTest, FileReferenceFilterTakesOnlyPlainPathLikeData) {
  struct Row {
    const wchar_t* data;
    bool candidate;
  };
  // Each row pairs a value's text with whether it may name a file; a quoted path followed by
  // arguments still counts.
  const Row rows[] = {
      {L"C:\\Apps\\tool.exe", true},
      {L"\"C:\\Program Files\\App\\app.exe\" /run", true},
      {L"C:\\a.b", true},                          // exactly five characters
      {L"C:\\a", false},                           // too short
      {L"C:\\Apps\\tool", false},                  // no "."
      {L"C:/Apps/tool.exe", false},                // no ":\"
      {L"C:\\PROGRA~1\\App\\app.exe", false},      // a short name
      {L"C:\\$Recycle.Bin\\x.txt", false},         // "$"
      {L"C:\\Apps\\^x.exe", false},                // "^"
      {L"0C:\\Apps\\tool.exe", false},             // leading digits
      {L"1.0 C:\\Apps\\tool.exe", false},
      {L"2C:\\x.y", false},
      {L"3C:\\Apps\\tool.exe", true},              // only 0, 1 and 2 lead a version
      {L"C:\\Apps\\tool.dll,1", true},             // one comma: an icon index
      {L"C:\\Apps\\tool.dll,1,2", false},          // two commas: a list
  };
  // Printing the data on failure shows which row broke.
  for (const Row& row : rows) EXPECT_EQ(IsFileReferenceCandidate(row.data), row.candidate) << row.data;
}

// Protected parts match anywhere in the path and in any case, such as Policies below a vendor key.
TEST(CleanRulesTest, ProtectedKeysAreMatchedInAnyCase) {
  EXPECT_TRUE(IsProtectedKeyPath(L"\\SOFTWARE\\Microsoft\\Windows\\"));
  EXPECT_TRUE(IsProtectedKeyPath(L"\\Software\\Classes\\"));
  EXPECT_TRUE(IsProtectedKeyPath(L"\\Software\\Vendor\\Policies\\"));
  EXPECT_TRUE(IsProtectedKeyPath(L"\\Software\\mcafee\\"));
  EXPECT_TRUE(IsProtectedKeyPath(L"\\Software\\KasperskyLab\\"));
  EXPECT_FALSE(IsProtectedKeyPath(L"\\SOFTWARE\\Vendor\\App\\"));
}

// Below 1048576 bytes the size is divided by 1024 and truncated: 700000 / 1024 = 683.59 gives 683
// Kb and 1048575 gives 1023 Kb. From 1048576 on it is divided by 1048576: 5 << 30 gives 5120 Mb
// and 2^64 - 1 gives 2^44 - 1 = 17592186044415 Mb.
TEST(CleanRulesTest, SizePartSwitchesToMegabytesAtExactlyOneMegabyteAndTruncates) {
  EXPECT_EQ(SizePart(0), L" (0 Kb)");
  EXPECT_EQ(SizePart(1023), L" (0 Kb)");
  EXPECT_EQ(SizePart(700000), L" (683 Kb)");
  EXPECT_EQ(SizePart(1048575), L" (1023 Kb)");
  EXPECT_EQ(SizePart(1048576), L" (1 Mb)");
  // Sums past 32 bits stay right (no wrap into negative sizes).
  EXPECT_EQ(SizePart(5ull << 30), L" (5120 Mb)");
  EXPECT_EQ(SizePart(0xFFFFFFFFFFFFFFFFull), L" (17592186044415 Mb)");
}

// The summary, a colon, the count and the label, followed by SizePart's text.
TEST(CleanRulesTest, ReportTextJoinsSummaryCountItemsAndSize) {
  EXPECT_EQ(ReportText(L"Summary", 5, L"items found", 700000), L"Summary: 5 items found (683 Kb)");
  EXPECT_EQ(ReportText(L"Summary", 0, L"items cleaned", 0), L"Summary: 0 items cleaned (0 Kb)");
}

// Each RegRoot maps to its bracketed short tag.
TEST(CleanRulesTest, EveryRootHasItsTag) {
  EXPECT_EQ(RootTag(RegRoot::CurrentUser), L"[HKCU]");
  EXPECT_EQ(RootTag(RegRoot::LocalMachine), L"[HKLM]");
  EXPECT_EQ(RootTag(RegRoot::Users), L"[HKU]");
}

}  // namespace
}  // namespace tuvora::cleaner
