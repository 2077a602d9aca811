// Group 5 and the scan order over the in-memory registry.
#include <gtest/gtest.h>

#include <algorithm>

#include "pages/registry/checks/tests/check_rows.h"
#include "pages/registry/checks/tests/memory_checks.h"

namespace tuvora::registry {
namespace {

using test::MemoryMachine;
using test::MemoryRow;
using tuvora::test::KeyAccess;

constexpr RegRoot kMachine = RegRoot::LocalMachine;
const std::wstring kRunLine = L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]";

TEST(StartupRules, DeleteCommandsWhoseProgramIsMissingMachineBeforeUser) {
  const std::wstring key = kStartupKey;
  // run returns a setup that writes value v, with data, under the Run key of the given root.
  const auto run = [key](RegRoot root, const std::wstring& v, const std::wstring& data) {
    return [key, root, v, data](MemoryMachine& m) { m.registry.SetString(root, key, v, data); };
  };
  constexpr RegRoot kUser = RegRoot::CurrentUser;
  // RunRundll and RunRoot name missing paths under C:\Nowhere yet expect nothing. Missing programs
  // are reported by file name alone, upper-cased.
  test::RunRows(
      {
          {L"RunEmpty", run(kUser, L"RunEmpty", L""), {L"File not found: RunEmpty"},
           {L"[HKEY_CURRENT_USER" + kRunLine, L"\"RunEmpty\"=-", L""}},
          {L"RunGone", run(kUser, L"RunGone", L"\"C:\\Nowhere\\RunGone.exe\" /min"), {L"File not found: RUNGONE.EXE"},
           {L"[HKEY_CURRENT_USER" + kRunLine, L"\"RunGone\"=-", L""}},
          {L"RunRundll", run(kUser, L"RunRundll", L"C:\\Nowhere\\rundll32.exe x.dll,Go"), {}, {}},
          {L"RunRoot", run(kUser, L"RunRoot", L"C:\\Nowhere\\SystemRoot\\RunRoot.exe"), {}, {}},
          // A bare name is sound when the Windows folder holds it.
          {L"RunSys", run(kUser, L"RunSys", L"notepad.exe"), {}, {}},
          {L"RunMachine", run(kMachine, L"RunMachine", L"C:\\Nowhere\\RunMachine.exe"), {L"File not found: RUNMACHINE.EXE"},
           {L"[HKEY_LOCAL_MACHINE" + kRunLine, L"\"RunMachine\"=-", L""}},
          // A value whose data is not a string reads as empty: a finding.
          {L"RunNumber", [key](MemoryMachine& m) { m.registry.SetDword(kUser, key, L"RunNumber", 1); },
           {L"File not found: RunNumber"}, {L"[HKEY_CURRENT_USER" + kRunLine, L"\"RunNumber\"=-", L""}},
      },
      [](CheckContext& c) {
        CheckStartup(c, RegRoot::LocalMachine);
        CheckStartup(c, RegRoot::CurrentUser);
        // Details(5) copies group 5's lines. The machine finding must come before the user's,
        // matching the call order above.
        const std::vector<std::wstring> details = static_cast<test::RecordingContext&>(c).Details(5);
        const auto machine = std::find(details.begin(), details.end(), L"File not found: RUNMACHINE.EXE");
        const auto user = std::find(details.begin(), details.end(), L"File not found: RunEmpty");
        EXPECT_LT(machine, user);
      });
}

TEST(UninstallRules, DeleteEntriesWithoutACommandThatMayBeRemoved) {
  const std::wstring base = kUninstallKey;
  const std::wstring line = L"[-HKEY_LOCAL_MACHINE" + base;
  // entry returns a setup that gives an uninstall entry a DisplayName and nothing else, so the
  // entry has no command.
  const auto entry = [base](const std::wstring& k) {
    return [base, k](MemoryMachine& m) { m.registry.SetString(kMachine, base + k, L"DisplayName", L"x"); };
  };
  test::RunRows(
      {
          {L"UnNoCmd", entry(L"UnNoCmd"), {L"File not found:UnNoCmd"}, {line + L"UnNoCmd]", L""}},
          {L"{UnBraces}", entry(L"{UnBraces}"), {}, {}},
          {L"UnNoRemove", [base](MemoryMachine& m) { m.registry.SetDword(kMachine, base + L"UnNoRemove", L"NoRemove", 1); },
           {}, {}},
          // Only the value 1 spares an entry.
          {L"UnRemoveTwo", [base](MemoryMachine& m) { m.registry.SetDword(kMachine, base + L"UnRemoveTwo", L"NoRemove", 2); },
           {L"File not found:UnRemoveTwo"}, {line + L"UnRemoveTwo]", L""}},
          {L"UnSystem", [base](MemoryMachine& m) {
             m.registry.SetDword(kMachine, base + L"UnSystem", L"SystemComponent", 1);
           }, {}, {}},
          {L"UnQuiet", [base](MemoryMachine& m) {
             m.registry.SetString(kMachine, base + L"UnQuiet", L"QuietUninstallString", L"q.exe");
           }, {}, {}},
          // The command's file is not tested.
          {L"UnCommand", [base](MemoryMachine& m) {
             // An UninstallString naming a missing file still keeps the entry.
             m.registry.SetString(kMachine, base + L"UnCommand", L"UninstallString", L"C:\\Nowhere\\un.exe");
           }, {}, {}},
          {L"UnLocked", [base, entry](MemoryMachine& m) {
             // entry is captured by value so this row can reuse it. The read-only key gives no
             // finding although it has no command.
             entry(L"UnLocked")(m);
             m.registry.SetAccess(kMachine, base + L"UnLocked", KeyAccess::ReadOnly);
           }, {}, {}},
      },
      CheckUninstall1);
}

TEST(UninstallRules, DeleteCachedEntriesWhoseProgramIsGoneAndInstallerFoldersThatAreNoFolder) {
  const std::wstring arp = std::wstring(kArpCacheKey) + L"\\";
  const std::wstring folders = kInstallerFoldersKey;
  const std::wstring line = L"[-HKEY_LOCAL_MACHINE" + arp;
  const std::wstring foldersLine = L"[HKEY_LOCAL_MACHINE" + folders + L"]";
  test::RunRows(
      {
          {L"ArpNoSlow", [arp](MemoryMachine& m) { m.registry.SetDword(kMachine, arp + L"ArpNoSlow", L"Changed", 0); },
           {L"File not found:ArpNoSlow"}, {line + L"ArpNoSlow]", L""}},
          {L"ArpSlowGone", [arp](MemoryMachine& m) {
             // The cached program path is missing, so the entry is deleted and the detail gives
             // the entry name.
             m.registry.SetBinary(kMachine, arp + L"ArpSlowGone", L"SlowInfoCache", test::SlowInfo(L"C:\\Nowhere\\a.exe"));
           }, {L"File not found:ArpSlowGone"}, {line + L"ArpSlowGone]", L""}},
          {L"ArpSlowOk", [arp](MemoryMachine& m) {
             // The file named in the cache exists, so the entry is kept.
             m.File(L"C:\\Apps\\ok.exe");
             m.registry.SetBinary(kMachine, arp + L"ArpSlowOk", L"SlowInfoCache", test::SlowInfo(L"C:\\Apps\\ok.exe"));
           }, {}, {}},
          // A cache value naming no path at all.
          {L"ArpSlowEmpty", [arp](MemoryMachine& m) {
             m.registry.SetBinary(kMachine, arp + L"ArpSlowEmpty", L"SlowInfoCache", std::string(16, '\x01'));
           }, {L"File not found:ArpSlowEmpty"}, {line + L"ArpSlowEmpty]", L""}},
          {L"FolderGone\\", [folders](MemoryMachine& m) {
             // A value whose name is a missing folder is deleted from the key. Its detail keeps
             // the original case, with no space after the colon.
             m.registry.SetString(kMachine, folders, L"C:\\Nowhere\\FolderGone\\", L"");
           },
           {L"File not found:C:\\Nowhere\\FolderGone\\"}, {foldersLine, L"\"C:\\\\Nowhere\\\\FolderGone\\\\\"=-", L""}},
          // A file, not a folder.
          {L"FolderIsFile", [folders](MemoryMachine& m) {
             // Only a file exists at that path, so the value is deleted just like a missing
             // folder.
             m.File(L"C:\\Apps\\FolderIsFile");
             m.registry.SetString(kMachine, folders, L"C:\\Apps\\FolderIsFile", L"");
           },
           {L"File not found:C:\\Apps\\FolderIsFile"}, {foldersLine, L"\"C:\\\\Apps\\\\FolderIsFile\"=-", L""}},
          {L"FolderThere", [folders](MemoryMachine& m) {
             // A real folder keeps its value.
             m.Folder(L"C:\\Apps\\FolderThere\\");
             m.registry.SetString(kMachine, folders, L"C:\\Apps\\FolderThere\\", L"");
           }, {}, {}},
          {L"FolderOtherDrive", [folders](MemoryMachine& m) {
             // A folder on E: gives no finding.
             m.registry.SetString(kMachine, folders, L"E:\\FolderOtherDrive\\", L"");
           }, {}, {}},
      },
      [](CheckContext& c) {
        // Both checks run in one pass, so the cache rows and the folder rows share one table.
        CheckUninstall2(c);
        CheckUninstall3(c);
      });
}

// The checks of one step, with the group each reports to and a cancel test
// after the step: the scan order as the page and the scheduler run it.
TEST(ScanOrder, StepsRunGroupByGroupAndACancelDuringTheLastButOneStillPassesOverTheLastList) {
  MemoryMachine machine;
  for (const wchar_t* name : {L"StepArp1", L"StepArp2", L"StepArp3"}) {
    // Three cache entries with no SlowInfoCache; each becomes a finding once judged.
    machine.registry.AddKey(kMachine, std::wstring(kArpCacheKey) + L"\\" + name);
  }
  for (const wchar_t* name : {L"C:\\Step1\\", L"C:\\Step2\\"}) {
    // Two installer-folder values naming missing folders, which the cancel leaves unjudged.
    machine.registry.SetString(kMachine, kInstallerFoldersKey, name, L"");
  }
  test::RecordingContext context(machine);
  std::vector<int> steps;
  bool cancelled = false;
  // onKeepGoing is called at each pump. The guard fires once: when exactly one finding exists and
  // the last reported step is group 5.
  context.onKeepGoing = [&](int) {
    // The second cached entry's pump cancels the run.
    if (!cancelled && context.findings.size() == 1 && !steps.empty() && steps.back() == 5) {
      // The cancelled flag stops the hook from firing again; clearing busy is what cancels the
      // run.
      cancelled = true;
      context.busy = false;
    }
  };
  // A run cancelled midway is expected to return false, and each step's group is appended to
  // steps.
  EXPECT_FALSE(RunCheckGroups(context, [&](int group) { steps.push_back(group); }));
  // Every step reported its group in order, the two last ones without a test between them.
  EXPECT_EQ(steps, (std::vector<int>{1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 5}));
  // The first cached entry was judged; nothing after the cancel was.
  EXPECT_EQ(context.Details(), (std::vector<std::wstring>{L"File not found:StepArp1"}));
  // Bar 5 ends full after both of the last checks.
  ASSERT_GE(context.bars.size(), 2u);
  EXPECT_EQ(context.bars.back(), std::make_pair(5, kBarFull));
  // Bar 5 is set to 0 five times over the run.
  EXPECT_EQ(std::count(context.bars.begin(), context.bars.end(), std::make_pair(5, 0)), 5);
}

TEST(ScanOrder, TheSchedulerStillPumpsOncePerItemItPassesOver) {
  MemoryMachine machine;
  // Five Run values with empty data, each of which becomes a finding once judged.
  for (int i = 0; i < 5; ++i) machine.registry.SetString(RegRoot::CurrentUser, kStartupKey, L"Run" + std::to_wstring(i), L"");
  // The same machine serves both variants, and each variant gets its own RecordingContext and
  // counters.
  for (const CheckVariant variant : {CheckVariant::Page, CheckVariant::Scheduler}) {
    test::RecordingContext context(machine, variant);
    context.onItem = [&context](const std::wstring& item) {
      // Clearing busy when Run1 comes up cancels the run after Run1 has been judged.
      if (item == L"Run1") context.busy = false;
    };
    CheckStartup(context, RegRoot::CurrentUser);
    // Run0 and Run1 judged; the page stops at Run2, the scheduler pumps for Run2 to Run4.
    EXPECT_EQ(context.findings.size(), 2u);
    EXPECT_EQ(context.keepGoingCalls, variant == CheckVariant::Page ? 3 : 5);
  }
}

}  // namespace
}  // namespace tuvora::registry
