// The engine's statuses as row marks, and the bound on nested disinfection requests.
#include "pages/startup/logic/engine_verdict.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/api/zarnkit_records.h"
#include "common/limits.h"

namespace tuvora::startup {
namespace {

namespace status = zarnkit::status;

// One row of the table: a status as the engine reports it, with the mark and the disinfection
// request that VerdictOfScanStatus is expected to give for it.
struct StatusCase {
  std::int32_t status;
  StartupMark mark;
  bool disinfect;
};

// Each named status is paired with its verdict, and unnamed values (8, -1 and both int32 extremes)
// are added too. This shows that anything other than the three found kinds falls to UserChoice
// without disinfection, whatever its number.
TEST(EngineVerdictTest, OnlyTheThreeVerdictsAreVirusAndAskForDisinfection) {
  const StatusCase cases[] = {
      {status::kFoundKind0, StartupMark::Virus, true},
      {status::kFoundKind1, StartupMark::Virus, true},
      {status::kFoundKind2, StartupMark::Virus, true},
      {status::kClean, StartupMark::UserChoice, false},
      {status::kFoundKind3, StartupMark::UserChoice, false},  // never left on an object
      {status::kPartial, StartupMark::UserChoice, false},
      {status::kMacroEnumFailed, StartupMark::UserChoice, false},
      {status::kEmptyMember, StartupMark::UserChoice, false},
      {status::kAborted, StartupMark::UserChoice, false},
      {status::kSkipped, StartupMark::UserChoice, false},
      {status::kContainerOff, StartupMark::UserChoice, false},
      {status::kCannotDisinfect, StartupMark::UserChoice, false},
      {status::kContainerOtherError, StartupMark::UserChoice, false},
      {status::kKernelException, StartupMark::UserChoice, false},
      {8, StartupMark::UserChoice, false},        // a kernel's own value
      {-1, StartupMark::UserChoice, false},
      {INT32_MIN, StartupMark::UserChoice, false},
      {INT32_MAX, StartupMark::UserChoice, false},
  };
  for (const StatusCase& c : cases) {
    // The expectations below don't print the status, so SCOPED_TRACE adds it to any failure in
    // this iteration.
    SCOPED_TRACE(c.status);
    const EngineVerdict verdict = VerdictOfScanStatus(c.status);
    EXPECT_EQ(verdict.mark, c.mark);
    EXPECT_EQ(verdict.disinfect, c.disinfect);
    // No scan status, named or not, is ever turned into System.
    EXPECT_NE(verdict.mark, StartupMark::System);
  }
}

// Each SetMark on a row replaces its mark. Row 0 goes UserChoice, then Virus, then UserChoice from
// the clean rescan and ends as '1'. Row 1 ends at Virus, '2'. So marks() yields "12": still one
// character per row.
TEST(EngineVerdictTest, TheLastVerdictOfARowDecidesAndTheRowKeepsOneMarkCharacter) {
  StartupList list;
  list.Add({L"u", L"a", L"A.EXE", L"HKCU1", L"a"});
  list.Add({L"u", L"b", L"B.EXE", L"HKCU1", L"b"});
  // Row 0: User choice while scanned, Virus from the scan, clean from the rescan.
  for (std::int32_t reported : {status::kClean, status::kFoundKind0, status::kClean}) {
    list.SetMark(0, VerdictOfScanStatus(reported).mark);
  }
  // Row 1 first takes UserChoice, as a judged row would while it waits for its scan. The engine's
  // verdict then replaces it.
  list.SetMark(1, StartupMark::UserChoice);
  list.SetMark(1, VerdictOfScanStatus(status::kFoundKind1).mark);
  EXPECT_EQ(list.marks(), L"12");
}

TEST(DisinfectionNestingTest, RefusesPastItsBoundAndOpensAgainOnLeaving) {
  // The bound is given at construction. Enter succeeds up to it and is refused past it.
  DisinfectionNesting nesting(limits::kMaxNestedDisinfections);
  for (int level = 1; level <= limits::kMaxNestedDisinfections; ++level) {
    EXPECT_TRUE(nesting.Enter()) << level;
    EXPECT_EQ(nesting.depth(), level);
  }
  // A refused Enter leaves the depth at the bound rather than counting the attempt.
  EXPECT_FALSE(nesting.Enter());
  EXPECT_EQ(nesting.depth(), limits::kMaxNestedDisinfections);
  nesting.Leave();
  EXPECT_TRUE(nesting.Enter());
  // At this point the depth equals the bound. The loop calls Leave one time more than that, and
  // the depth still ends at 0, so a Leave at depth zero does not take it below zero.
  for (int level = 0; level <= limits::kMaxNestedDisinfections; ++level) nesting.Leave();
  EXPECT_EQ(nesting.depth(), 0);
  EXPECT_TRUE(nesting.Enter());
}

}  // namespace
}  // namespace tuvora::startup
