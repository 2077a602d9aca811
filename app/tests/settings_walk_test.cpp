/*
 * Tests WalkStartupSettings against FakeSettings, an in-memory store that keeps one variant per
 * name and records each written name in writes. The cases cover a first start on an empty store, a
 * full store that must be left alone, and values of a wrong alternative or an unusable number that
 * are rewritten with defaults. They also cover how the Language number maps to a language file. A
 * last test checks that ReadMakerAddresses keeps each built-in host or mailbox unless the stored
 * text passes IsPlainHostName or IsPlainMailbox.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/core/settings_table.h"
#include "app/tests/fake_settings.h"
#include "common/language_files.h"

namespace tuvora::app {
namespace {

using testing::FakeSettings;
using testing::OtherType;

// Fixed inputs, so every expected schedule and s_Time value is exact; the time of day is a
// fraction of one day.
constexpr double kToday = 40315;     // 17 May 2010
constexpr double kTimeOfDay = 0.75;  // 18:00

// The order of writes is compared as well as the final values, so a change in the order in which
// the table is walked shows up here.
TEST(SettingsWalk, FirstStartWritesExactlyTheDefaultsInTheirOrder) {
  FakeSettings store;
  const StartupSettings s = WalkStartupSettings(store, kToday, kTimeOfDay);

  const std::vector<std::wstring> order = {L"DisplayName", L"Version", L"Language", L"ShowPrimeWindow", L"s_Enable",
                                           L"s_Exec",      L"s_Time",  L"s_Day",    L"s_Mode"};
  EXPECT_EQ(store.writes, order);
  EXPECT_EQ(store.values.size(), order.size()) << "no Update and no s_Date";
  EXPECT_EQ(std::get<std::wstring>(store.values[L"DisplayName"]), L"Tuvora");
  EXPECT_EQ(std::get<std::wstring>(store.values[L"Version"]), L"3.7");
  EXPECT_EQ(std::get<std::uint32_t>(store.values[L"Language"]), 1u);
  EXPECT_EQ(std::get<std::uint32_t>(store.values[L"ShowPrimeWindow"]), 1u);
  EXPECT_EQ(std::get<std::uint32_t>(store.values[L"s_Enable"]), 0u);
  EXPECT_EQ(std::get<std::uint32_t>(store.values[L"s_Exec"]), 0u);
  EXPECT_EQ(std::get<double>(store.values[L"s_Time"]), kTimeOfDay) << "the time of day, no date part";
  EXPECT_EQ(std::get<std::wstring>(store.values[L"s_Day"]), L"0000000");
  EXPECT_EQ(std::get<std::uint32_t>(store.values[L"s_Mode"]), 0u);

  EXPECT_EQ(s.languageId, 1);
  EXPECT_FALSE(s.updatePending);
  // With no s_Date stored, the schedule date is the day passed in, not a value taken from the
  // store.
  EXPECT_EQ(s.schedule.date, kToday);
  EXPECT_EQ(s.schedule.time, kTimeOfDay);
}

TEST(SettingsWalk, PresentValuesAreReadIntoTheCopiesAndNothingIsWritten) {
  FakeSettings store;
  // Every value is present with the right alternative, including an Update of 7, so the walk may
  // rewrite none of them.
  store.values = {{L"DisplayName", std::wstring(L"Other")},
                  {L"Version", std::wstring(L"9")},
                  {L"Language", std::uint32_t{5}},
                  {L"Update", std::uint32_t{7}},  // any value but 0 is true
                  {L"ShowPrimeWindow", std::uint32_t{0}},
                  {L"s_Enable", std::uint32_t{1}},
                  {L"s_Exec", std::uint32_t{1}},
                  {L"s_Time", 0.25},
                  {L"s_Day", std::wstring(L"0100010")},
                  {L"s_Mode", std::uint32_t{3}},
                  {L"s_Date", 12.0}};
  const StartupSettings s = WalkStartupSettings(store, kToday, kTimeOfDay);
  // A walk over a complete store only reads.
  EXPECT_TRUE(store.writes.empty());
  EXPECT_EQ(s.languageId, 5);
  EXPECT_TRUE(s.updatePending);
  EXPECT_TRUE(s.schedule.enabled);
  EXPECT_TRUE(s.schedule.done);
  EXPECT_EQ(s.schedule.mode, 3);
  EXPECT_EQ(s.schedule.time, 0.25);
  EXPECT_EQ(s.schedule.days, L"0100010");
  EXPECT_EQ(s.schedule.date, kToday) << "s_Date is never read";
}

TEST(SettingsWalk, LanguageKeepsItsNumberAndChoosesItsFile) {
  struct Case {
    std::uint32_t stored;
    std::int32_t id;
    const wchar_t* file;
  };
  // Numbers 1 to 6 choose their own files; 0, 7, 9 and 0xFFFFFFFF fall back to the English file
  // while languageId keeps the number, and 0xFFFFFFFF becomes -1 through the uint32 to int32
  // conversion.
  const Case cases[] = {{1, 1, L"English.ini"}, {2, 2, L"German.ini"},     {3, 3, L"French.ini"},
                        {4, 4, L"Spanish.ini"}, {5, 5, L"Italian.ini"},    {6, 6, L"Portuguese.ini"},
                        {0, 0, L"English.ini"}, {7, 7, L"English.ini"},    {9, 9, L"English.ini"},
                        {0xFFFFFFFF, -1, L"English.ini"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    FakeSettings store;
    store.values[L"Language"] = c.stored;
    const StartupSettings s = WalkStartupSettings(store, kToday, kTimeOfDay);
    EXPECT_EQ(s.languageId, c.id);
    EXPECT_EQ(LanguageFileName(s.languageId), c.file);
    EXPECT_EQ(std::get<std::uint32_t>(store.values[L"Language"]), c.stored) << "a present Language is never rewritten";
  }
}

TEST(SettingsWalk, UnreadableValuesAreRewrittenWithTheirDefaults) {
  FakeSettings store;
  // Each value is unreadable: a number where a string belongs, a string where a number belongs, a
  // double for s_Mode, NaN for s_Time, and an s_Day of two characters where seven are expected.
  store.values = {{L"DisplayName", std::uint32_t{4}},
                  {L"Language", std::wstring(L"3")},
                  {L"Update", OtherType{}},
                  {L"ShowPrimeWindow", OtherType{}},
                  {L"s_Time", std::numeric_limits<double>::quiet_NaN()},
                  {L"s_Day", std::wstring(L"01")},
                  {L"s_Mode", 2.0}};
  const StartupSettings s = WalkStartupSettings(store, kToday, kTimeOfDay);
  EXPECT_EQ(std::get<std::wstring>(store.values[L"DisplayName"]), L"Tuvora");
  EXPECT_EQ(std::get<std::uint32_t>(store.values[L"Language"]), 1u);
  EXPECT_EQ(std::get<std::uint32_t>(store.values[L"ShowPrimeWindow"]), 1u);
  EXPECT_EQ(std::get<double>(store.values[L"s_Time"]), kTimeOfDay);
  EXPECT_EQ(std::get<std::wstring>(store.values[L"s_Day"]), L"0000000");
  EXPECT_EQ(std::get<std::uint32_t>(store.values[L"s_Mode"]), 0u);
  EXPECT_TRUE(std::holds_alternative<OtherType>(store.values[L"Update"])) << "Update is never written at start";
  // An unreadable Update counts as no pending update, even though it is left as it is.
  EXPECT_FALSE(s.updatePending);
  EXPECT_EQ(s.languageId, 1);
  EXPECT_EQ(s.schedule.days, L"0000000");
}

TEST(SettingsWalk, AStoredTimeThatIsNoDateTimeIsRewritten) {
  // None of these doubles is taken as a date-time, so the walk uses the time of day passed in and
  // writes it back.
  for (const double stored : {6.5e286, -6.5e286, std::numeric_limits<double>::infinity(), 2958466.0}) {
    SCOPED_TRACE(stored);
    FakeSettings store;
    store.values = {{L"s_Time", stored}};
    const StartupSettings s = WalkStartupSettings(store, kToday, kTimeOfDay);
    // The copy in the result and the stored value must both be the fallback.
    EXPECT_EQ(s.schedule.time, kTimeOfDay);
    EXPECT_EQ(std::get<double>(store.values[L"s_Time"]), kTimeOfDay);
  }
}

// After a full first start only the deleted value is missing, so the second walk must write that
// one name and nothing else.
TEST(SettingsWalk, DeletedShowPrimeWindowIsWrittenTrueAgain) {
  FakeSettings store;
  WalkStartupSettings(store, kToday, kTimeOfDay);
  store.values.erase(L"ShowPrimeWindow");
  // writes is cleared so the check sees only the second walk.
  store.writes.clear();
  WalkStartupSettings(store, kToday, kTimeOfDay);
  EXPECT_EQ(store.writes, std::vector<std::wstring>{L"ShowPrimeWindow"});
  EXPECT_EQ(std::get<std::uint32_t>(store.values[L"ShowPrimeWindow"]), 1u);
}

TEST(MakerAddresses, SettingsOverrideTheBuiltInHostsOnlyWhenWellFormed) {
  FakeSettings store;
  // An empty store gives the built-in addresses, and the URL helpers build each URL around its
  // host or mailbox.
  MakerAddresses a = ReadMakerAddresses(store);
  EXPECT_EQ(HomePageUrl(a), L"https://www.brivanelabs.com/tuvora/index.html");
  EXPECT_EQ(AdvertUrl(a), L"https://www.brivanelabs.com/brivane_prime/");
  EXPECT_EQ(SupportMailUrl(a), L"mailto:support@brivanelabs.com");
  EXPECT_EQ(a.searchHost, L"www.google.com");
  EXPECT_TRUE(store.writes.empty()) << "the addresses are never written";

  store.values = {{L"HomePageHost", std::wstring(L"mirror.brivanelabs.com")},
                  {L"SupportMailbox", std::wstring(L"help.desk+tuvora@brivanelabs.com")},
                  {L"SearchHost", std::wstring(L"search.example.org")}};
  a = ReadMakerAddresses(store);
  EXPECT_EQ(HomePageUrl(a), L"https://mirror.brivanelabs.com/tuvora/index.html");
  EXPECT_EQ(SupportMailUrl(a), L"mailto:help.desk+tuvora@brivanelabs.com");
  EXPECT_EQ(a.searchHost, L"search.example.org");

  // Anything that would change the meaning of the URL keeps the built-in host.
  for (const wchar_t* bad : {L"", L"evil.com/x?", L"a..b", L"host name", L"h:80", L".lead", L"trail.",
                             L"\"quoted\"", L"%41"}) {
    SCOPED_TRACE(std::wstring(bad));
    // Each bad text is also used as the domain part of the mailbox, so a bad domain must reject
    // the mailbox too.
    store.values = {{L"HomePageHost", std::wstring(bad)}, {L"SearchHost", std::wstring(bad)},
                    {L"SupportMailbox", std::wstring(L"x@") + bad}};
    a = ReadMakerAddresses(store);
    EXPECT_EQ(a.homePageHost, kHomePageHostDefault);
    EXPECT_EQ(a.searchHost, kSearchHostDefault);
    EXPECT_EQ(a.supportMailbox, kSupportMailboxDefault);
  }
  // A host of 254 letters has no other fault, so it is refused for its length alone.
  EXPECT_FALSE(IsPlainHostName(std::wstring(254, L'a')));
  // An empty local part is refused, and so is an ampersand in it.
  EXPECT_FALSE(IsPlainMailbox(L"@brivanelabs.com"));
  EXPECT_FALSE(IsPlainMailbox(L"a&b@brivanelabs.com"));
}

}  // namespace
}  // namespace tuvora::app
