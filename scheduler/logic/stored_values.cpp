/*
 * Decodes registry bytes into the readings DecideDue takes. StateOf first passes Missing or
 * Malformed through and marks a wrong registry type OtherType. Each reader then checks the byte
 * count and builds a little-endian number or UTF-16 text, and ReadingsOf applies the readers to
 * the six values. A wrong size on the right type becomes Malformed, which DecideDue treats as a
 * reason to stop.
 */
#include "scheduler/logic/stored_values.h"

#include <bit>

#include "common/path_text.h"

namespace tuvora::schedule {
namespace {

// The state of a value of the wanted type; OtherType for any other type.
ReadState StateOf(const StoredValue& value, uint32_t type) {
  if (value.found != ReadState::Present) return value.found;
  return value.type == type ? ReadState::Present : ReadState::OtherType;
}

uint64_t LittleEndian(const std::vector<uint8_t>& bytes) {
  uint64_t number = 0;
  // Walks from the last byte down, so bytes[0] ends up lowest: {0x01, 0x02} gives 0x0201, and an
  // empty vector gives 0.
  for (size_t i = bytes.size(); i-- > 0;) number = number << 8 | bytes[i];
  return number;
}

}  // namespace

Reading<uint32_t> DwordOf(const StoredValue& value) {
  const ReadState state = StateOf(value, kStoredDword);
  if (state != ReadState::Present) return {state, 0};
  if (value.bytes.size() != sizeof(uint32_t)) return {ReadState::Malformed, 0};
  return Found(static_cast<uint32_t>(LittleEndian(value.bytes)));
}

Reading<bool> FlagOf(const StoredValue& value) {
  const Reading<uint32_t> number = DwordOf(value);
  // The state passes through unchanged, so a missing or other-type flag also carries the value
  // false.
  return {number.state, number.value != 0};
}

Reading<std::wstring> TextOf(const StoredValue& value) {
  const ReadState state = StateOf(value, kStoredString);
  if (state != ReadState::Present) return {state, std::wstring()};
  std::wstring text;
  // The i + 1 bound drops an odd last byte; no bytes at all give an empty but Present text.
  for (size_t i = 0; i + 1 < value.bytes.size(); i += 2) {
    const auto unit = static_cast<wchar_t>(value.bytes[i] | value.bytes[i + 1] << 8);
    if (unit == L'\0') break;
    text += unit;
  }
  return Found(UpperAsciiLetters(text));
}

Reading<DateTime> DateTimeOf(const StoredValue& value) {
  const ReadState state = StateOf(value, kStoredBinary);
  if (state != ReadState::Present) return {state, 0};
  if (value.bytes.size() != sizeof(double)) return {ReadState::Malformed, 0};
  const auto stored = std::bit_cast<double>(LittleEndian(value.bytes));
  // Eight bytes that are no date-time (NaN, an infinity, a day no calendar
  // has) would make every day rule meaningless.
  if (!IsDateTime(stored)) return {ReadState::Malformed, 0};
  return Found(stored);
}

StoredSchedule ReadingsOf(const StoredValues& values) {
  StoredSchedule stored;
  stored.enable = FlagOf(values.enable);
  const Reading<uint32_t> mode = DwordOf(values.mode);
  // The DWORD is reinterpreted as signed, so 0xFFFFFFFF becomes -1 and falls outside DecideDue's
  // mode range.
  stored.mode = {mode.state, static_cast<int32_t>(mode.value)};
  stored.days = TextOf(values.days);
  stored.exec = FlagOf(values.exec);
  stored.date = DateTimeOf(values.date);
  stored.time = DateTimeOf(values.time);
  return stored;
}

}  // namespace tuvora::schedule
