#include "common/path_text.h"

#include <gtest/gtest.h>

namespace tuvora {
namespace {

TEST(EscapeRegString, DoublesEveryBackslashAndLeavesOtherTextAlone) {
  struct Row { const wchar_t* in; const wchar_t* out; };
  const Row rows[] = {
      {L"C:\\A\\B", L"C:\\\\A\\\\B"},
      {L"no backslashes", L"no backslashes"},
      {L"", L""},
      {L"\\\\server\\", L"\\\\\\\\server\\\\"},
      {L"quote \" stays", L"quote \" stays"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "input length " << std::wstring(row.in).size());
    EXPECT_EQ(EscapeRegString(row.in), row.out);
  }
}

TEST(TwoDigits, PadsOnlySingleDigits) {
  EXPECT_EQ(TwoDigits(0), L"00");
  EXPECT_EQ(TwoDigits(7), L"07");
  EXPECT_EQ(TwoDigits(9), L"09");
  EXPECT_EQ(TwoDigits(10), L"10");
  EXPECT_EQ(TwoDigits(12), L"12");
  EXPECT_EQ(TwoDigits(100), L"100");
}

}  // namespace
}  // namespace tuvora
