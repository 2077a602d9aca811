/*
 * Checks two CRC-32 routines on short ASCII texts: PageCrc against fixed values, with zero for
 * empty input, StandardCrc32 against the common check value, and UpdateCrc32 resuming a PageCrc.
 */
#include "engine/api/crc32.h"

#include <gtest/gtest.h>

#include <string_view>

namespace zarnkit {
namespace {

tuvora::ByteView Text(std::string_view s) { return tuvora::ByteView(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

TEST(Crc32, PageCrcHasNoInversionsAndStandardCrcMatchesZlib) {
  EXPECT_EQ(PageCrc(Text("123456789")), 0x2DFD2D88u);
  EXPECT_EQ(PageCrc(Text("abc")), 0xCA6598D0u);
  EXPECT_EQ(PageCrc(Text("")), 0u);
  EXPECT_EQ(StandardCrc32(Text("123456789")), 0xCBF43926u);
  EXPECT_EQ(StandardCrc32(Text("")), 0u);
}

TEST(Crc32, ContinuingOverTwoPiecesEqualsOneRun) {
  // The PageCrc of "12345" serves as the running value for "6789" and must give the same result as
  // one PageCrc over "123456789".
  EXPECT_EQ(UpdateCrc32(PageCrc(Text("12345")), Text("6789")), 0x2DFD2D88u);
}

}  // namespace
}  // namespace zarnkit
