/*
 * Tests base file reading end to end. Files are built with the base writer and the LZHUF encoder,
 * then read by DecompressBase and checked for success, version, method, build date, body and error
 * texts. Bodies are signature records made by SomeRecords, or plain repeated text where the exact
 * stream shape matters.
 */
#include "engine/bases/base_container.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/filetypes/signature_record.h"
#include "tools/mkbase/base_writer.h"
#include "tools/mkbase/lzhuf_encoder.h"

namespace zarnkit {
namespace {

// A day count with half a day, so a fallback to now is distinct from any banner date, which
// DateValue always gives as a whole day.
constexpr double kNow = 45000.5;
tuvora::ByteView View(const std::vector<uint8_t>& v) { return tuvora::ByteView(v.data(), v.size()); }

std::vector<uint8_t> SomeRecords(int count) {
  std::vector<SignatureRecord> records;
  for (int i = 0; i < count; ++i) {
    SignatureFields f;
    f.kind = static_cast<uint8_t>(i % 3);
    f.type_code = static_cast<uint8_t>(i % 48);
    f.name = "Test.Pattern." + std::to_string(i);
    f.page1 = 1;
    f.length1 = 68;
    f.crc1 = 0x12345678u * i;
    records.push_back(MakeSignatureRecord(f));
  }
  return JoinRecords(records);
}

// A base file whose banner is exactly `banner` (zero-filled), then an LZHUF
// body that declares `declared` bytes (by default its real size).
std::vector<uint8_t> LzhufFileWithBanner(const std::string& banner, const std::vector<uint8_t>& body,
                                         int64_t declared = -1) {
  std::vector<uint8_t> file(250, 0);
  std::memcpy(file.data(), banner.data(), std::min<size_t>(banner.size(), 250));
  // A negative declared size stands for the body's real length; any other value is written
  // unchanged as the size word.
  const uint32_t size = static_cast<uint32_t>(declared < 0 ? body.size() : declared);
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(size >> (8 * i)));
  const auto stream = EncodeLzhuf(View(body));
  file.insert(file.end(), stream.begin(), stream.end());
  return file;
}

TEST(BaseContainer, BuiltBasesOfBothVersionsUnpackToTheirRecordsWithDateAndVersion) {
  const auto body = SomeRecords(500);
  for (const char* version : {"4.00", "4.20", "4.30", "4.40"}) {
    SCOPED_TRACE(version);
    const auto file = MakeBaseFile("Zarn signature base", {2025, 11, 30, 23, 59, 58}, version, View(body));
    const BaseContainer base = DecompressBase(View(file), kNow);
    EXPECT_TRUE(base.success) << base.last_error;
    EXPECT_EQ(base.version, version);
    EXPECT_EQ(base.method, std::string(version) == "4.00" ? BaseBodyMethod::Lzhuf : BaseBodyMethod::Aplib);
    // The banner's time of day is not read, so the build date is the whole day.
    EXPECT_EQ(base.build_date, DateValue(2025, 11, 30));
    EXPECT_EQ(base.body, body);
  }
}

TEST(BaseContainer, DateValuesCountDaysFrom30December1899AndRefuseImpossibleDates) {
  EXPECT_EQ(DateValue(1899, 12, 30), 0);
  // 30 December is day 0 and 31 December is day 1, so 1 January 1900 is day 2.
  EXPECT_EQ(DateValue(1900, 1, 1), 2);
  EXPECT_EQ(DateValue(2000, 2, 29), 36585);
  EXPECT_LT(DateValue(2001, 2, 29), 0);
  EXPECT_LT(DateValue(2009, 13, 45), 0);
  EXPECT_LT(DateValue(-1, -1, -1), 0);
}

TEST(BaseContainer, DateValuesBecomeDosDatesAndTimes) {
  EXPECT_EQ(DateValueToDos(DateValue(2025, 11, 30)), ((2025u - 1980) << 9 | 11 << 5 | 30) << 16);
  // Half a day past midnight is 12:00:00, so the time word holds hour 12 and nothing else.
  EXPECT_EQ(DateValueToDos(DateValue(1980, 1, 1) + 0.5), (0u << 9 | 1 << 5 | 1) << 16 | 12 << 11);
  EXPECT_EQ(DateValueToDos(DateValue(1979, 12, 31)), 0u);
  EXPECT_EQ(DateValueToDos(-5), 0u);
}

TEST(BaseContainer, BannersAreSearchedNotParsedByLine) {
  const auto body = SomeRecords(3);
  struct Row {
    const char* what;
    std::string banner;
    std::string version;
    double date;
  } rows[] = {
      {"no version: LZHUF, empty version", "Title\n\rBuild at 01/02/2003 04:05:06 (GMT +0200)\n\r", "",
       DateValue(2003, 1, 2)},
      {"unknown version 5.00 is read as LZHUF", "Base version 5.00\n\rBuild at 12/31/1999", "5.00",
       DateValue(1999, 12, 31)},
      {"impossible date gives the current time", "Build at 13/45/2009 00:00:00\n\rBase version 4.00", "4.00", kNow},
      {"no date gives the current time", "Base version 4.00", "4.00", kNow},
      {"marks anywhere, date text not digits", "xxBase version 4.00 yyBuild at ab/cd/efgh", "4.00", kNow},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Each banner is zero-filled to 250 bytes; only the marks found in it decide the version,
    // method and date.
    const BaseContainer base = DecompressBase(View(LzhufFileWithBanner(row.banner, body)), kNow);
    EXPECT_TRUE(base.success) << base.last_error;
    EXPECT_EQ(base.method, BaseBodyMethod::Lzhuf);
    EXPECT_EQ(base.version, row.version);
    EXPECT_EQ(base.build_date, row.date);
    EXPECT_EQ(base.body, body);
  }
}

TEST(BaseContainer, MalformedFilesClearTheSuccessFlagWithTheirError) {
  const auto body = SomeRecords(20);
  const auto lzh = MakeBaseFile("t", {}, "4.00", View(body));
  const auto apl = MakeBaseFile("t", {}, "4.40", View(body));
  struct Row {
    const char* what;
    std::vector<uint8_t> file;
    std::string error;
  } rows[] = {
      {"shorter than the banner", std::vector<uint8_t>(lzh.begin(), lzh.begin() + 249),
       "Lzrw1 : Error reading from input stream !"},
      {"no unpacked size", std::vector<uint8_t>(lzh.begin(), lzh.begin() + 252),
       "Lzrw1 : Error reading from input stream !"},
      {"huge declared LZHUF size", lzh, "Lzrw1 (LZH decompression) : Unpacked size too large !"},
      {"aPLib packed data damaged", apl, "aPLib: packed data CRC mismatch"},
      {"aPLib block cut short", std::vector<uint8_t>(apl.begin(), apl.begin() + 290),
       "aPLib: packed size beyond the end of the block"},
  };
  // Byte 253 is the top byte of the little-endian size word after the banner, so the declared size
  // becomes at least 0xFF000000, which the test expects to exceed the limit.
  rows[2].file[253] = 0xFF;
  // The test expects byte 300 to lie in the packed data, where one flipped bit breaks the CRC.
  rows[3].file[300] ^= 0x04;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const BaseContainer base = DecompressBase(View(row.file), kNow);
    EXPECT_FALSE(base.success);
    ASSERT_FALSE(base.errors.empty());
    // errors.back() and last_error are checked alike, since later steps may add errors after the
    // first one.
    EXPECT_EQ(base.errors.back(), row.error);
    EXPECT_EQ(base.last_error, row.error);
  }
}

TEST(BaseContainer, LzhufSizeWordDecidesWhereDecodingEnds) {
  // 60 x "ab": a literal pair, then matches; the stream ends with a match.
  std::vector<uint8_t> body(120);
  for (size_t i = 0; i < body.size(); ++i) body[i] = i % 2 ? 'b' : 'a';
  auto with_size = [&](uint32_t size) {
    return DecompressBase(View(LzhufFileWithBanner("Base version 4.00", body, size)), kNow);
  };
  // 100 falls inside a match, which is written whole, so the body runs past 100 and the sizes
  // differ.
  const BaseContainer in_match = with_size(100);
  EXPECT_FALSE(in_match.success);
  EXPECT_EQ(in_match.last_error, "Lzrw1 (LZH decompression) : Original and compressed sizes do not match !");
  EXPECT_GT(in_match.body.size(), 100u);
  // Size 1 stops right after the first literal 'a', so no match is decoded.
  const BaseContainer at_literal = with_size(1);
  EXPECT_TRUE(at_literal.success);
  EXPECT_EQ(at_literal.body, std::vector<uint8_t>({'a'}));
  // Input that runs out before the stored size is a stream cut short: decoding stops there.
  const BaseContainer past_end = with_size(5000);
  EXPECT_FALSE(past_end.success);
  EXPECT_EQ(past_end.last_error, "Lzrw1 : Error reading from input stream !");
  EXPECT_LT(past_end.body.size(), 5000u);
}

TEST(BaseContainer, EmptyBodiesAndTrailerBytesAreFine) {
  for (const char* version : {"4.00", "4.40"}) {
    // An empty body declares size 0, so neither decoder decodes any item.
    const auto file = MakeBaseFile("t", {}, version, tuvora::ByteView());
    const BaseContainer base = DecompressBase(View(file), kNow);
    EXPECT_TRUE(base.success) << version << ": " << base.last_error;
    EXPECT_TRUE(base.body.empty());
    // The writer appends 0A 0D 20 20; without them the result is the same.
    const std::vector<uint8_t> bare(file.begin(), file.end() - 4);
    // Neither path reads past its own data: LZHUF stops at the declared size, and aPLib takes only
    // packed_size bytes after the header.
    EXPECT_TRUE(DecompressBase(View(bare), kNow).success) << version;
  }
}

}  // namespace
}  // namespace zarnkit
