/*
 * Tests ScanRecords over records made to match fully, partly or not at all against pseudo-random
 * pages by spoiling one CRC. The tests cover scan order, the kind-3 and kind-2 rules, kernel
 * records answered by a supplied matcher, and exceptions turned into kKernelException. They also
 * check that a MatchRunner sees every record's match, and which inputs PlainDisinfectionAllowed
 * accepts.
 */
#include "engine/filetypes/record_scan.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/filetypes/tests/page_area_fixture.h"

namespace zarnkit {
namespace {

using testing::MatchingFields;
using testing::RandomPages;

enum class Outcome { None, Partial, Full };

class RecordScanTest : public ::testing::Test {
 protected:
  // A record of `kind` that gives the outcome asked for against the pages.
  SignatureRecord Record(Outcome outcome, uint8_t kind = 0) {
    // Window 1 moves on by 50 bytes per record (100, 150, ...), so records in one test differ. A
    // spoiled crc2 leaves check 1 holding with length1 40, giving a partial for kind 0, while a
    // spoiled crc1 gives no match.
    auto f = MatchingFields(pages_, kind, 1, static_cast<uint16_t>(100 + 50 * serial_++), 40, 2, 0, 64);
    if (outcome == Outcome::Partial) f.crc2 ^= 1;
    if (outcome == Outcome::None) f.crc1 ^= 1;
    return MakeSignatureRecord(f);
  }
  SignatureRecord KernelRecord() {
    SignatureRecord r = Record(Outcome::None);
    // A set byte at kKernelMarkerSecond sends the record to the kernel matcher; its crc1 is also
    // spoiled, so any status it brings comes from the kernel.
    r.kernel_data[kKernelMarkerSecond] = 1;
    return r;
  }
  RecordScanResult Scan(const std::vector<SignatureRecord>& records, bool extra = false,
                        KernelRecordMatcher kernel = nullptr) {
    // No runner is passed, so each match is called as it is.
    return ScanRecords(records, {tuvora::ByteView(pages_.data(), pages_.size()), nullptr}, extra, kernel);
  }

  std::vector<uint8_t> pages_ = RandomPages();
  int serial_ = 0;
};

TEST_F(RecordScanTest, TheFirstFullMatchWinsAndPartialsSurviveOnlyWithoutOne) {
  struct Row {
    const char* what;
    std::vector<Outcome> outcomes;
    int32_t status;
    std::optional<size_t> record;
  } rows[] = {
      {"nothing matches", {Outcome::None, Outcome::None}, 0, std::nullopt},
      {"5, 0, 5 keeps the last partial", {Outcome::Partial, Outcome::None, Outcome::Partial}, 5, 2},
      {"5 then 1", {Outcome::Partial, Outcome::Full}, 1, 1},
      {"5 then 0", {Outcome::Partial, Outcome::None}, 5, 0},
      {"full, then another full", {Outcome::None, Outcome::Full, Outcome::Full}, 1, 1},
      {"empty list", {}, 0, std::nullopt},
  };
  // Partials 5, 0, 5 keep the later partial (index 2). Partial then full answers the full at index
  // 1. With two full matches, the first (index 1) ends the scan.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<SignatureRecord> records;
    for (Outcome o : row.outcomes) records.push_back(Record(o));
    const auto result = Scan(records);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.record, row.record);
  }
}

TEST_F(RecordScanTest, AKind3MatchEndsTheScanAsCleanWithItsRecordAttached) {
  int kernel_calls = 0;
  // The kind-3 full match at index 1 ends the scan as 0 with record 1 attached, and the kernel
  // record after it is never reached, as the zero call count shows.
  const auto result = Scan({Record(Outcome::None), Record(Outcome::Full, 3), KernelRecord()}, false,
                           [&](const SignatureRecord&) -> uint16_t { return ++kernel_calls, 1; });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.record, 1u);
  EXPECT_EQ(kernel_calls, 0);
}

TEST_F(RecordScanTest, Kind2RecordsCountOnlyWithExtraVerdicts) {
  // Without extra verdicts the kind-2 record is skipped, and the kind-1 record at index 1 answers
  // 2. With them, the kind-2 record at index 0 answers 3 first.
  const std::vector<SignatureRecord> records = {Record(Outcome::Full, 2), Record(Outcome::Full, 1)};
  EXPECT_EQ(Scan(records, false).status, 2);
  EXPECT_EQ(Scan(records, false).record, 1u);
  EXPECT_EQ(Scan(records, true).status, 3);
  EXPECT_EQ(Scan(records, true).record, 0u);
}

TEST_F(RecordScanTest, KernelRecordsAreAnsweredByTheKernelAndItsExceptionsBecome0xEEEE) {
  const std::vector<SignatureRecord> records = {KernelRecord(), Record(Outcome::Full)};
  // A kernel answer of 0 lets the scan go on to the full page match at index 1. The answer 0x1234,
  // being neither 0 nor 5, ends the scan at index 0.
  EXPECT_EQ(Scan(records, false, [](const SignatureRecord&) -> uint16_t { return 0; }).status, 1);
  const auto answered = Scan(records, false, [](const SignatureRecord&) -> uint16_t { return 0x1234; });
  EXPECT_EQ(answered.status, 0x1234);
  EXPECT_EQ(answered.record, 0u);
  const auto raised =
      Scan(records, false, [](const SignatureRecord&) -> uint16_t { throw std::runtime_error("kernel fault"); });
  EXPECT_EQ(raised.status, status::kKernelException);
  EXPECT_EQ(raised.record, 0u);
}

TEST_F(RecordScanTest, EveryRecordsMatchGoesThroughTheRunnerAndItsExceptionsBecome0xEEEE) {
  const std::vector<SignatureRecord> records = {Record(Outcome::None), KernelRecord(), Record(Outcome::Full)};
  const PageArea area{tuvora::ByteView(pages_.data(), pages_.size()), nullptr};
  const KernelRecordMatcher kernel = [](const SignatureRecord&) -> uint16_t { return 0; };
  int runs = 0;
  const MatchRunner counting = [&](const RecordMatch& match) {
    ++runs;
    return match();
  };
  // Status 1 comes from record 2, and three runs show that each record's match, page or kernel,
  // went through the runner once.
  EXPECT_EQ(ScanRecords(records, area, false, kernel, counting).status, 1);
  EXPECT_EQ(runs, 3);  // the page matcher's two records and the kernel's one
  // A runner that reports a fault in the first record's match (the page matcher's).
  const MatchRunner faulting = [](const RecordMatch&) -> int32_t { throw std::runtime_error("fault in the matcher"); };
  // The runner throws on the first record, so the scan ends there with 0xEEEE and record 0
  // attached.
  const auto faulted = ScanRecords(records, area, false, kernel, faulting);
  EXPECT_EQ(faulted.status, status::kKernelException);
  EXPECT_EQ(faulted.record, 0u);
}

TEST_F(RecordScanTest, PlainDisinfectionNeedsAFileOfItsOwnAKind0Or1VerdictAndAMethod) {
  SignatureRecord with_method = Record(Outcome::Full);
  with_method.method = 1;
  const SignatureRecord without_method = Record(Outcome::Full);
  // Statuses 1 and 2 pass. Status 3 and the partial 5 are refused, as are container flags 4 and a
  // record with no method.
  EXPECT_TRUE(PlainDisinfectionAllowed(0, 1, with_method));
  EXPECT_TRUE(PlainDisinfectionAllowed(0, 2, with_method));
  EXPECT_FALSE(PlainDisinfectionAllowed(0, 3, with_method));
  EXPECT_FALSE(PlainDisinfectionAllowed(0, 5, with_method));
  EXPECT_FALSE(PlainDisinfectionAllowed(4, 1, with_method));
  EXPECT_FALSE(PlainDisinfectionAllowed(0, 1, without_method));
}

}  // namespace
}  // namespace zarnkit
