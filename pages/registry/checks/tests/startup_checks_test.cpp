// Group 5 over fixtures in the prefix.
#include <gtest/gtest.h>

#include "pages/registry/checks/checks.h"
#include "pages/registry/checks/tests/check_fixture.h"
#include "pages/registry/checks/tests/check_rows.h"

namespace tuvora::registry {
namespace {

using test::CheckRow;
using test::Fixture;

// This is the tail of each Run key's header line; each row puts its root name in front of it.
const std::wstring kRunLine = L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]";

// Runs against a fixture in the real registry. Only the empty, the gone and the machine values
// give findings.
TEST(Startup, DeletesCommandsWhoseProgramIsMissingMachineBeforeUser) {
  const std::wstring key = kStartupKey;
  test::RunTable(
      [&](Fixture& f) {
        // run's setup writes through the captured fixture f and ignores its own argument. The key,
        // root, value name and data are copied so the setup can run after run returns.
        const auto run = [&f, key](HKEY root, const std::wstring& v, const std::wstring& data) {
          return [&f, key, root, v, data](Fixture&) { f.SharedString(root, key, v, data); };
        };
        return std::vector<CheckRow>{
            {L"TuvoraTestEmpty", run(HKEY_CURRENT_USER, L"TuvoraTestEmpty", L""), {L"File not found: TuvoraTestEmpty"},
             {L"[HKEY_CURRENT_USER" + kRunLine, L"\"TuvoraTestEmpty\"=-", L""}},
            {L"TuvoraTestGone", run(HKEY_CURRENT_USER, L"TuvoraTestGone", L"\"C:\\Nowhere\\TuvoraTestGone.exe\" /min"),
             {L"File not found: TUVORATESTGONE.EXE"}, {L"[HKEY_CURRENT_USER" + kRunLine, L"\"TuvoraTestGone\"=-", L""}},
            {L"TuvoraTestRundll", run(HKEY_CURRENT_USER, L"TuvoraTestRundll", L"C:\\Nowhere\\rundll32.exe x.dll,Go"), {}, {}},
            {L"TuvoraTestSys", run(HKEY_CURRENT_USER, L"TuvoraTestSys", L"notepad.exe"), {}, {}},
            {L"TuvoraTestMachine", run(HKEY_LOCAL_MACHINE, L"TuvoraTestMachine", L"C:\\Nowhere\\TuvoraTestMachine.exe"),
             {L"File not found: TUVORATESTMACHINE.EXE"},
             {L"[HKEY_LOCAL_MACHINE" + kRunLine, L"\"TuvoraTestMachine\"=-", L""}},
        };
      },
      [](CheckSession& s) {
        // The machine root is checked before the current user, which the ordering of the details
        // below relies on.
        CheckStartup(s, RegRoot::LocalMachine);
        CheckStartup(s, RegRoot::CurrentUser);
        // The machine's value comes first.
        const std::vector<std::wstring>& details = s.details(5);
        const auto machine = std::find(details.begin(), details.end(), L"File not found: TUVORATESTMACHINE.EXE");
        const auto user = std::find(details.begin(), details.end(), L"File not found: TuvoraTestEmpty");
        // The positions within group 5's one detail list show that the machine finding was
        // recorded first.
        EXPECT_LT(machine, user);
      });
}

// Braced names, NoRemove 1, SystemComponent 1 and a QuietUninstallString each keep an entry. Only
// the DisplayName-only entry is deleted, and its detail has no space after the colon.
TEST(Uninstall, DeletesEntriesWithoutACommandThatMayBeRemoved) {
  const std::wstring base = kUninstallKey;
  const std::wstring line = L"[-HKEY_LOCAL_MACHINE" + base;
  test::RunTable(
      [&](Fixture& f) {
        return std::vector<CheckRow>{
            {L"TuvoraTestNoCmd", [&](Fixture&) { f.String(HKEY_LOCAL_MACHINE, base + L"TuvoraTestNoCmd", L"DisplayName", L"x"); },
             {L"File not found:TuvoraTestNoCmd"}, {line + L"TuvoraTestNoCmd]", L""}},
            {L"{TuvoraTestBraces}",
             [&](Fixture&) { f.String(HKEY_LOCAL_MACHINE, base + L"{TuvoraTestBraces}", L"DisplayName", L"x"); }, {}, {}},
            {L"TuvoraTestNoRemove",
             [&](Fixture&) { f.Dword(HKEY_LOCAL_MACHINE, base + L"TuvoraTestNoRemove", L"NoRemove", 1); }, {}, {}},
            {L"TuvoraTestSystem",
             [&](Fixture&) { f.Dword(HKEY_LOCAL_MACHINE, base + L"TuvoraTestSystem", L"SystemComponent", 1); }, {}, {}},
            {L"TuvoraTestQuiet",
             [&](Fixture&) { f.String(HKEY_LOCAL_MACHINE, base + L"TuvoraTestQuiet", L"QuietUninstallString", L"q.exe"); },
             {}, {}},
        };
      },
      CheckUninstall1);
}

TEST(Uninstall, DeletesCachedEntriesWhoseProgramIsGone) {
  // The cache key constant has no trailing backslash, so one is added before the entry names.
  const std::wstring base = std::wstring(kArpCacheKey) + L"\\";
  const std::wstring line = L"[-HKEY_LOCAL_MACHINE" + base;
  test::RunTable(
      [&](Fixture& f) {
        return std::vector<CheckRow>{
            {L"TuvoraTestNoSlow", [&](Fixture&) { f.Dword(HKEY_LOCAL_MACHINE, base + L"TuvoraTestNoSlow", L"Changed", 0); },
             {L"File not found:TuvoraTestNoSlow"}, {line + L"TuvoraTestNoSlow]", L""}},
            {L"TuvoraTestSlowGone",
             [&](Fixture&) {
               // SlowInfo builds the SlowInfoCache binary naming a path. A missing path deletes
               // the entry, while f.present() keeps it.
               f.Binary(HKEY_LOCAL_MACHINE, base + L"TuvoraTestSlowGone", L"SlowInfoCache", test::SlowInfo(L"C:\\Nowhere\\a.exe"));
             },
             {L"File not found:TuvoraTestSlowGone"}, {line + L"TuvoraTestSlowGone]", L""}},
            {L"TuvoraTestSlowOk",
             [&](Fixture&) {
               f.Binary(HKEY_LOCAL_MACHINE, base + L"TuvoraTestSlowOk", L"SlowInfoCache", test::SlowInfo(f.present()));
             },
             {}, {}},
        };
      },
      [](CheckSession& s) {
        CheckUninstall2(s);
        CheckUninstall3(s);
      });
}

TEST(Uninstall, DeletesInstallerFolderEntriesThatAreNoFolder) {
  const std::wstring key = kInstallerFoldersKey;
  // Installer-folder values are deleted one by one under this single key header.
  const std::wstring keyLine = L"[HKEY_LOCAL_MACHINE" + key + L"]";
  test::RunTable(
      [&](Fixture& f) {
        // A value name that names a missing folder, or an existing file rather than a folder, is
        // deleted. The fixture's index folder is kept.
        return std::vector<CheckRow>{
            {L"TuvoraTestDir\\", [&](Fixture&) { f.SharedString(HKEY_LOCAL_MACHINE, key, L"C:\\Nowhere\\TuvoraTestDir\\", L""); },
             {L"File not found:C:\\Nowhere\\TuvoraTestDir\\"},
             {keyLine, L"\"C:\\\\Nowhere\\\\TuvoraTestDir\\\\\"=-", L""}},
            // A file, not a folder.
            {L"TuvoraTestPresent", [&](Fixture&) { f.SharedString(HKEY_LOCAL_MACHINE, key, f.present(), L""); },
             {L"File not found:" + f.present()}, {keyLine, L"\"" + test::Escaped(f.present()) + L"\"=-", L""}},
            {L"idx\\", [&](Fixture&) { f.SharedString(HKEY_LOCAL_MACHINE, key, f.indexFolder(), L""); }, {}, {}},
        };
      },
      CheckUninstall3);
}

}  // namespace
}  // namespace tuvora::registry
