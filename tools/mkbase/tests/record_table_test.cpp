/*
 * Checks ParseRecordTable on a good table, on packing of kernel data, and on the error text for
 * each kind of bad line.
 */
#include "tools/mkbase/record_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zarnkit {
namespace {

TEST(RecordTable, ReadsRecordsAndSkipsCommentsAndBlankLines) {
  // The spaced name must come back trimmed with its inner spaces kept and its CRLF ending dropped.
  // The last line is read even though no newline ends it.
  const RecordTable table = ParseRecordTable(
      "# kind|type|name|page1|offset1|length1|crc1|word1|page2|offset2|length2|crc2|method\n"
      "\n"
      "0|25| EICAR Test File |1|0|68|0x2DFD2D88|0x3558|0|0|0|0|3\r\n"
      "3|2|Clean.Marker|6|10|0x20|1|2|6|0|16|0xFFFFFFFF|0");
  ASSERT_EQ(table.error, "");
  ASSERT_EQ(table.records.size(), 2u);
  const SignatureFields& a = table.records[0];
  EXPECT_EQ(a.type_code, 25);
  EXPECT_EQ(a.name, "EICAR Test File");
  EXPECT_EQ(a.length1, 68);
  EXPECT_EQ(a.crc1, 0x2DFD2D88u);
  EXPECT_EQ(a.word1, 0x3558);
  EXPECT_EQ(a.method, 3);
  EXPECT_EQ(table.records[1].crc2, 0xFFFFFFFFu);
  // 0x20 reads as 32.
  EXPECT_EQ(table.records[1].length1, 32);
  // With no fourteenth field, the kernel data stays zero.
  EXPECT_EQ(table.records[1].kernel_data[0], 0);
}

TEST(RecordTable, AFourteenthFieldGivesKernelData) {
  // Offset 0x102 is stored low byte first as 0x02, 0x01. The pattern mixes hex letter cases, and
  // the byte after its four bytes must be zero.
  const RecordTable table = ParseRecordTable("1|9|Kernel.Pattern|0|0|0|0|0|0|0|0|0|0|2:1:0x102:5A41524e");
  ASSERT_EQ(table.error, "");
  const auto& k = table.records.at(0).kernel_data;
  const uint8_t expected[] = {2, 1, 0x02, 0x01, 4, 'Z', 'A', 'R', 'N', 0};
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), k.begin()));
}

TEST(RecordTable, NamesTheFirstBadLine) {
  struct Row {
    const char* text;
    const char* error;
  } rows[] = {
      {"0|2|x|1|0|4|0|0|0|0|0|0", "line 1: expected 13 or 14 fields, found 12"},
      {"0|2|x|1|0|4|0|0|0|0|0|0|0|3:1:0:41", "line 1: field 14 is not MODE:PAGE:OFFSET:HEX with mode 1 or 2, "
                                              "page 1..6 and 1..27 bytes"},
      {"0|2|x|1|0|4|0|0|0|0|0|0|0|2:7:0:41", "line 1: field 14 is not MODE:PAGE:OFFSET:HEX with mode 1 or 2, "
                                              "page 1..6 and 1..27 bytes"},
      {"0|2|x|1|0|4|0|0|0|0|0|0|0|2:1:0:4", "line 1: field 14 is not MODE:PAGE:OFFSET:HEX with mode 1 or 2, "
                                             "page 1..6 and 1..27 bytes"},
      {"# ok\n0|2|x|1|0|4|0|0|0|0|0|0|0\n0|256|x|1|0|4|0|0|0|0|0|0|0",
       "line 3: field 2 is not a number in range: '256'"},
      {"0|2|x|1|0|4|zz|0|0|0|0|0|0", "line 1: field 7 is not a number in range: 'zz'"},
      {"0|2|x|1|-1|4|0|0|0|0|0|0|0", "line 1: field 5 is not a number in range: '-1'"},
      {"0|2|a name that is far too long for it|1|0|4|0|0|0|0|0|0|0", "line 1: the name is longer than 29 characters"},
  };
  for (const auto& row : rows) EXPECT_EQ(ParseRecordTable(row.text).error, row.error) << row.text;
}

}  // namespace
}  // namespace zarnkit
