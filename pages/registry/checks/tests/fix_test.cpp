// Fix: the undo round trip, the injection strings, the journal gate, the
// re-check, and cancelling a scan.
#include <gtest/gtest.h>

#include "common/limits.h"
#include "common/win32/files/text_file.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "common/win32/registry/regedit.h"
#include "pages/registry/checks/checks.h"
#include "pages/registry/checks/tests/check_fixture.h"

namespace tuvora::registry {
namespace {

using test::Fixture;

const std::wstring kVictim = L"\\Software\\TuvoraTestVictim";

std::string Export(RegRoot root, const std::wstring& key, const std::wstring& file) {
  if (!ExportRegKey(tuvora::test::SystemWindowsFolder(), root, key, file)) return std::string();
  std::string bytes = ReadFileBytes(file, tuvora::limits::kMaxRegFileBytes).value_or(std::string());
  DeleteFileW(file.c_str());
  return bytes;
}

// The items of the round trip: a key deleted, a default value rewritten, a
// value deleted with an existing count overwritten, a Run value deleted,
// two sub-keys deleted, a value deleted from a class.
void SetUpBrokenItems(Fixture& f) {
  f.String(HKEY_LOCAL_MACHINE, std::wstring(kAppPathsKey) + L"TuvoraTestTripGone.exe", L"",
           L"C:\\Nowhere\\TuvoraTestTripGone.exe");
  f.String(HKEY_LOCAL_MACHINE, std::wstring(kAppPathsKey) + L"TuvoraTestFound.exe", L"", L"C:\\Nowhere\\TuvoraTestFound.exe");
  f.String(HKEY_LOCAL_MACHINE, std::wstring(kAppPathsKey) + L"TuvoraTestFound.exe", L"Path", L"C:\\Nowhere");
  f.SharedDword(HKEY_LOCAL_MACHINE, kSharedDllsKey, L"C:\\Nowhere\\TuvoraTestFound.exe", 2);
  f.SharedDword(HKEY_LOCAL_MACHINE, kSharedDllsKey, f.indexFolder() + L"TUVORATESTFOUND.EXE", 9);
  f.SharedString(HKEY_CURRENT_USER, kStartupKey, L"TuvoraTestTripRun", L"C:\\Nowhere\\TuvoraTestTripRun.exe -x");
  f.String(HKEY_CLASSES_ROOT, L"\\Interface\\{TuvoraTestTrip}", L"", L"ITrip");
  f.String(HKEY_CLASSES_ROOT, L"\\Interface\\{TuvoraTestTrip}\\ProxyStubClsid", L"", L"{TuvoraTestNoStub}");
  f.String(HKEY_CLASSES_ROOT, L"\\Interface\\{TuvoraTestTrip}\\ProxyStubClsid32", L"", L"{TuvoraTestNoStub}");
  f.String(HKEY_CLASSES_ROOT, L"\\CLSID\\{TuvoraTestTrip}", L"AppId", L"{TuvoraTestNoApp}");
  f.String(HKEY_CLASSES_ROOT, L"\\CLSID\\{TuvoraTestTrip}", L"", L"Trip class");
}

void RunTripChecks(CheckContext& c) {
  CheckSoftwareLocations(c);
  CheckSharedPrograms(c);
  CheckStartup(c, RegRoot::CurrentUser);
  CheckCOM1(c);
  CheckInterfaces(c);
}

struct Exported {
  RegRoot root;
  std::wstring key;
};
const Exported kTripKeys[] = {
    {RegRoot::LocalMachine, std::wstring(kAppPathsKey) + L"TuvoraTestTripGone.exe"},
    {RegRoot::LocalMachine, std::wstring(kAppPathsKey) + L"TuvoraTestFound.exe"},
    {RegRoot::LocalMachine, kSharedDllsKey},
    {RegRoot::CurrentUser, kStartupKey},
    {RegRoot::ClassesRoot, L"\\Interface\\{TuvoraTestTrip}"},
    {RegRoot::ClassesRoot, L"\\CLSID\\{TuvoraTestTrip}"},
};

TEST(Fix, ImportingTheUndoFileGivesBackTheRegistryExactlyAsItWas) {
  Fixture f;
  SetUpBrokenItems(f);
  const std::wstring file = f.folder() + L"export.reg";
  std::vector<std::string> before;
  for (const Exported& key : kTripKeys) {
    before.push_back(Export(key.root, key.key, file));
    ASSERT_FALSE(before.back().empty());
  }

  auto session = f.Session();
  ASSERT_TRUE(session->Run(RunTripChecks));
  const FixOutcome outcome = session->Fix();
  ASSERT_EQ(outcome.status, FixOutcome::Status::Fixed);
  // Seven findings, each confirmed in the registry after the import.
  EXPECT_EQ(outcome.found, 7);
  EXPECT_EQ(outcome.totalFixed(), 7);
  EXPECT_EQ(outcome.fixed[1], 3);
  EXPECT_EQ(outcome.fixed[4], 3);
  EXPECT_EQ(outcome.fixed[5], 1);
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kAppPathsKey) + L"TuvoraTestTripGone.exe"));
  EXPECT_EQ(RegReadStr(HKEY_LOCAL_MACHINE, std::wstring(kAppPathsKey) + L"TuvoraTestFound.exe", L""),
            UpperAsciiLetters(f.indexFolder()) + L"TUVORATESTFOUND.EXE");
  EXPECT_EQ(RegReadInt(HKEY_LOCAL_MACHINE, kSharedDllsKey, f.indexFolder() + L"TUVORATESTFOUND.EXE"), 1);
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kStartupKey, L"TuvoraTestTripRun"));
  // A second Fix asks for a new scan.
  EXPECT_EQ(session->Fix().status, FixOutcome::Status::NeedScan);

  const std::wstring undoFile = session->journal().filePath();
  ASSERT_TRUE(FileExists(undoFile));
  ASSERT_TRUE(ImportRegFile(f.folders().winDir, undoFile));
  for (size_t i = 0; i < std::size(kTripKeys); ++i) {
    SCOPED_TRACE(testing::PrintToString(kTripKeys[i].key));
    EXPECT_EQ(Export(kTripKeys[i].root, kTripKeys[i].key, file), before[i]);
  }
}

TEST(Fix, TheUndoFileRemovesACountTheFixCreated) {
  Fixture f;
  // The program moved to the index folder, where no count names it yet.
  f.SharedDword(HKEY_LOCAL_MACHINE, kSharedDllsKey, L"C:\\Nowhere\\TuvoraTestFound.exe", 2);
  const std::wstring created = f.indexFolder() + L"TUVORATESTFOUND.EXE";
  ASSERT_FALSE(RegValueExists(HKEY_LOCAL_MACHINE, kSharedDllsKey, created));
  const std::wstring file = f.folder() + L"export.reg";
  const std::string before = Export(RegRoot::LocalMachine, kSharedDllsKey, file);
  ASSERT_FALSE(before.empty());

  auto session = f.Session();
  ASSERT_TRUE(session->Run(CheckSharedPrograms));
  const FixOutcome outcome = session->Fix();
  ASSERT_EQ(outcome.status, FixOutcome::Status::Fixed);
  EXPECT_EQ(outcome.totalFixed(), 1);
  EXPECT_EQ(RegReadInt(HKEY_LOCAL_MACHINE, kSharedDllsKey, created), 1);

  // Importing the undo file gives the key back byte for byte: the old count
  // back, the created one gone.
  ASSERT_TRUE(ImportRegFile(f.folders().winDir, session->journal().filePath()));
  const std::string after = Export(RegRoot::LocalMachine, kSharedDllsKey, file);
  const bool stayed = RegValueExists(HKEY_LOCAL_MACHINE, kSharedDllsKey, created);
  if (stayed) RegDeleteValue(HKEY_LOCAL_MACHINE, kSharedDllsKey, created);  // leave the prefix clean
  EXPECT_FALSE(stayed);
  EXPECT_EQ(after, before);
}

TEST(Fix, InjectedNamesAndDataDeleteNothing) {
  Fixture f;
  f.Key(HKEY_CURRENT_USER, kVictim + L"\\Child");
  const std::wstring breakOut = L"\r\n[-HKEY_CURRENT_USER\\Software\\TuvoraTestVictim]\r\n";
  // A Run value whose name breaks out of its line.
  f.SharedString(HKEY_CURRENT_USER, kStartupKey, L"TuvoraTestInject\"=-" + breakOut + L"\"x", L"");
  // An App Paths key whose name would close its key line.
  f.String(HKEY_LOCAL_MACHINE, std::wstring(kAppPathsKey) + L"TuvoraTestInject]", L"", L"C:\\Nowhere\\a.exe");
  // Sound data that would break out of the default-value line.
  f.String(HKEY_CURRENT_USER, std::wstring(kSoundsKey) + L"TuvoraTestInject\\.Current", L"",
           L"C:\\Nowhere\\a.wav\"" + breakOut);
  f.String(HKEY_CURRENT_USER, std::wstring(kSoundsKey) + L"TuvoraTestInject\\.Default", L"", L"C:\\Nowhere\\b.wav");
  // A broken program key holding a value whose name would break out of its
  // line: the registry editor's export keeps it inside its quotes, so the
  // key is journalled and deleted like any other.
  f.Key(HKEY_CLASSES_ROOT, std::wstring(kApplicationsKey) + L"TuvoraTestInject.exe\\shell");
  f.String(HKEY_CLASSES_ROOT, std::wstring(kApplicationsKey) + L"TuvoraTestInject.exe", L"x\"=-" + breakOut, L"");
  // A Run value too large to journal: counted, but not fixed.
  f.SharedString(HKEY_CURRENT_USER, kStartupKey, L"TuvoraTestHuge",
                 L"C:\\Nowhere\\TuvoraTestHuge.exe " + std::wstring(tuvora::limits::kMaxRegValueBytes / 2, L'x'));
  // One sound finding makes a script worth importing.
  f.String(HKEY_CURRENT_USER, std::wstring(kSoundsKey) + L"TuvoraTestInjectOk\\.Current", L"", L"C:\\Nowhere\\c.wav");

  auto session = f.Session();
  ASSERT_TRUE(session->Run([](CheckContext& c) {
    CheckSoftwareLocations(c);
    CheckKnownPrograms(c);
    CheckSounds(c);
    CheckStartup(c, RegRoot::CurrentUser);
  }));
  for (const std::wstring& line : session->script().lines()) EXPECT_EQ(line.find(L"TuvoraTestVictim"), std::wstring::npos);
  // The Run value, the App Paths key and both sounds of the event (each
  // would write or journal the other's data) are passed over uncounted...
  EXPECT_EQ(session->skipped(), 4);
  // ...the huge value is counted but has no undo record and no fix.
  EXPECT_EQ(session->unjournalled(), 1);
  EXPECT_EQ(test::DetailsNaming(*session, L"TuvoraTestHuge").size(), 1u);
  EXPECT_TRUE(test::ScriptNaming(*session, L"TuvoraTestHuge").empty());
  const FixOutcome outcome = session->Fix();
  EXPECT_EQ(outcome.status, FixOutcome::Status::Fixed);
  EXPECT_EQ(outcome.found, 3);
  EXPECT_EQ(outcome.totalFixed(), 2);
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, kVictim + L"\\Child"));
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, std::wstring(kApplicationsKey) + L"TuvoraTestInject.exe"));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kStartupKey, L"TuvoraTestHuge"));
}

TEST(Fix, AnUndoFileThatCannotBeSavedChangesNothing) {
  Fixture f;
  const std::wstring key = std::wstring(kAppPathsKey) + L"TuvoraTestNoUndo.exe";
  f.String(HKEY_LOCAL_MACHINE, key, L"", L"C:\\Nowhere\\TuvoraTestNoUndo.exe");
  CheckSession session(CheckVariant::Page, f.NewJournal());
  ProgramFolders folders = f.folders();
  folders.undoDir = f.folder() + L"missing\\folder";
  session.Begin(folders);
  ASSERT_TRUE(session.Run(CheckSoftwareLocations));
  ASSERT_GE(session.total(), 1);
  EXPECT_EQ(session.Fix().status, FixOutcome::Status::NotSaved);
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, key));
}

TEST(Fix, TheReCheckConfirmsOnlyWhatTheRegistryShows) {
  Fixture f;
  const std::wstring key = L"\\Software\\TuvoraTestConfirm";
  f.String(HKEY_CURRENT_USER, key, L"Kept", L"old");
  f.Dword(HKEY_CURRENT_USER, key, L"Count", 2);
  Finding gone;
  gone.root = RegRoot::CurrentUser;
  gone.keyPath = key + L"\\Missing";
  gone.deleteKey = true;
  EXPECT_TRUE(FixConfirmed(gone));
  gone.keyPath = key;
  EXPECT_FALSE(FixConfirmed(gone));

  Finding values;
  values.root = RegRoot::CurrentUser;
  values.keyPath = key;
  values.values = {{ValueFix::Kind::Delete, L"Absent", L"", 0}, {ValueFix::Kind::SetString, L"Kept", L"old", 0},
                   {ValueFix::Kind::SetDword, L"Count", L"", 2}};
  EXPECT_TRUE(FixConfirmed(values));
  values.values = {{ValueFix::Kind::Delete, L"Kept", L"", 0}};
  EXPECT_FALSE(FixConfirmed(values));
  values.values = {{ValueFix::Kind::SetString, L"Kept", L"new", 0}};
  EXPECT_FALSE(FixConfirmed(values));
  values.values = {{ValueFix::Kind::SetDword, L"Count", L"", 1}};
  EXPECT_FALSE(FixConfirmed(values));
}

TEST(Cancel, DuringIndexingNoCheckRunsAndFixAsksForAScan) {
  Fixture f;
  CheckSession* running = nullptr;
  int pumps = 0;
  CheckSession session(CheckVariant::Page, f.NewJournal(), [&] {
    if (++pumps == 3) running->Cancel();
  }, 0);
  running = &session;
  ProgramFolders folders = f.folders();
  folders.undoDir = f.folder();
  session.Begin(folders);
  EXPECT_FALSE(session.IndexFolders());
  EXPECT_TRUE(session.index().empty());
  EXPECT_FALSE(session.RunChecks());
  EXPECT_EQ(session.total(), 0);
  EXPECT_EQ(session.Fix().status, FixOutcome::Status::NeedScan);
}

TEST(Cancel, DuringACheckKeepsTheFindingsSoFarAndFillsTheBars) {
  Fixture f;
  for (const wchar_t* name : {L"TuvoraTestCancel1", L"TuvoraTestCancel2", L"TuvoraTestCancel3"}) {
    f.SharedString(HKEY_CURRENT_USER, kStartupKey, name, L"");
  }
  f.Key(HKEY_LOCAL_MACHINE, std::wstring(kArpCacheKey) + L"\\TuvoraTestCancelArp");
  auto session = f.Session();
  std::vector<std::pair<int, int>> bars;
  session->onBar = [&](int group, int width) { bars.emplace_back(group, width); };
  session->onItem = [&](const std::wstring& item) {
    if (item == L"TuvoraTestCancel2") session->Cancel();
  };
  EXPECT_FALSE(session->Run([](CheckContext& c) {
    CheckStartup(c, RegRoot::CurrentUser);
    CheckUninstall2(c);
    CheckUninstall3(c);
  }));
  // The item that saw the cancel is still judged; the next is passed over.
  EXPECT_EQ(test::DetailsNaming(*session, L"TuvoraTestCancel").size(), 2u);
  EXPECT_TRUE(test::DetailsNaming(*session, L"TuvoraTestCancelArp").empty());
  // Each of the three checks emptied its bar and filled it at its end.
  ASSERT_GE(bars.size(), 6u);
  EXPECT_EQ(bars.back(), std::make_pair(5, kBarFull));
  EXPECT_EQ(std::count(bars.begin(), bars.end(), std::make_pair(5, kBarFull)), 3);
  EXPECT_EQ(session->Fix().status, FixOutcome::Status::NeedScan);
}

}  // namespace
}  // namespace tuvora::registry
