// The due decision and the time rules over any stored values and any clock:
// the first byte picks each value's state, then come the mode, the flags, the
// three date-times (any double, NaN and infinities included) and the day text.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "scheduler/logic/due_decision.h"

using namespace tuvora::schedule;

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  template <typename T>
  T Take() {
    T value{};
    const size_t n = size_ - at_ < sizeof(T) ? size_ - at_ : sizeof(T);
    std::memcpy(&value, data_ + at_, n);
    at_ += n;
    return value;
  }
  std::wstring Rest() {
    std::wstring text;
    for (; at_ < size_; ++at_) text += static_cast<wchar_t>(data_[at_]);
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

template <typename T>
Reading<T> Read(uint16_t states, int slot, T value) {
  return {static_cast<ReadState>((states >> (2 * slot)) & 3), value};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input(data, size);
  const uint16_t states = input.Take<uint16_t>();
  const int32_t mode = input.Take<int32_t>();
  const uint8_t flags = input.Take<uint8_t>();
  const double date = input.Take<double>();
  const double time = input.Take<double>();
  const double now = input.Take<double>();
  StoredSchedule stored;
  stored.enable = Read<bool>(states, 0, flags & 1);
  stored.exec = Read<bool>(states, 1, flags & 2);
  stored.mode = Read<int32_t>(states, 2, mode);
  stored.date = Read<double>(states, 3, date);
  stored.time = Read<double>(states, 4, time);
  stored.days = Read<std::wstring>(states, 5, input.Rest());
  const DueDecision decision = DecideDue(stored, now);
  if (decision.due) {
    // Due only when switched on, with a known mode and seven day characters.
    if (!stored.enable.present() || !stored.enable.value || decision.mode < 0 || decision.mode > 4 ||
        !stored.days.present() || stored.days.value.size() != kDayCount) {
      std::abort();
    }
  }
  const int64_t ms = TimeOfDayMs(now);
  const int weekday = Weekday(now);
  if (ms < 0 || ms >= 86'400'000 || weekday < 1 || weekday > 7) std::abort();
  (void)TimeReached(decision.mode, decision.time, now);
  (void)MomentPassed(mode, date, time, stored.days.value, now);
  return 0;
}
