// Path shortening for labels, measured with a fixed-pitch width.
#include <gtest/gtest.h>

#include "ui/text/minimize_name.h"

namespace tuvora::ui {
namespace {

// Every character is 6 pixels wide, so each limit below is a character count times 6.
int FixedPitch(std::wstring_view text) { return static_cast<int>(text.size()) * 6; }

TEST(MinimizeName, DropsFoldersFromTheLeftUntilThePathFits) {
  const std::wstring path = L"C:\\Windows\\System32\\drivers\\etc\\hosts";
  struct Row {
    int chars;
    const wchar_t* expected;
  } rows[] = {
      {100, L"C:\\Windows\\System32\\drivers\\etc\\hosts"},
      {36, L"C:\\...\\System32\\drivers\\etc\\hosts"},
      {27, L"C:\\...\\drivers\\etc\\hosts"},
      {16, L"C:\\...\\etc\\hosts"},
      {15, L"C:\\...\\hosts"},
      {11, L"...\\hosts"},
      {5, L"hosts"},
      {2, L"hosts"},  // the name itself is never cut
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.chars);
    // For 16: "C:\...\drivers\etc\hosts" is 24 characters, too wide, so one more folder goes and
    // "C:\...\etc\hosts" at exactly 16 fits.
    EXPECT_EQ(MinimizeName(path, row.chars * 6, FixedPitch), row.expected);
  }
}

TEST(MinimizeName, KeepsNamesWithoutFoldersAndHandlesPathsWithoutADrive) {
  // A name without folders comes back whole even though it is wider than the limit.
  EXPECT_EQ(MinimizeName(L"README.TXT", 6, FixedPitch), L"README.TXT");
  EXPECT_EQ(MinimizeName(L"", 6, FixedPitch), L"");
  // "\...\tester\AppData\x.dat" (25) and "\...\AppData\x.dat" (18) are too wide; "\...\x.dat" (10)
  // fits, and the leading backslash stays.
  EXPECT_EQ(MinimizeName(L"\\Users\\tester\\AppData\\x.dat", 15 * 6, FixedPitch), L"\\...\\x.dat");
  // "C:\" has an empty name; the bare root is cleared first, then the drive, leaving an empty
  // string.
  EXPECT_EQ(MinimizeName(L"C:\\", 1, FixedPitch), L"");
}

}  // namespace
}  // namespace tuvora::ui
