#include "tools/mkbase/record_table.h"

#include <gtest/gtest.h>

namespace zarnkit {
namespace {

TEST(RecordTable, ReadsRecordsAndSkipsCommentsAndBlankLines) {
  const RecordTable table = ParseRecordTable(
      "# kind|type|name|page1|offset1|length1|crc1|word1|page2|offset2|length2|crc2|method\n"
      "\n"
      "0|25| EICAR Test File |1|0|68|0x2DFD2D88|0x3558|0|0|0|0|3\r\n"
      "3|2|Clean.Marker|6|10|0x20|1|2|6|0|16|0xFFFFFFFF|0");
  ASSERT_EQ(table.error, "");
  ASSERT_EQ(table.records.size(), 2u);
  const SignatureFields& a = table.records[0];
  EXPECT_EQ(a.typeCode, 25);
  EXPECT_EQ(a.name, "EICAR Test File");
  EXPECT_EQ(a.length1, 68);
  EXPECT_EQ(a.crc1, 0x2DFD2D88u);
  EXPECT_EQ(a.word1, 0x3558);
  EXPECT_EQ(a.method, 3);
  EXPECT_EQ(table.records[1].crc2, 0xFFFFFFFFu);
  EXPECT_EQ(table.records[1].length1, 32);
}

TEST(RecordTable, NamesTheFirstBadLine) {
  struct Row {
    const char* text;
    const char* error;
  } rows[] = {
      {"0|2|x|1|0|4|0|0|0|0|0|0", "line 1: expected 13 fields, found 12"},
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
