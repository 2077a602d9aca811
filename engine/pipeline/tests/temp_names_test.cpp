// Which member names may name a temporary file as they stand.
#include "engine/pipeline/temp_names.h"

#include <gtest/gtest.h>

#include <string>

namespace zarnkit {
namespace {

TEST(TempNames, DeviceNamesNeverNameAFileWhateverFollowsThem) {
  // Superscript digits as the ANSI code page writes them (0xB9, 0xB2, 0xB3).
  for (const char* device : {"CON", "con.txt", "NUL", "aux.dat", "PRN", "COM1", "lpt9.log", "CONIN$", "CONOUT$",
                             "conout$.txt", "CLOCK$", "COM\xB9", "LPT\xB2.txt", "com\xB3", "CON .txt"}) {
    SCOPED_TRACE(device);
    EXPECT_FALSE(IsPlainItemName(device));
  }
}

TEST(TempNames, OrdinaryNamesAndNamesThatOnlyLookLikeDevicesStand) {
  for (const char* plain : {"eicar.com", "CONSOLE.txt", "COM10", "LPT", "NULL", "com\xB4", "readme", "a.b.c"}) {
    SCOPED_TRACE(plain);
    EXPECT_TRUE(IsPlainItemName(plain));
  }
}

TEST(TempNames, ReservedCharactersDotsAndBlanksAreRefused) {
  for (const char* name : {"", ".", "..", "a:b", "a<b", "a|b", "a?b", "a*b", "a\"b", "end.", "end ", "tab\tname"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsPlainItemName(name));
  }
  EXPECT_FALSE(IsPlainItemName(std::string(1000, 'a')));
}

TEST(TempNames, TheNamePartIsWhatFollowsTheLastSeparator) {
  EXPECT_EQ(ItemNamePart("dir\\sub/file.txt"), "file.txt");
  EXPECT_EQ(ItemNamePart("C:eicar.com"), "eicar.com");
  EXPECT_EQ(ItemNamePart("plain"), "plain");
}

}  // namespace
}  // namespace zarnkit
