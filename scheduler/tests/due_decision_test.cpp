// The due decision as one table over an injected clock, and the time rules
// the dialog and the scheduler share.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scheduler/logic/due_decision.h"

namespace tuvora::schedule {
namespace {

// Saturday 1 January 2000, noon; the days around it.
constexpr DateTime kSaturday = 36526.0;
// The integer part is the day number DayOf returns and the fraction is the time of day, so 0.5 is
// noon.
constexpr DateTime kNow = kSaturday + 0.5;
constexpr DateTime kYesterday = kSaturday - 1.0;
constexpr DateTime kTomorrow = kSaturday + 1.0;
// Same value as kTomorrow, named for the weekday rows, where Sunday reads the first character of
// s_Day.
constexpr DateTime kSunday = kTomorrow;

// A baseline that passes every gate in modes 0 to 4: every day chosen, s_Exec false, s_Date on
// kNow's day and s_Time a quarter of a day in, at 06:00. Each row changes one thing from it, so
// the expected outcome traces back to that one change.
StoredSchedule Enabled(int32_t mode, std::wstring days = L"1111111") {
  StoredSchedule stored;
  stored.enable = Found(true);
  stored.mode = Found(mode);
  stored.days = Found(std::move(days));
  stored.exec = Found(false);
  stored.date = Found(kSaturday);
  stored.time = Found(kSaturday + 0.25);
  return stored;
}

template <typename T>
Reading<T> WithState(ReadState state) {
  // A reading in a non-Present state with a default value, for the OtherType and Malformed cases
  // that Found cannot build.
  return {state, T{}};
}

struct Row {
  const char* name;
  StoredSchedule stored;
  DateTime now;
  bool due;
};

// Takes the baseline by value and edits it through a captureless lambda converted to a function
// pointer, so each row holds its own copy.
StoredSchedule With(StoredSchedule stored, void (*change)(StoredSchedule&)) {
  change(stored);
  return stored;
}

TEST(DueDecision, FollowsTheRulesOfEveryMode) {
  // Every row runs at kNow except the Sunday pair, and only the due flag is compared; the
  // decision's mode and time are checked in the next test.
  const Row rows[] = {
      {"mode 0 runs", Enabled(0), kNow, true},
      {"mode 1 on its day runs", Enabled(1), kNow, true},
      {"mode 2 runs", Enabled(2), kNow, true},
      {"mode 3 on a chosen day runs", Enabled(3), kNow, true},
      {"mode 4 runs with no day or done rule",
       With(Enabled(4, L"0000000"), [](StoredSchedule& s) { s.exec = Found(true); s.date = Found(kYesterday); }), kNow,
       true},
      {"mode 5 ends", Enabled(5), kNow, false},
      {"mode -1 ends", Enabled(-1), kNow, false},
      {"disabled ends", With(Enabled(0), [](StoredSchedule& s) { s.enable = Found(false); }), kNow, false},
      {"s_Enable missing ends", With(Enabled(0), [](StoredSchedule& s) { s.enable = {}; }), kNow, false},
      {"s_Enable of another type ends",
       With(Enabled(0), [](StoredSchedule& s) { s.enable = WithState<bool>(ReadState::OtherType); }), kNow, false},
      {"s_Day of 6 characters ends in mode 0", Enabled(0, L"111111"), kNow, false},
      {"s_Day of 8 characters ends in mode 0", Enabled(0, L"11111111"), kNow, false},
      {"s_Day of 6 characters ends in mode 2", Enabled(2, L"111111"), kNow, false},
      {"s_Day of 8 characters ends in mode 3", Enabled(3, L"11111111"), kNow, false},
      {"s_Day missing ends", With(Enabled(0), [](StoredSchedule& s) { s.days = {}; }), kNow, false},
      {"s_Day of another type ends",
       With(Enabled(0), [](StoredSchedule& s) { s.days = WithState<std::wstring>(ReadState::OtherType); }), kNow,
       false},
      {"s_Mode missing counts as 0", With(Enabled(0), [](StoredSchedule& s) { s.mode = {}; }), kNow, true},
      {"s_Mode of another type counts as 0",
       With(Enabled(1), [](StoredSchedule& s) {
         // s_Exec set proves the mode counts as 0: in mode 1 a done flag would end the run, while
         // mode 0 has no done rule.
         s.mode = WithState<int32_t>(ReadState::OtherType);
         s.exec = Found(true);
       }),
       kNow, true},
      // Mode 1.
      {"mode 1 done today ends", With(Enabled(1), [](StoredSchedule& s) { s.exec = Found(true); }), kNow, false},
      {"mode 1 for tomorrow ends", With(Enabled(1), [](StoredSchedule& s) { s.date = Found(kTomorrow); }), kNow, false},
      {"mode 1 for yesterday ends", With(Enabled(1), [](StoredSchedule& s) { s.date = Found(kYesterday); }), kNow,
       false},
      {"mode 1 with s_Date missing runs (today)", With(Enabled(1), [](StoredSchedule& s) { s.date = {}; }), kNow, true},
      {"mode 1 with s_Date of another type runs (today)",
       With(Enabled(1), [](StoredSchedule& s) { s.date = WithState<DateTime>(ReadState::OtherType); }), kNow, true},
      {"mode 1 with s_Date not 8 bytes ends",
       With(Enabled(1), [](StoredSchedule& s) { s.date = WithState<DateTime>(ReadState::Malformed); }), kNow, false},
      {"mode 1 with s_Exec missing runs", With(Enabled(1), [](StoredSchedule& s) { s.exec = {}; }), kNow, true},
      {"s_Exec of another type ends",
       With(Enabled(2), [](StoredSchedule& s) { s.exec = WithState<bool>(ReadState::OtherType); }), kNow, false},
      // Mode 2.
      {"mode 2 today not done runs", Enabled(2), kNow, true},
      {"mode 2 yesterday done runs",
       With(Enabled(2), [](StoredSchedule& s) { s.date = Found(kYesterday); s.exec = Found(true); }), kNow, true},
      {"mode 2 today done ends", With(Enabled(2), [](StoredSchedule& s) { s.exec = Found(true); }), kNow, false},
      {"mode 2 with s_Date missing and done ends (today)",
       With(Enabled(2), [](StoredSchedule& s) { s.date = {}; s.exec = Found(true); }), kNow, false},
      // Mode 3: Sunday is the first character, Saturday the seventh.
      {"mode 3 on Saturday reads the seventh day", Enabled(3, L"0000001"), kNow, true},
      {"mode 3 on Saturday not chosen ends", Enabled(3, L"1111110"), kNow, false},
      {"mode 3 on Sunday reads the first day", Enabled(3, L"1000000"), kSunday + 0.5, true},
      {"mode 3 on Sunday not chosen ends", Enabled(3, L"0111111"), kSunday + 0.5, false},
      {"mode 3 done today runs again", With(Enabled(3), [](StoredSchedule& s) { s.exec = Found(true); }), kNow, true},
      {"mode 3 with s_Time not 8 bytes ends",
       With(Enabled(3), [](StoredSchedule& s) { s.time = WithState<DateTime>(ReadState::Malformed); }), kNow, false},
  };
  // SCOPED_TRACE names the failing row, since every row shares the one EXPECT_EQ below.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DecideDue(row.stored, row.now).due, row.due);
  }
}

TEST(DueDecision, AMissingTimeIsNowSoTheRunStartsAtOnce) {
  StoredSchedule stored = Enabled(1);
  // A missing s_Time makes decision.time equal to now, so TimeReached already holds in mode 1 and
  // the run starts without a wait.
  stored.time = {};
  const DueDecision decision = DecideDue(stored, kNow);
  ASSERT_TRUE(decision.due);
  EXPECT_EQ(decision.mode, 1);
  EXPECT_TRUE(TimeReached(decision.mode, decision.time, kNow));
  // A present s_Time passes through as stored: 18:00 on the Saturday, six hours after kNow.
  stored.time = Found(kSaturday + 0.75);
  EXPECT_DOUBLE_EQ(DecideDue(stored, kNow).time, kSaturday + 0.75);
}

TEST(TimeRules, TheWaitEndsWhenTheTimeIsNoLongerAMillisecondAhead) {
  constexpr double kMs = 1.0 / 86'400'000.0;
  // Only the time of day counts here. Yesterday's noon plus 1 ms is still ahead of today's noon
  // and waits, while tomorrow's noon plus 0.4 ms is treated as equal and so reached.
  EXPECT_FALSE(TimeReached(2, kYesterday + 0.5 + kMs, kNow));       // 1 ms ahead (any day): waits
  EXPECT_TRUE(TimeReached(2, kTomorrow + 0.5 + 0.4 * kMs, kNow));   // under 1 ms: equal
  EXPECT_TRUE(TimeReached(2, kSaturday + 0.25, kNow));              // passed
  EXPECT_TRUE(TimeReached(0, kSaturday + 0.75, kNow));              // mode 0 never waits
  // Mode 4 waits like mode 2 when its time is six hours ahead.
  EXPECT_FALSE(TimeReached(4, kSaturday + 0.75, kNow));
}

TEST(TimeRules, WeekdaysDaysAndMilliseconds) {
  // Weekday numbers Sunday 1 to Saturday 7, the order of s_Day's characters; 2.9 days after the
  // Saturday is late Monday, hence 2.
  EXPECT_EQ(Weekday(kSaturday), 7);
  EXPECT_EQ(Weekday(kSunday), 1);
  EXPECT_EQ(Weekday(kSaturday + 2.9), 2);
  EXPECT_EQ(Weekday(0.0), 7);    // 30 December 1899
  EXPECT_EQ(Weekday(-1.0), 6);   // a Friday before it
  EXPECT_EQ(DayOf(kNow), 36526);
  EXPECT_EQ(TimeOfDayMs(kNow), 43'200'000);
  // A negative value uses the absolute value of its fraction: -1.25 has 0.25 of a day, six hours,
  // so 21 600 000 ms; NaN gives 0.
  EXPECT_EQ(TimeOfDayMs(-1.25), 21'600'000);  // a date before 1899: the fraction's absolute value
  EXPECT_EQ(TimeOfDayMs(std::numeric_limits<double>::quiet_NaN()), 0);
  // DaysText writes one 1 or 0 per day, Sunday first, so Sunday and Saturday ticked give 1000001.
  EXPECT_EQ(DaysText({true, false, false, false, false, false, true}), L"1000001");
  EXPECT_FALSE(IsDayChosen(L"111111", 1));
}

TEST(TimeRules, OnlyTheDateRangeHoldsDateTimesAndDaysPastItsEndsAreTheEndsDays) {
  // IsDateTime accepts only day -657434 through the end of day 2958465. DayOf clamps values past
  // either end to that end's day and gives 0 for infinity and NaN, so 2958466.0 is no date-time
  // yet still falls on day 2958465.
  const struct {
    DateTime value;
    bool dateTime;
    int64_t day;
  } cases[] = {
      {kNow, true, 36526},
      {-657434.0, true, -657434},         // 1 January 100
      {2958465.999, true, 2958465},       // the last day, 31 December 9999
      {2958466.0, false, 2958465},        // its midnight is past the range
      {-657434.5, false, -657434},
      {6.5e286, false, 2958465},          // 8 stored bytes that are no date
      {-6.5e286, false, -657434},
      {std::numeric_limits<double>::infinity(), false, 0},
      {std::numeric_limits<double>::quiet_NaN(), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(IsDateTime(c.value), c.dateTime);
    EXPECT_EQ(DayOf(c.value), c.day);
  }
  EXPECT_EQ(Weekday(6.5e286), Weekday(2958465.0));
  // A once date that is no date-time is reported as not passed, even with the time equal to now.
  EXPECT_FALSE(MomentPassed(kModeOnce, 6.5e286, kNow, L"0000000", kNow));
}

TEST(TimeRules, TheDialogAsksWhenTheChosenMomentHasPassed) {
  constexpr double kMinute = 1.0 / 1440.0;
  // MomentPassed in once mode joins the date's day with the time's time of day and needs the
  // result strictly before now. Daily ignores the date and compares only the time of day, weekly
  // also needs today's day ticked, and the startup row is not passed.
  struct Case {
    const char* name;
    int32_t mode;
    DateTime date, time;
    const wchar_t* days;
    bool passed;
  } cases[] = {
      {"once yesterday", 1, kYesterday, kSaturday + 0.9, L"0000000", true},
      {"once today a minute ahead", 1, kSaturday, kNow + kMinute, L"0000000", false},
      {"once today a minute ago", 1, kSaturday, kNow - kMinute, L"0000000", true},
      {"once today this very millisecond", 1, kSaturday, kNow, L"0000000", false},
      {"once tomorrow at an earlier time", 1, kTomorrow, kSaturday + 0.1, L"0000000", false},
      {"daily a minute ago", 2, kTomorrow, kNow - kMinute, L"0000000", true},
      {"daily a minute ahead", 2, kYesterday, kNow + kMinute, L"0000000", false},
      {"weekly only tomorrow ticked", 3, kSaturday, kNow - kMinute, L"1000000", false},
      {"weekly today ticked a minute ago", 3, kSaturday, kNow - kMinute, L"0000001", true},
      {"system startup", 0, kYesterday, kNow - kMinute, L"1111111", false},
  };
  // For example, weekly with only Sunday ticked on a Saturday, a minute past its time, is not
  // passed, because today is not chosen.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MomentPassed(c.mode, c.date, c.time, c.days, kNow), c.passed);
  }
}

}  // namespace
}  // namespace tuvora::schedule
