// What the scheduler makes of the schedule values' stored bytes: each type
// and size as the registry may hold it, and dates that no calendar has.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "scheduler/logic/stored_values.h"

namespace tuvora::schedule {
namespace {

// Every helper builds a Present value, so each case tests only how the type and bytes are judged.
StoredValue Bytes(uint32_t type, std::vector<uint8_t> bytes) { return {ReadState::Present, type, std::move(bytes)}; }

StoredValue Double(double value) {
  std::vector<uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);  // the test runs little-endian, as the registry stores
  return Bytes(kStoredBinary, bytes);
}

// The four bytes go low byte first, the way a registry DWORD is stored.
StoredValue Dword(uint32_t value) {
  return Bytes(kStoredDword, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
}

// Each ASCII character becomes one UTF-16LE unit: its byte, then a zero byte. nul appends a
// two-byte terminator.
StoredValue Text(const char* ascii, bool nul = true) {
  std::vector<uint8_t> bytes;
  for (const char* c = ascii; *c; ++c) bytes.insert(bytes.end(), {static_cast<uint8_t>(*c), 0});
  if (nul) bytes.insert(bytes.end(), {0, 0});
  return Bytes(kStoredString, bytes);
}

// Each row pairs stored bytes with the expected state and value. Every row that is not Present
// expects the value 0.
TEST(StoredValues, DateTimesAreEightBytesOfADateTime) {
  const struct {
    const char* name;
    StoredValue stored;
    ReadState state;
    DateTime value;
  } cases[] = {
      {"a date and time", Double(36526.25), ReadState::Present, 36526.25},
      {"the first day", Double(-657434.0), ReadState::Present, -657434.0},
      {"missing", StoredValue{}, ReadState::Missing, 0},
      {"too large to read", StoredValue{ReadState::Malformed, 0, {}}, ReadState::Malformed, 0},
      {"a number instead", Dword(36526), ReadState::OtherType, 0},
      {"seven bytes", Bytes(kStoredBinary, {1, 2, 3, 4, 5, 6, 7}), ReadState::Malformed, 0},
      {"nine bytes", Bytes(kStoredBinary, {0, 0, 0, 0, 0, 0, 0, 0, 0}), ReadState::Malformed, 0},
      {"NaN", Double(std::numeric_limits<double>::quiet_NaN()), ReadState::Malformed, 0},
      {"an infinity", Double(-std::numeric_limits<double>::infinity()), ReadState::Malformed, 0},
      {"6.5e286, past every calendar", Double(6.5e286), ReadState::Malformed, 0},
      {"the midnight after 31 December 9999", Double(2958466.0), ReadState::Malformed, 0},
  };
  // SCOPED_TRACE labels any failure with the row's name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reading<DateTime> reading = DateTimeOf(c.stored);
    EXPECT_EQ(reading.state, c.state);
    EXPECT_EQ(reading.value, c.value);
  }
}

TEST(StoredValues, NumbersFlagsAndTexts) {
  EXPECT_EQ(DwordOf(Dword(0xFFFFFFFF)).value, 0xFFFFFFFFu);
  // A DWORD-typed value of only two bytes is Malformed; it is not read as a short number.
  EXPECT_EQ(DwordOf(Bytes(kStoredDword, {3, 0})).state, ReadState::Malformed);
  EXPECT_EQ(DwordOf(Text("3")).state, ReadState::OtherType);
  // Any nonzero DWORD reads as true, 2 included.
  EXPECT_TRUE(FlagOf(Dword(2)).value);
  EXPECT_FALSE(FlagOf(Dword(0)).value);
  EXPECT_EQ(FlagOf(Double(1.0)).state, ReadState::OtherType);
  EXPECT_EQ(TextOf(Text("0100010")).value, L"0100010");
  EXPECT_EQ(TextOf(Text("abc\xe9", true)).value, L"ABC\u00e9") << "only a to z are upper-cased";
  EXPECT_EQ(TextOf(Text("0100010", false)).value, L"0100010") << "no final NUL";
  StoredValue odd = Text("01", false);
  odd.bytes.push_back('1');
  EXPECT_EQ(TextOf(odd).value, L"01") << "an odd last byte is no character";
  StoredValue cut = Text("0100010");
  // Two zero bytes are inserted at byte 4, right after the units for "0" and "1", so reading stops
  // after two characters.
  cut.bytes.insert(cut.bytes.begin() + 4, {0, 0});
  EXPECT_EQ(TextOf(cut).value, L"01") << "the text ends at its first NUL";
  EXPECT_EQ(TextOf(Dword(7)).state, ReadState::OtherType);
}

TEST(StoredValues, AStoredDateNoCalendarHasEndsWithoutARun) {
  // The fields are, in order: enable, mode, days, done, date, time. With all seven days set, done
  // 0, date 36526.0 and time 36526.5, the moment 36526.25 is expected to be due.
  StoredValues values{Dword(1), Dword(1), Text("1111111"), Dword(0), Double(36526.0), Double(36526.5)};
  EXPECT_TRUE(DecideDue(ReadingsOf(values), 36526.25).due);
  // A date beyond any calendar makes the same schedule not due. A time of -6.5e286 does the same
  // below.
  values.date = Double(6.5e286);
  EXPECT_FALSE(DecideDue(ReadingsOf(values), 36526.25).due);
  values.date = Double(36526.0);
  values.time = Double(-6.5e286);
  EXPECT_FALSE(DecideDue(ReadingsOf(values), 36526.25).due);
}

}  // namespace
}  // namespace tuvora::schedule
