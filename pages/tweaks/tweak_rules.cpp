/*
 * Holds the page's registry rules without any window code. TweakTable returns one function-local
 * static array, so every caller shares the same six rows, with index 0 as row 1. On the reading
 * side, DecimalOrZero and IsTweakOn turn a value read back into On or Off, and StatesOf does this
 * for every row. On the writing side, TweakBlock and AddTweakRows turn the states into script
 * blocks. HoldsWritten and UnwrittenRows check a read-back against the exact data written, and
 * RowNumberList formats their result for the message.
 */
#include "pages/tweaks/tweak_rules.h"

#include <limits>

namespace tuvora::tweaks {

const std::array<Tweak, kTweakCount>& TweakTable() {
  static const std::array<Tweak, kTweakCount> table = {{
      {RegRoot::LocalMachine, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer", L"AlwaysUnloadDLL",
       TweakKind::Dword, L"Item1", L"Automatically unload unused libraries", L"Hint1",
       L"Allows Windows to unload unused libraries thus releasing the memory."},
      {RegRoot::LocalMachine, L"SYSTEM\\CurrentControlSet\\Control\\CrashControl", L"AutoReboot", TweakKind::Dword,
       L"Item2", L"Automatic reload on system failure", L"Hint2",
       L"ON mode leads to system reloading in case of major system failure."},
      {RegRoot::CurrentUser, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer",
       L"NoInstrumentation", TweakKind::Dword, L"Item3", L"Windows XP tracks its user", L"Hint3",
       L"Windows XP constantly tracks users actions, applications loaded, documents opened, etc. For security "
       L"reasons this option may be switched OFF."},
      {RegRoot::LocalMachine, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management",
       L"DisablePagingExecutive", TweakKind::Dword, L"Item4", L"Do not use swap file for system kernel storage",
       L"Hint4", L"Do not use swap file for system kernel storage"},
      {RegRoot::LocalMachine, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", L"AutoRestartShell",
       TweakKind::Dword, L"Item5", L"Automatic Explorer start-up if errors", L"Hint5",
       L"Automatic Explorer reload if errors"},
      {RegRoot::LocalMachine, L"SYSTEM\\CurrentControlSet\\Control", L"AutoRestartShell", TweakKind::WaitText,
       L"Item6", L"Automatic Service start-up if stuck", L"Hint6", L"Automatic Service shut-down if stuck"},
  }};
  return table;
}

// The digits are summed in 64 bits and the loop stops once the value passes 2147483648, so a long
// digit string cannot overflow. That bound lets "-2147483648" through, and the check after the
// sign is applied rejects "+2147483648".
std::int32_t DecimalOrZero(std::wstring_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == L'+' || text.front() == L'-')) {
    negative = text.front() == L'-';
    text.remove_prefix(1);
  }
  if (text.empty()) return 0;
  std::int64_t value = 0;
  for (wchar_t c : text) {
    // Any character other than an ASCII digit makes the whole text 0, including spaces and a
    // second sign.
    if (c < L'0' || c > L'9') return 0;
    value = value * 10 + (c - L'0');
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return 0;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::int32_t>(value);
}

// Row 6 reads On for any wait from 1 to kLongestWaitOnMs, not only for kWaitOnText, so "1000"
// reads On. A text that does not parse gives 0 and reads Off.
bool IsTweakOn(const Tweak& tweak, const TweakReading& reading) {
  using Kind = TweakReading::Kind;
  if (tweak.kind == TweakKind::Dword) return reading.kind == Kind::Dword && reading.dword == 1;
  if (reading.kind != Kind::Text) return false;
  const std::int32_t waitMs = DecimalOrZero(reading.text);
  return waitMs >= 1 && waitMs <= kLongestWaitOnMs;
}

TweakStates StatesOf(const TweakReadings& readings) {
  TweakStates states{};
  for (int row = 0; row < kTweakCount; ++row) states[row] = IsTweakOn(TweakTable()[row], readings[row]);
  return states;
}

RegBlock TweakBlock(const Tweak& tweak, bool on) {
  RegBlock block(tweak.root, tweak.keyPath);
  if (tweak.kind == TweakKind::Dword) {
    block.SetDword(tweak.valueName, on ? 1 : 0);
  } else {
    block.SetString(tweak.valueName, on ? kWaitOnText : kWaitOffText);
  }
  return block;
}

// All six rows are written whatever was changed, so one Apply sets every value. The result is
// whatever AddSeparated answers.
bool AddTweakRows(RegScript& script, const TweakStates& states) {
  std::vector<RegBlock> blocks;
  blocks.reserve(kTweakCount);
  for (int row = 0; row < kTweakCount; ++row) blocks.push_back(TweakBlock(TweakTable()[row], states[row]));
  return script.AddSeparated(blocks);
}

bool HoldsWritten(const Tweak& tweak, bool on, const TweakReading& reading) {
  using Kind = TweakReading::Kind;
  // Unlike IsTweakOn, row 6 must match the written text exactly. "1000" does not count as On
  // written, and a missing value does not count as Off written.
  if (tweak.kind == TweakKind::Dword) return reading.kind == Kind::Dword && reading.dword == (on ? 1u : 0u);
  return reading.kind == Kind::Text && reading.text == (on ? kWaitOnText : kWaitOffText);
}

// The numbers returned start at 1, ready for the message, and come in row order.
std::vector<int> UnwrittenRows(const TweakStates& written, const TweakReadings& readings) {
  std::vector<int> rows;
  for (int row = 0; row < kTweakCount; ++row) {
    if (!HoldsWritten(TweakTable()[row], written[row], readings[row])) rows.push_back(row + 1);
  }
  return rows;
}

std::wstring RowNumberList(const std::vector<int>& rows) {
  std::wstring text;
  for (int row : rows) {
    // A separator goes only between two numbers, so {2} gives "2".
    if (!text.empty()) text += L", ";
    text += std::to_wstring(row);
  }
  return text;
}

}  // namespace tuvora::tweaks
