// The schedule values as the registry stores them, read by both programs: the
// main program's start-up walk (its copies for the schedule dialog) and the
// scheduler's due decision and wait. The input holds six values (s_Enable,
// s_Mode, s_Day, s_Exec, s_Date, s_Time), each as a found byte (0 missing,
// 1 too large to read, else present), a registry type byte, a length byte and
// that many bytes; then 8 bytes of the clock.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/core/settings_table.h"
#include "app/tests/fake_settings.h"
#include "scheduler/logic/stored_values.h"

using namespace tuvora;
using namespace tuvora::schedule;

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::vector<uint8_t> Bytes(size_t n) {
    n = n < size_ - at_ ? n : size_ - at_;
    std::vector<uint8_t> bytes(data_ + at_, data_ + at_ + n);
    at_ += n;
    return bytes;
  }
  double Double() {
    uint8_t bytes[sizeof(double)] = {};
    for (uint8_t& b : bytes) b = Byte();
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

StoredValue Take(Input& in) {
  StoredValue value;
  const uint8_t found = in.Byte();
  value.found = found == 0 ? ReadState::Missing : found == 1 ? ReadState::Malformed : ReadState::Present;
  value.type = in.Byte();
  value.bytes = in.Bytes(in.Byte());
  if (value.found != ReadState::Present) value.bytes.clear();
  return value;
}

// The value as the main program's registry store answers it: by its type and exact size.
app::testing::StoredValue AsSetting(const StoredValue& value) {
  const std::vector<uint8_t>& b = value.bytes;
  if (value.type == kStoredString) {
    std::wstring text;
    for (size_t i = 0; i + 1 < b.size() && (b[i] | b[i + 1]); i += 2) text += static_cast<wchar_t>(b[i] | b[i + 1] << 8);
    return text;
  }
  if (value.type == kStoredDword && b.size() == 4) return DwordOf(value).value;
  if (value.type == kStoredBinary && b.size() == 8) {
    double stored;
    std::memcpy(&stored, b.data(), sizeof stored);
    return stored;
  }
  return app::testing::OtherType{};
}

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsDaysText(const std::wstring& days) {
  return days.size() == kDayCount && days.find_first_not_of(L"01") == std::wstring::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  StoredValues values;
  for (StoredValue* value : {&values.enable, &values.mode, &values.days, &values.exec, &values.date, &values.time}) {
    *value = Take(in);
  }
  // The clock always gives a date-time.
  double now = in.Double();
  if (!IsDateTime(now)) now = 36526.5;

  // The main program: what it keeps and writes back is always usable.
  app::testing::FakeSettings store;
  const wchar_t* names[] = {value::kEnabled, value::kMode, value::kDays, value::kDone, value::kDate, value::kTime};
  const StoredValue* stored[] = {&values.enable, &values.mode, &values.days, &values.exec, &values.date, &values.time};
  for (size_t i = 0; i < 6; ++i) {
    if (stored[i]->found == ReadState::Present) store.values[names[i]] = AsSetting(*stored[i]);
  }
  const double today = static_cast<double>(DayOf(now));
  const app::StartupSettings settings = app::WalkStartupSettings(store, today, now - today);
  const ScheduleValues& copies = settings.schedule;
  Check(IsDateTime(copies.time) && IsDaysText(copies.days));
  (void)MomentPassed(copies.mode, copies.date, copies.time, copies.days, now);

  // The scheduler: due only when switched on, with a known mode, seven day
  // characters and a date-time to wait for.
  const StoredSchedule readings = ReadingsOf(values);
  const DueDecision decision = DecideDue(readings, now);
  if (decision.due) {
    Check(readings.enable.present() && readings.enable.value);
    Check(decision.mode >= kModeStartup && decision.mode <= kModeTimeOnly);
    Check(readings.days.value.size() == kDayCount && IsDateTime(decision.time));
  }
  (void)TimeReached(decision.mode, decision.time, now);
  Check(IsDateTime(DateOnly(now)));
  return 0;
}
