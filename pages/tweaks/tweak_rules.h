// The Windows tweaks page's rules, platform-free: the six rows (where each
// value lives, its texts), how a value read back turns into On or Off, the
// fix script lines Apply writes for the rows' states, and which rows the
// registry does not hold as they were written.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/reg_script.h"

namespace tuvora::tweaks {

inline constexpr int kTweakCount = 6;

// Rows 1 to 5 hold a REG_DWORD 1 (On) or 0 (Off); row 6 a string of milliseconds.
enum class TweakKind { Dword, WaitText };

struct Tweak {
  RegRoot root;
  const wchar_t* keyPath;
  const wchar_t* valueName;
  TweakKind kind;
  // Section Page4 of the language files.
  const wchar_t* captionKey;
  const wchar_t* captionEnglish;
  const wchar_t* hintKey;
  const wchar_t* hintEnglish;
};

// Rows 1 to 6 in the page's order (index 0 is row 1).
const std::array<Tweak, kTweakCount>& TweakTable();

// Row 6's data: a short wait On, the system's usual one Off.
inline constexpr std::wstring_view kWaitOnText = L"3000";
inline constexpr std::wstring_view kWaitOffText = L"20000";
// Row 6 reads On for a wait from 1 up to this many milliseconds.
inline constexpr std::int32_t kLongestWaitOnMs = 3000;

// The wanted or shown state of every row: true On.
using TweakStates = std::array<bool, kTweakCount>;

// What the registry holds under a row's value name.
struct TweakReading {
  enum class Kind { Missing, Dword, Text, Other };
  Kind kind = Kind::Missing;
  std::uint32_t dword = 0;  // Dword: the 32 bits
  std::wstring text;        // Text (REG_SZ or REG_EXPAND_SZ): the data, unexpanded
};
using TweakReadings = std::array<TweakReading, kTweakCount>;

// A decimal number with an optional sign, as the whole text; 0 for
// anything else (empty, other characters, out of the 32-bit range).
std::int32_t DecimalOrZero(std::wstring_view text);

// The row's state as read back: rows 1 to 5 On for a REG_DWORD of 1; row 6
// On for a string whose number is a wait from 1 to kLongestWaitOnMs, so
// "3000" is On and "20000", a missing value and one that is no number Off.
bool IsTweakOn(const Tweak& tweak, const TweakReading& reading);
TweakStates StatesOf(const TweakReadings& readings);

// The key line and the value line Apply writes for the row in that state.
RegBlock TweakBlock(const Tweak& tweak, bool on);
// Every row, whatever was changed: "REGEDIT4", an empty line, then each
// row's two lines with an empty line between two rows and none after the
// last. False (and nothing added) when the script refuses a line.
bool AddTweakRows(RegScript& script, const TweakStates& states);

// Whether the registry holds exactly what Apply wrote for that state.
bool HoldsWritten(const Tweak& tweak, bool on, const TweakReading& reading);
// The numbers (1 to 6) of the rows whose value is not as written.
std::vector<int> UnwrittenRows(const TweakStates& written, const TweakReadings& readings);
// "1, 2, 4".
std::wstring RowNumberList(const std::vector<int>& rows);

}  // namespace tuvora::tweaks
