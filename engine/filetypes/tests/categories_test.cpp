/*
 * Checks the file category table. Each type code from 0 to 41, except 19, must belong to exactly
 * one category. The tests also cover how IndexOfCode chooses among code sets, the byte layout of a
 * set, and that CategoryRecords keeps add order and cuts long names.
 */
#include "engine/filetypes/categories.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/api/malware_name.h"

namespace zarnkit {
namespace {

// Copies each category's code set in table order, so IndexOfCode is tried against the real table.
std::vector<TypeCodeSet> TableSets() {
  std::vector<TypeCodeSet> sets;
  for (const auto& c : kFileCategories) sets.push_back(c.codes);
  return sets;
}

TEST(FileCategories, EveryCodeUpTo41Except19HasExactlyOneCategory) {
  for (unsigned code = 0; code < 256; ++code) {
    int owners = 0;
    for (const auto& c : kFileCategories) owners += code < 256 && TypeCodeSetHas(c.codes, static_cast<uint8_t>(code));
    EXPECT_EQ(owners, (code <= 41 && code != 19) ? 1 : 0) << "code " << code;
  }
}

TEST(FileCategories, IndexOfCodeFindsArchivesMailAndNothingForUnownedCodes) {
  const auto sets = TableSets();
  for (uint8_t code : {12, 13, 14, 15, 16, 17, 18, 23, 24, 26, 27, 29, 30}) {
    EXPECT_EQ(IndexOfCode(sets, code), 27) << code;
  }
  EXPECT_EQ(kFileCategories[27].name, "Archives");
  EXPECT_EQ(IndexOfCode(sets, 28), 28);
  EXPECT_EQ(IndexOfCode(sets, 2), 0);
  EXPECT_EQ(IndexOfCode(sets, 36), 1);
  for (uint8_t code : {19, 42, 47, 48, 64, 255}) EXPECT_EQ(IndexOfCode(sets, code), -1) << code;
}

TEST(FileCategories, TheFirstRegisteredSetWinsWhenTwoHoldACode) {
  // Code 5 is in all three sets, and the answer is the first set holding it (0); in the next case
  // set 0 lacks 5, so the answer is 1.
  EXPECT_EQ(IndexOfCode({MakeCodeSet({5}), MakeCodeSet({1, 5}), MakeCodeSet({5})}, 5), 0);
  EXPECT_EQ(IndexOfCode({MakeCodeSet({1}), MakeCodeSet({1, 5})}, 5), 1);
}

TEST(FileCategories, CodeSetsTravelAsSixBytesLowFirst) {
  const TypeCodeSet set = MakeCodeSet({0, 9, 47, 48, 200});
  // Bit n sits in byte n/8 at bit n%8: 0 gives 0x01 in byte 0, 9 gives 0x02 in byte 1 and 47 gives
  // 0x80 in byte 5, while 48 and 200 lie past six bytes and leave no mark.
  const uint8_t expected[6] = {0x01, 0x02, 0, 0, 0, 0x80};
  EXPECT_EQ(0, memcmp(set.bits, expected, 6));
}

TEST(CategoryRecords, KeepAddOrderAndEmptyOnClear) {
  CategoryRecords records;
  SignatureFields f;
  f.name = "First";
  records.Add(MakeSignatureRecord(f));
  f.name = "A name longer than twenty-nine characters";
  records.Add(MakeSignatureRecord(f));
  ASSERT_EQ(records.Count(), 2u);
  EXPECT_EQ(RecordDetectionName(records.At(0)), "First");
  // The 41-character name is cut to its first 29 characters.
  EXPECT_EQ(RecordDetectionName(records.At(1)), "A name longer than twenty-nin");
  // At checks its index and throws std::out_of_range past the end.
  EXPECT_THROW(records.At(2), std::out_of_range);
  records.Clear();
  EXPECT_EQ(records.Count(), 0u);
}

}  // namespace
}  // namespace zarnkit
