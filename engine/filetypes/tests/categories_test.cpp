#include "engine/filetypes/categories.h"

#include <gtest/gtest.h>

namespace zarn {
namespace {

std::vector<CodeSet> TableSets() {
  std::vector<CodeSet> sets;
  for (const auto& c : kFileCategories) sets.push_back(c.codes);
  return sets;
}

TEST(FileCategories, EveryCodeUpTo41Except19HasExactlyOneCategory) {
  for (unsigned code = 0; code < 256; ++code) {
    int owners = 0;
    for (const auto& c : kFileCategories) owners += c.codes.Contains(code);
    EXPECT_EQ(owners, (code <= 41 && code != 19) ? 1 : 0) << "code " << code;
  }
}

TEST(FileCategories, IndexOfCodeFindsArchivesMailAndNothingForUnownedCodes) {
  const auto sets = TableSets();
  for (unsigned code : {12u, 13u, 14u, 15u, 16u, 17u, 18u, 23u, 24u, 26u, 27u, 29u, 30u}) {
    EXPECT_EQ(IndexOfCode(sets, code), 27) << code;
  }
  EXPECT_EQ(kFileCategories[27].name, "Archives");
  EXPECT_EQ(IndexOfCode(sets, 28), 28);
  EXPECT_EQ(IndexOfCode(sets, 2), 0);
  EXPECT_EQ(IndexOfCode(sets, 36), 1);
  for (unsigned code : {19u, 42u, 47u, 48u, 64u, 255u}) EXPECT_EQ(IndexOfCode(sets, code), -1) << code;
}

TEST(FileCategories, TheFirstRegisteredSetWinsWhenTwoHoldACode) {
  EXPECT_EQ(IndexOfCode({CodeSet{5}, CodeSet{1, 5}, CodeSet{5}}, 5), 0);
  EXPECT_EQ(IndexOfCode({CodeSet{1}, CodeSet{1, 5}}, 5), 1);
}

TEST(FileCategories, CodeSetsTravelAsSixBytesLowFirst) {
  uint8_t bytes[6];
  CodeSet{0, 9, 47}.ToBytes(bytes);
  const uint8_t expected[6] = {0x01, 0x02, 0, 0, 0, 0x80};
  EXPECT_EQ(0, memcmp(bytes, expected, 6));
}

TEST(CategoryRecords, KeepAddOrderAndEmptyOnClear) {
  CategoryRecords records;
  SignatureFields f;
  f.name = "First";
  records.Add(MakeSignatureRecord(f));
  f.name = "A name longer than twenty-nine characters";
  records.Add(MakeSignatureRecord(f));
  ASSERT_EQ(records.Count(), 2u);
  EXPECT_EQ(records.At(0).Name(), "First");
  EXPECT_EQ(records.At(1).Name(), "A name longer than twenty-nin");
  EXPECT_THROW(records.At(2), std::out_of_range);
  records.Clear();
  EXPECT_EQ(records.Count(), 0u);
}

}  // namespace
}  // namespace zarn
