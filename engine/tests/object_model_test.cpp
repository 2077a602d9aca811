// The object model's lists, linked in directly: the base list's newest-base rule and totals,
// the module list's bounds, the engine state walk.
#include <windows.h>

#include <gtest/gtest.h>

#include "engine/settings/engine_object.h"
#include "engine/settings/object_model.h"

namespace zarnkit {
namespace {

std::string NewestName(TZarnBases& bases) {
  Ref<IZarnBase> newest;
  bases.GetNewest(newest.Put());
  return newest ? newest->GetFileName() : "(none)";
}

// Each Add rechecks the newest-base rule. a and b share a date, so a, added first, stays newest.
// c's date has the top bit set, so as a signed 32-bit value it is negative and older than a. d's
// date is greater than a's, so d takes over.
TEST(BaseList, NewestIsTheGreatestSignedDateAndTheFirstLoadedOnATie) {
  auto bases = MakeCounted<TZarnBases>();
  EXPECT_EQ(NewestName(*bases.Get()), "(none)");
  bases->Add(CreateZarnBase("a.avb", "4.40", 10, 0x3A210000).Get());
  bases->Add(CreateZarnBase("b.avb", "4.40", 20, 0x3A210000).Get());  // same date: a stays
  EXPECT_EQ(NewestName(*bases.Get()), "a.avb");
  bases->Add(CreateZarnBase("c.avb", "4.30", 5, 0x80000000).Get());   // negative as signed: older
  EXPECT_EQ(NewestName(*bases.Get()), "a.avb");
  bases->Add(CreateZarnBase("d.avb", "4.20", 1, 0x3A220000).Get());
  EXPECT_EQ(NewestName(*bases.Get()), "d.avb");
  EXPECT_EQ(bases->GetCount(), 4);
  // The total is the sum of the record counts given to CreateZarnBase: 10 + 20 + 5 + 1 = 36.
  EXPECT_EQ(bases->GetTotalRecords(), 36);

  Ref<IZarnBase> item;
  // Indexes are zero-based in order of Add, so 1 is b.avb, and its description is the second
  // argument given to CreateZarnBase.
  bases->GetItem(1, item.Put());
  ASSERT_TRUE(item);
  EXPECT_STREQ(item->GetFileName(), "b.avb");
  EXPECT_STREQ(item->GetDescription(), "4.40");
  bases->GetItem(4, item.Put());  // outside: nil, and the old reference released
  EXPECT_FALSE(item);
  // A negative index is refused like one past the end, and the Ref from index 4 is still nil
  // afterwards.
  bases->GetItem(-1, item.Put());
  EXPECT_FALSE(item);

  // Clear has to reset the running record total as well as the count.
  bases->Clear();
  EXPECT_EQ(bases->GetCount(), 0);
  EXPECT_EQ(bases->GetTotalRecords(), 0);
}

// Name, file name and version are fixed. Only the required flag and the state come from the
// constructor, and these are the two values each test row sets.
class FakeModule final : public Counted<IZarnModule> {
 public:
  FakeModule(bool required, std::int32_t state) : required_(required), state_(state) {}
  const char* STDMETHODCALLTYPE GetName() override { return "fake"; }
  const char* STDMETHODCALLTYPE GetFileName() override { return ""; }
  const char* STDMETHODCALLTYPE GetVersion() override { return ""; }
  std::int32_t STDMETHODCALLTYPE GetState() override { return state_; }
  Bool8 STDMETHODCALLTYPE IsRequired() override { return required_ ? kTrue : kFalse; }

 private:
  bool required_;
  std::int32_t state_;
};

TEST(EngineState, ARequiredModuleNotLoadedWinsOverOptionalOnes) {
  struct Row {
    std::vector<std::pair<bool, std::int32_t>> modules;  // required, state
    std::int32_t expected;
  };
  // State 0 is the only state in the rows that end kComplete. In the third row an optional module
  // in state 2 and a required one in state 1 still give kRequiredMissing. An empty list is
  // complete, while a null list (checked after the loop) counts as required-missing.
  const Row rows[] = {
      {{{true, 0}, {true, 0}, {false, 0}}, engine_state::kComplete},
      {{{true, 0}, {true, 0}, {false, 1}}, engine_state::kOptionalMissing},
      {{{true, 0}, {false, 2}, {true, 1}}, engine_state::kRequiredMissing},
      {{{true, 2}, {true, 0}}, engine_state::kRequiredMissing},
      {{}, engine_state::kComplete},
  };
  for (const Row& row : rows) {
    auto list = MakeCounted<TZarnModules>();
    // The temporary Ref ends with this statement, so each fake module lives on only through the
    // reference the list keeps.
    for (const auto& [required, state] : row.modules) list->Add(MakeCounted<FakeModule>(required, state).Get());
    EXPECT_EQ(EngineState(static_cast<IZarnModules*>(list.Get())), row.expected);
  }
  EXPECT_EQ(EngineState(nullptr), engine_state::kRequiredMissing);
}

}  // namespace
}  // namespace zarnkit
