/*
 * Checks two helpers. FileIndex maps file names to folders that are registered first, and it
 * matches names without regard to case, including Latin letters beyond ASCII. ProgressMeter turns
 * item positions into bar widths and returns a width only when the rounded percentage grows.
 */
#include <gtest/gtest.h>

#include "pages/registry/checks/file_index.h"

namespace tuvora::registry {
namespace {

TEST(FileIndex, FirstPlaceFoundWinsAndLookupsIgnoreCase) {
  FileIndex index;
  const uint32_t windows = index.AddFolder(L"C:\\Windows\\");
  const uint32_t programs = index.AddFolder(L"C:\\Program Files\\App\\");
  index.AddFile(L"notepad.exe", windows);
  index.AddFile(L"app.exe", programs);
  // The same name in another case does not replace the first entry, so Notepad.Exe still resolves
  // to the Windows folder.
  index.AddFile(L"NOTEPAD.EXE", programs);
  EXPECT_EQ(index.Find(L"Notepad.Exe"), std::optional<std::wstring_view>(L"C:\\Windows\\"));
  EXPECT_EQ(index.Find(L"APP.EXE"), std::optional<std::wstring_view>(L"C:\\Program Files\\App\\"));
  EXPECT_FALSE(index.Find(L"missing.dll"));
  // An empty name finds nothing, even though names exist.
  EXPECT_FALSE(index.Find(L""));
  EXPECT_EQ(index.size(), 2u);
  // Clear drops every entry, so names found before no longer resolve.
  index.Clear();
  EXPECT_TRUE(index.empty());
  EXPECT_FALSE(index.Find(L"app.exe"));
}

TEST(FileIndex, LatinLettersBeyondAsciiMatchInEitherCase) {
  FileIndex index;
  index.AddFile(L"\u00e9t\u00e9.dll", index.AddFolder(L"C:\\A\\"));
  EXPECT_TRUE(index.Find(L"\u00c9T\u00c9.DLL"));
}

TEST(ProgressMeter, ReportsAWidthOnlyWhenTheRoundedPercentageGrows) {
  // 8 items: 0, 12.5 -> 12 (half to even), 25, 37.5 -> 38, 50, 62.5 -> 62, 75, 87.5 -> 88.
  ProgressMeter meter(8);
  std::vector<int> widths;
  for (size_t i = 0; i < 8; ++i) {
    // Step(0) is 0 % and gives no width, so eight steps yield seven widths; the last step reaches
    // only 87.5 %, never 100 %.
    if (const std::optional<int> width = meter.Step(i)) widths.push_back(*width);
  }
  // Widths are p * 384 / 100 rounded half to even.
  EXPECT_EQ(widths, (std::vector<int>{46, 96, 146, 192, 238, 288, 338}));
}

TEST(ProgressMeter, ALongListRedrawsAtMostOncePerPercent) {
  ProgressMeter meter(100000);
  int redraws = 0;
  int last = 0;
  // With 100000 items, percentages 1 to 100 each first appear once, and Step(0) at 0 % gives
  // nothing, so there are exactly 100 widths.
  for (size_t i = 0; i < 100000; ++i) {
    if (const std::optional<int> width = meter.Step(i)) {
      EXPECT_GT(*width, last);
      last = *width;
      ++redraws;
    }
  }
  EXPECT_EQ(redraws, 100);
  EXPECT_EQ(last, 384);  // the last item rounds to 100 %: the fill passes the 378-pixel picture
  // A meter over zero items reports nothing, even at its first step.
  EXPECT_FALSE(ProgressMeter(0).Step(0));
}

}  // namespace
}  // namespace tuvora::registry
