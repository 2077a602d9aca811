// The false-positive guard: the checks over the test prefix as Wine made it.
#include <gtest/gtest.h>

#include <set>

#include "common/tests/test_registry.h"
#include "common/win32/program/folders.h"
#include "pages/registry/checks/check_session.h"

namespace tuvora::registry {
namespace {

// Reviewed: Wine registers these bitmap fonts in both Fonts keys but keeps
// their files in its own data folder, not in the Windows Fonts folder.
const std::set<std::wstring> kReviewedFindings = {
    L"File not found: COURE.FON",
    L"File not found: SSERIFE.FON",
    L"File not found: SERIFE.FON",
    L"File not found: SMALLE.FON",
};

TEST(PristinePrefix, TheSixteenChecksFindNothingButReviewedItemsOnAFreshSystem) {
  ProgramFolders folders = InitPaths();
  test::ScratchFolder undo(L"PristineUndo");
  folders.undoDir = undo.path();
  RegUndoJournal journal;
  CheckSession session(CheckVariant::Page, journal);
  session.Begin(folders);
  ASSERT_TRUE(session.IndexFolders());
  EXPECT_GT(session.index().size(), 500u);
  EXPECT_TRUE(session.index().Find(L"regedit.exe"));
  ASSERT_TRUE(session.RunChecks());
  for (int group = 1; group <= kGroupCount; ++group) {
    for (const std::wstring& line : session.details(group)) {
      if (group != 2 || !kReviewedFindings.contains(line)) {
        ADD_FAILURE() << "group " << group << ": " << testing::PrintToString(line);
      }
    }
  }
  EXPECT_EQ(session.skipped(), 0);
}

}  // namespace
}  // namespace tuvora::registry
