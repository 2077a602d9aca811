// The schedule values as the registry stores them (a type and bytes, or
// nothing), turned into the readings the due decision takes. Platform-free,
// so what the scheduler makes of any stored bytes is tested and fuzzed
// natively; scheduler/win/schedule_store.cpp fetches the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scheduler/logic/due_decision.h"

namespace tuvora::schedule {

// The registry types the schedule values are written with (the system's numbers).
inline constexpr uint32_t kStoredString = 1;  // REG_SZ
inline constexpr uint32_t kStoredBinary = 3;  // REG_BINARY
inline constexpr uint32_t kStoredDword = 4;   // REG_DWORD

// One value as found: Missing (the key or the value is not there), Malformed
// (too large to be read) or Present with its type and bytes.
struct StoredValue {
  ReadState found = ReadState::Missing;
  uint32_t type = 0;
  std::vector<uint8_t> bytes;
};

// An integer: REG_DWORD of 4 bytes, little-endian.
Reading<uint32_t> DwordOf(const StoredValue& value);
// A flag: an integer, true for any value but 0.
Reading<bool> FlagOf(const StoredValue& value);
// A text: REG_SZ, UTF-16LE up to its first NUL (an odd last byte ignored),
// with the letters a to z upper-cased as the registry helpers read strings.
Reading<std::wstring> TextOf(const StoredValue& value);
// A date-time: REG_BINARY of 8 bytes, a little-endian double that is a
// date-time (IsDateTime); other bytes of that type are Malformed.
Reading<DateTime> DateTimeOf(const StoredValue& value);

// s_Enable, s_Mode, s_Day, s_Exec, s_Date and s_Time as stored.
struct StoredValues {
  StoredValue enable, mode, days, exec, date, time;
};
StoredSchedule ReadingsOf(const StoredValues& values);

}  // namespace tuvora::schedule
