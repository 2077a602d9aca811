// Which value, key or shortcut a row's tag leads to.
#include "pages/startup/logic/removal_plan.h"

#include <gtest/gtest.h>

#include "pages/startup/logic/startup_list.h"

namespace tuvora::startup {
namespace {

// Upper-case folder paths: tags are compared exactly, so only a tag with this exact spelling names
// a startup folder.
constexpr wchar_t kUserDir[] = L"C:\\USERS\\ME\\STARTUP\\";
constexpr wchar_t kCommonDir[] = L"C:\\PROGRAMDATA\\STARTUP\\";

// The location and both folders are fixed, so only the tag and the name vary between cases.
RemovalPlan Plan(const std::wstring& tag, const std::wstring& name) {
  return PlanRemoval(tag, name, L"C:\\Apps\\a.exe", kUserDir, kCommonDir);
}

// Each of the four registry tags gives a RegistryValue plan with its root and its Run or RunOnce
// key. The name, quotes and spaces included, passes through unchanged as the value name.
TEST(RemovalPlanTest, EachRegistryTagNamesItsRootAndKey) {
  struct Case {
    const wchar_t* tag;
    RegRoot root;
    const wchar_t* key;
  };
  const Case cases[] = {{kTagUserRun, RegRoot::CurrentUser, kRunKey},
                        {kTagUserRunOnce, RegRoot::CurrentUser, kRunOnceKey},
                        {kTagMachineRun, RegRoot::LocalMachine, kRunKey},
                        {kTagMachineRunOnce, RegRoot::LocalMachine, kRunOnceKey}};
  for (const Case& c : cases) {
    const RemovalPlan plan = Plan(c.tag, L"Name \"x\"");
    EXPECT_EQ(plan.kind, RemovalKind::RegistryValue) << c.tag;
    EXPECT_EQ(plan.root, c.root) << c.tag;
    EXPECT_EQ(plan.keyPath, c.key) << c.tag;
    EXPECT_EQ(plan.valueName, L"Name \"x\"") << c.tag;
  }
}

// A tag equal to a startup folder marks a shortcut, and the folder decides the root: the user
// folder maps to CurrentUser, the common folder to LocalMachine. The file is the folder plus the
// name, and the target is the row's location.
TEST(RemovalPlanTest, ShortcutsBecomeRunValuesOfTheirFolderOwner) {
  RemovalPlan user = Plan(kUserDir, L"Tool.lnk");
  EXPECT_EQ(user.kind, RemovalKind::Shortcut);
  EXPECT_EQ(user.root, RegRoot::CurrentUser);
  EXPECT_EQ(user.keyPath, kRunKey);
  EXPECT_EQ(user.valueName, L"Tool.lnk");
  EXPECT_EQ(user.shortcutFile, L"C:\\USERS\\ME\\STARTUP\\Tool.lnk");
  EXPECT_EQ(user.shortcutTarget, L"C:\\Apps\\a.exe");
  RemovalPlan common = Plan(kCommonDir, L"Tool.lnk");
  EXPECT_EQ(common.root, RegRoot::LocalMachine);
  EXPECT_EQ(common.shortcutFile, L"C:\\PROGRAMDATA\\STARTUP\\Tool.lnk");
  // A name that is not a plain file name names no shortcut of the folder.
  EXPECT_EQ(Plan(kUserDir, L"..\\..\\boot.ini").kind, RemovalKind::None);
  // An empty name yields no plan rather than the folder path itself.
  EXPECT_EQ(Plan(kUserDir, L"").kind, RemovalKind::None);
}

// The sub-key is appended to the disabled-entries key after a backslash. So "Sub Key" gives the
// MSConfig path shown, under LocalMachine.
TEST(RemovalPlanTest, DisabledEntryIsDeletedByItsOwnSubKey) {
  const RemovalPlan plan = Plan(kDisabledEntriesKey, L"Sub Key");
  EXPECT_EQ(plan.kind, RemovalKind::DisabledEntry);
  EXPECT_EQ(plan.root, RegRoot::LocalMachine);
  EXPECT_EQ(plan.keyPath, L"\\SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\startupreg\\Sub Key");
  // An empty name would delete every disabled entry at once.
  EXPECT_EQ(Plan(kDisabledEntriesKey, L"").kind, RemovalKind::None);
}

// A lower-case registry tag and a mixed-case folder path both fail to match, and HKCU3 is not
// among the known tags.
TEST(RemovalPlanTest, TagsAreComparedExactlyAndAnUnnamedFolderMatchesNothing) {
  EXPECT_EQ(Plan(L"hkcu1", L"x").kind, RemovalKind::None);
  EXPECT_EQ(Plan(L"C:\\Users\\Me\\Startup\\", L"x.lnk").kind, RemovalKind::None);
  // With every folder empty, an empty tag does not count as naming a folder.
  EXPECT_EQ(PlanRemoval(L"", L"x.lnk", L"", L"", L"").kind, RemovalKind::None);
  EXPECT_EQ(Plan(L"HKCU3", L"x").kind, RemovalKind::None);
}

}  // namespace
}  // namespace tuvora::startup
