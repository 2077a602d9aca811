// The tweaks page's rules: states read back, the script Apply writes, and the
// rows a read-back shows as not written.
#include "pages/tweaks/tweak_rules.h"

#include <gtest/gtest.h>

namespace tuvora::tweaks {
namespace {

using Kind = TweakReading::Kind;
using Lines = std::vector<std::wstring>;

// A Dword reading with the given 32 bits and no text.
TweakReading Dword(std::uint32_t value) { return {Kind::Dword, value, {}}; }
TweakReading Text(std::wstring text) { return {Kind::Text, 0, std::move(text)}; }
// A default reading has Kind Missing.
TweakReading Missing() { return {}; }
TweakReading Other() { return {Kind::Other, 0, {}}; }

// Row numbers start at 1, the table index at 0.
const Tweak& Row(int number) { return TweakTable()[static_cast<size_t>(number - 1)]; }

// Rows 5 and 6 share the value name AutoRestartShell under different keys and kinds. Only the key
// and the kind tell them apart.
TEST(TweakRules, TheSixRowsNameTheirValuesAndTexts) {
  const struct {
    RegRoot root;
    const wchar_t* key;
    const wchar_t* value;
    TweakKind kind;
  } expected[] = {
      {RegRoot::LocalMachine, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer", L"AlwaysUnloadDLL",
       TweakKind::Dword},
      {RegRoot::LocalMachine, L"SYSTEM\\CurrentControlSet\\Control\\CrashControl", L"AutoReboot", TweakKind::Dword},
      {RegRoot::CurrentUser, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", L"NoInstrumentation",
       TweakKind::Dword},
      {RegRoot::LocalMachine, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management",
       L"DisablePagingExecutive", TweakKind::Dword},
      {RegRoot::LocalMachine, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", L"AutoRestartShell",
       TweakKind::Dword},
      {RegRoot::LocalMachine, L"SYSTEM\\CurrentControlSet\\Control", L"AutoRestartShell", TweakKind::WaitText},
  };
  for (int row = 1; row <= kTweakCount; ++row) {
    SCOPED_TRACE(row);
    const auto& want = expected[row - 1];
    EXPECT_EQ(Row(row).root, want.root);
    EXPECT_EQ(std::wstring(Row(row).keyPath), want.key);
    EXPECT_EQ(std::wstring(Row(row).valueName), want.value);
    EXPECT_EQ(Row(row).kind, want.kind);
    // Every caption and hint key follows the row number: row 4 uses Item4 and Hint4.
    EXPECT_EQ(std::wstring(Row(row).captionKey), L"Item" + std::to_wstring(row));
    EXPECT_EQ(std::wstring(Row(row).hintKey), L"Hint" + std::to_wstring(row));
  }
  EXPECT_EQ(std::wstring(Row(1).captionEnglish), L"Automatically unload unused libraries");
  EXPECT_EQ(std::wstring(Row(6).hintEnglish), L"Automatic Service shut-down if stuck");
}

// Leading zeros and a plus sign are accepted. A lone sign, surrounding spaces, an exponent, a hex
// prefix and any character outside '0' to '9' all give 0.
TEST(TweakRules, DecimalOrZeroTakesOnlyAWholeDecimalNumber) {
  const struct {
    const wchar_t* text;
    std::int32_t number;
  } cases[] = {{L"3000", 3000},         {L"20000", 20000},         {L"03000", 3000},   {L"+7", 7},
               {L"-5", -5},             {L"0", 0},                 {L"", 0},           {L"-", 0},
               {L"3000 ", 0},           {L" 3000", 0},             {L"3e3", 0},        {L"0x10", 0},
               {L"2147483647", 2147483647}, {L"2147483648", 0},    {L"-2147483648", -2147483647 - 1},
               {L"-2147483649", 0},     {L"99999999999999999999", 0}, {L"\uff13", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecimalOrZero(c.text), c.number);
  }
}

// Dword rows are On only for exactly 1, so 2 and 0xFFFFFFFF read Off. Row 6 is On for text from 1
// to 3000, and a dword there reads Off whatever its number.
TEST(TweakRules, ReadBackTellsOnFromOffAndShowsMissingOrForeignValuesOff) {
  const struct {
    const char* name;
    int row;
    TweakReading reading;
    bool on;
  } cases[] = {
      {"dword 1", 1, Dword(1), true},
      {"dword 0", 1, Dword(0), false},
      {"dword 2", 2, Dword(2), false},
      {"dword -1", 5, Dword(0xFFFFFFFFu), false},
      {"missing dword", 3, Missing(), false},
      {"text 1 for a dword row", 4, Text(L"1"), false},
      {"another type", 4, Other(), false},
      {"3000", 6, Text(L"3000"), true},
      {"20000", 6, Text(L"20000"), false},
      {"missing wait", 6, Missing(), false},
      {"wait of 1 ms", 6, Text(L"1"), true},
      {"wait of 3001 ms", 6, Text(L"3001"), false},
      {"zero wait", 6, Text(L"0"), false},
      {"negative wait", 6, Text(L"-3000"), false},
      {"not a number", 6, Text(L"fast"), false},
      {"empty text", 6, Text(L""), false},
      {"dword 3000 for the text row", 6, Dword(3000), false},
      {"dword 1 for the text row", 6, Dword(1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsTweakOn(Row(c.row), c.reading), c.on);
  }
  // Value-initialised readings are all Missing, so every row reads Off.
  const TweakReadings fresh{};
  EXPECT_EQ(StatesOf(fresh), (TweakStates{false, false, false, false, false, false}));
  const TweakReadings mixed{Dword(1), Dword(0), Missing(), Dword(1), Other(), Text(L"3000")};
  // Row 5 is Other and row 3 Missing, so both read Off. Row 6's "3000" is at the top of the range
  // and reads On.
  EXPECT_EQ(StatesOf(mixed), (TweakStates{true, false, false, true, false, true}));
}

// The states alternate, so row 6 is Off and writes "20000", while rows 1, 3 and 5 write dword 1.
TEST(TweakRules, TheScriptHoldsEveryRowsTwoLinesWithEmptyLinesOnlyBetweenRows) {
  RegScript script(kRegedit4Header);
  ASSERT_TRUE(AddTweakRows(script, {true, false, true, false, true, false}));
  EXPECT_EQ(script.lines(),
            (Lines{L"REGEDIT4",
                   L"",
                   L"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer]",
                   L"\"AlwaysUnloadDLL\"=dword:00000001",
                   L"",
                   L"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\CrashControl]",
                   L"\"AutoReboot\"=dword:00000000",
                   L"",
                   L"[HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer]",
                   L"\"NoInstrumentation\"=dword:00000001",
                   L"",
                   L"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management]",
                   L"\"DisablePagingExecutive\"=dword:00000000",
                   L"",
                   L"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon]",
                   L"\"AutoRestartShell\"=dword:00000001",
                   L"",
                   L"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control]",
                   L"\"AutoRestartShell\"=\"20000\""}));

  script.Clear();
  ASSERT_TRUE(AddTweakRows(script, {true, true, true, true, true, true}));
  const Lines& on = script.lines();
  // 2 + 12 + 5 makes 19.
  ASSERT_EQ(on.size(), 19u);  // header and its empty line, six key and six value lines, five empty lines
  for (int row = 0; row < kTweakCount; ++row) {
    // After the two header lines, each row takes three lines (key, value, empty), so row index r's
    // value is at 2 + 3r + 1. For row index 5 that is 18, the last line.
    const std::wstring& value = on[static_cast<size_t>(2 + row * 3 + 1)];
    EXPECT_EQ(value, row < 5 ? std::wstring(L"\"") + TweakTable()[row].valueName + L"\"=dword:00000001"
                             : std::wstring(L"\"AutoRestartShell\"=\"3000\""));
  }
}

// HoldsWritten asks for the exact written data, which is stricter than IsTweakOn. "1000" reads On
// but is not the "3000" that was written, and a missing value reads Off but is not a written 0.
TEST(TweakRules, OnlyTheExactWrittenValueCountsAsWritten) {
  const struct {
    const char* name;
    int row;
    bool on;
    TweakReading reading;
    bool written;
  } cases[] = {
      {"dword 1 for On", 1, true, Dword(1), true},
      {"dword 0 for Off", 2, false, Dword(0), true},
      {"a missing value is no Off written", 2, false, Missing(), false},
      {"another type is no Off written", 3, false, Other(), false},
      {"dword 0 for On", 4, true, Dword(0), false},
      {"3000 for On", 6, true, Text(L"3000"), true},
      {"20000 for Off", 6, false, Text(L"20000"), true},
      {"another On wait is not what was written", 6, true, Text(L"1000"), false},
      {"a missing wait is no Off written", 6, false, Missing(), false},
      {"3000 as a dword", 6, true, Dword(3000), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HoldsWritten(Row(c.row), c.on, c.reading), c.written);
  }
  const TweakStates wanted{true, true, false, true, false, true};
  const TweakReadings allWritten{Dword(1), Dword(1), Dword(0), Dword(1), Dword(0), Text(L"3000")};
  EXPECT_TRUE(UnwrittenRows(wanted, allWritten).empty());
  // Row 1 is missing but wanted On. Row 3 is 1 but wanted Off. Row 5 is missing. Row 6 holds
  // "20000" but was wanted On. That gives {1, 3, 5, 6}.
  const TweakReadings someNot{Missing(), Dword(1), Dword(1), Dword(1), Missing(), Text(L"20000")};
  EXPECT_EQ(UnwrittenRows(wanted, someNot), (std::vector<int>{1, 3, 5, 6}));
  EXPECT_EQ(RowNumberList({1, 3, 5, 6}), L"1, 3, 5, 6");
  EXPECT_EQ(RowNumberList({2}), L"2");
  // With no rows, no separator is written and the result is empty.
  EXPECT_EQ(RowNumberList({}), L"");
}

}  // namespace
}  // namespace tuvora::tweaks
