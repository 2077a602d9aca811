/*
 * Reads the six schedule values from the registry as StoredValue items, passes them to ReadingsOf
 * to be judged, and writes the run marker. Each read goes through Stored. A missing key or value
 * becomes an empty StoredValue. A value over limits::kMaxScheduleValueBytes becomes Malformed with
 * no bytes. A found value becomes Present with its registry type and bytes.
 */
#include "scheduler/win/schedule_store.h"

#include "common/limits.h"
#include "common/win32/program/local_clock.h"
#include "common/win32/registry/reg_unit.h"

namespace tuvora::schedule {
namespace {

StoredValue Stored(HKEY root, const std::wstring& key, const wchar_t* name) {
  RegRawValue raw;
  switch (RegLookupValue(root, key, name, limits::kMaxScheduleValueBytes, raw)) {
    case RegLookup::KeyMissing:
    case RegLookup::ValueMissing:
      return {};
    case RegLookup::TooLarge:
      return {ReadState::Malformed, 0, {}};
    case RegLookup::Found:
      break;
  }
  return {ReadState::Present, raw.type, std::move(raw.data)};
}

}  // namespace

Reading<DateTime> RegReadDateTime(HKEY root, const std::wstring& key, const wchar_t* name) {
  return DateTimeOf(Stored(root, key, name));
}

DateTime LocalNow() {
  const SettingsClock clock = LocalSettingsClock();
  return clock.today + clock.timeOfDay;
}

StoredSchedule ReadStoredSchedule(HKEY root, const std::wstring& key) {
  // The reads follow the field order of the StoredValues aggregate: enabled, mode, days, done,
  // date, time. Swapping two reads would judge one value's bytes by another value's rules.
  return ReadingsOf({Stored(root, key, value::kEnabled), Stored(root, key, value::kMode), Stored(root, key, value::kDays),
                     Stored(root, key, value::kDone), Stored(root, key, value::kDate), Stored(root, key, value::kTime)});
}

void MarkRunStarted(DateTime now) {
  // DateOnly drops the time part of now, so the stored date has no time of day.
  RegWriteFloat(HKEY_CURRENT_USER, kSettingsKey, value::kDate, DateOnly(now));
  RegWriteBool(HKEY_CURRENT_USER, kSettingsKey, value::kDone, true);
}

}  // namespace tuvora::schedule
