#include "scheduler/win/schedule_store.h"

#include <cmath>
#include <cstring>

#include "common/limits.h"
#include "common/win32/local_clock.h"
#include "common/win32/reg_unit.h"

namespace tuvora::schedule {
namespace {

constexpr size_t kMaxScheduleValueBytes = 1024;

ReadState Lookup(HKEY root, const std::wstring& key, const wchar_t* name, DWORD type, RegRawValue& raw) {
  switch (RegLookupValue(root, key, name, kMaxScheduleValueBytes, raw)) {
    case RegLookup::KeyMissing:
    case RegLookup::ValueMissing:
      return ReadState::Missing;
    case RegLookup::TooLarge:
      return ReadState::Malformed;
    case RegLookup::Found:
      break;
  }
  return raw.type == type ? ReadState::Present : ReadState::OtherType;
}

Reading<uint32_t> ReadDword(HKEY root, const std::wstring& key, const wchar_t* name) {
  RegRawValue raw;
  Reading<uint32_t> reading{Lookup(root, key, name, REG_DWORD, raw), 0};
  if (reading.present()) {
    if (raw.data.size() != sizeof(uint32_t)) return {ReadState::Malformed, 0};
    std::memcpy(&reading.value, raw.data.data(), sizeof(uint32_t));
  }
  return reading;
}

Reading<bool> ReadFlag(HKEY root, const std::wstring& key, const wchar_t* name) {
  const Reading<uint32_t> number = ReadDword(root, key, name);
  return {number.state, number.value != 0};
}

}  // namespace

Reading<DateTime> RegReadDateTime(HKEY root, const std::wstring& key, const wchar_t* name) {
  RegRawValue raw;
  Reading<DateTime> reading{Lookup(root, key, name, REG_BINARY, raw), 0};
  if (reading.present()) {
    if (raw.data.size() != sizeof(double)) return {ReadState::Malformed, 0};
    std::memcpy(&reading.value, raw.data.data(), sizeof(double));
    if (!std::isfinite(reading.value)) return {ReadState::Malformed, 0};
  }
  return reading;
}

DateTime LocalNow() {
  const SettingsClock clock = LocalSettingsClock();
  return clock.today + clock.timeOfDay;
}

StoredSchedule ReadStoredSchedule(HKEY root, const std::wstring& key) {
  StoredSchedule stored;
  stored.enable = ReadFlag(root, key, L"s_Enable");
  const Reading<uint32_t> mode = ReadDword(root, key, L"s_Mode");
  stored.mode = {mode.state, static_cast<int32_t>(mode.value)};
  RegRawValue raw;
  stored.days.state = Lookup(root, key, L"s_Day", REG_SZ, raw);
  if (stored.days.present()) stored.days.value = RegReadStr(root, key, L"s_Day");
  stored.exec = ReadFlag(root, key, L"s_Exec");
  stored.date = RegReadDateTime(root, key, L"s_Date");
  stored.time = RegReadDateTime(root, key, L"s_Time");
  return stored;
}

void MarkRunStarted(DateTime now) {
  RegWriteFloat(HKEY_CURRENT_USER, kSchedulerSettingsKey, L"s_Date", DateOnly(now));
  RegWriteBool(HKEY_CURRENT_USER, kSchedulerSettingsKey, L"s_Exec", true);
}

}  // namespace tuvora::schedule
