/*
 * Checks the platform-free undo list: which names a folder listing keeps and in what order, and
 * how selection and ticks feed Apply and Delete. The name filter must drop non-.reg names, a bare
 * ".reg", the fix script and the key export in any letter case, and sort without regard to case.
 */
#include <gtest/gtest.h>

#include "pages/undo/undo_list.h"

namespace tuvora::undo {
namespace {

TEST(UndoFileNames, ListsUndoFilesByNameWithoutTheFixScriptOrAKeyExport) {
  EXPECT_EQ(UndoFileNames({L"Undo 26-12-15-02.reg", L"Tuvora.reg", L"notes.txt", L"Undo 26-12-14-01.reg",
                           L"TMP.REG", L"tuvora.REG", L".reg", L"Undo 26-12-15-01.REG", L"old.reg.bak"}),
            (std::vector<std::wstring>{L"Undo 26-12-14-01.reg", L"Undo 26-12-15-01.REG", L"Undo 26-12-15-02.reg"}));
}

TEST(UndoList, ApplyWithoutTicksTicksTheSelectedFileAndCountsOne) {
  UndoList list;
  list.Fill({L"a.reg", L"b.reg", L"c.reg"});
  EXPECT_EQ(list.selected(), 0);
  list.Select(2);
  EXPECT_EQ(list.TickSelectedIfNone(), 1);
  EXPECT_EQ(list.TickedNames(), (std::vector<std::wstring>{L"c.reg"}));
  // The tick stays: a second question counts it as ticked.
  EXPECT_EQ(list.TickSelectedIfNone(), 1);
  list.Select(7);  // no such row: the selection stays
  EXPECT_EQ(list.selected(), 2);
}

TEST(UndoList, TickedNamesComeInListOrder) {
  UndoList list;
  list.Fill({L"a.reg", L"b.reg", L"c.reg"});
  list.TickAll(true);
  list.SetTick(1, false);
  // With two of three ticked, the count is 2 and no further tick is added.
  EXPECT_EQ(list.TickSelectedIfNone(), 2);
  EXPECT_EQ(list.TickedNames(), (std::vector<std::wstring>{L"a.reg", L"c.reg"}));
  list.TickAll(false);
  EXPECT_TRUE(list.TickedNames().empty());
  list.Clear();
  EXPECT_EQ(list.selected(), -1);
  // After Clear nothing is selected, so nothing is ticked and the count is 0.
  EXPECT_EQ(list.TickSelectedIfNone(), 0);
}

}  // namespace
}  // namespace tuvora::undo
