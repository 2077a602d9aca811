// The cleaning steps against the real registry, registry editor and file
// system of the test prefix: scratch keys under HKCU\Software\TuvoraTest,
// a fake user hive under HKEY_USERS, fixture folders in the temporary folder.
#include "pages/cleaner/steps/cleaning_steps.h"

#include <winioctl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/tests/test_registry.h"
#include "common/win32/files/text_file.h"
#include "common/win32/journal/undo_journal.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "common/win32/registry/regedit.h"
#include "pages/cleaner/clean_rules.h"
#include "pages/cleaner/tests/test_host.h"

namespace tuvora::cleaner {
namespace {

using test::ScratchFolder;
using test::ScratchKey;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

using test::TestHost;

// An ASSERT here ends only this helper; the calling test is marked failed but runs on.
void WriteFileOfSize(const std::wstring& path, size_t size) {
  ASSERT_EQ(WriteFileBytes(path, std::string(size, 'x'), WriteMode::Replace), static_cast<DWORD>(ERROR_SUCCESS))
      << "cannot write the fixture";
}

// CreateDirectoryW fails on a folder that already exists, so each fixture folder may be made only
// once.
void MakeFolder(const std::wstring& path) { ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)); }

// A directory junction (a mount-point reparse point) at link leading to
// target; a directory symbolic link where the system makes no junction.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  // A directory symbolic link is tried first, with the flag that allows creation without
  // privilege. It is accepted only if the result really carries the reparse-point attribute.
  if (CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | 2 /* unprivileged */) &&
      (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return true;
  }
  // Whatever the failed attempt left is removed, because a junction needs a fresh, empty
  // directory.
  RemoveDirectoryW(link.c_str());
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  // Backup semantics let a directory be opened as a handle, and opening the reparse point itself
  // keeps the handle on the link rather than on anything it leads to.
  HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const std::wstring substitute = L"\\??\\" + target;
  // Both names are stored with their terminating nulls: for target C:\E (4 characters) the
  // substitute has 8, so (9 + 5) * 2 = 28 bytes.
  const size_t pathBytes = (substitute.size() + 1 + target.size() + 1) * sizeof(wchar_t);
  // An 8-byte header (tag, data length, reserved word), then four 16-bit offset and length fields,
  // then the two names.
  std::vector<BYTE> buffer(8 + 8 + pathBytes);
  // Writes a 16-bit value low byte first, the layout the reparse buffer uses.
  auto put16 = [&](size_t at, size_t v) {
    buffer[at] = static_cast<BYTE>(v & 0xFF);
    buffer[at + 1] = static_cast<BYTE>(v >> 8);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  memcpy(buffer.data(), &tag, 4);
  put16(4, 8 + pathBytes);                                 // data length
  put16(8, 0);                                             // substitute name offset
  // Lengths leave out the null, but the print name's offset skips past the substitute's null.
  put16(10, substitute.size() * sizeof(wchar_t));          // and length
  put16(12, (substitute.size() + 1) * sizeof(wchar_t));    // print name offset
  put16(14, target.size() * sizeof(wchar_t));              // and length
  memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  memcpy(buffer.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), target.c_str(),
         (target.size() + 1) * sizeof(wchar_t));
  DWORD returned = 0;
  // FSCTL_SET_REPARSE_POINT turns the empty directory into the junction.
  const BOOL made = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                    static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
  CloseHandle(handle);
  return made && (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The prefix's cache folder setting, which the tests point at a fixture.
constexpr wchar_t kShellFolders[] = L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// Every test gets a fresh undo folder, folders pointing their undo directory there, and a journal
// already started on them.
class CleaningStepsTest : public testing::Test {
 protected:
  // folders_ must hold the undo path before journal_.Start reads it; a test that rebuilds folders_
  // has to set undoDir again.
  void SetUp() override {
    folders_ = test::FoldersWithUndo(undo_.path());
    journal_.Start(folders_);
  }

  std::vector<std::wstring> UndoFiles() const { return test::UndoFilesIn(undo_.path()); }
  std::wstring UndoText() const { return test::UndoTextIn(undo_.path()); }

  // undo_ is declared first, so it already exists when SetUp asks for its path.
  ScratchFolder undo_{L"CleanerUndo"};
  ProgramFolders folders_;
  RegUndoJournal journal_;
  TestHost host_;
};

// ---- CleanDir

TEST_F(CleaningStepsTest, CacheSweepThroughTheShellFolderCountsAndDeletesAllButTheIndexFiles) {
  ScratchFolder root(L"CleanerCache");
  // The folder name carries the word Temporary, so the cache rule accepts it.
  const std::wstring cache = root.path() + L"\\Temporary Internet Files";
  MakeFolder(cache);
  MakeFolder(cache + L"\\Content.IE5");
  MakeFolder(cache + L"\\Content.IE5\\AB12");
  // The two index files are kept; the two swept files total 1048000 + 575 = 1048575 bytes, one
  // byte short of a megabyte.
  WriteFileOfSize(cache + L"\\Desktop.INI", 10);
  WriteFileOfSize(cache + L"\\Content.IE5\\InDeX.dAt", 20);
  WriteFileOfSize(cache + L"\\Content.IE5\\AB12\\page.htm", 1048000);
  WriteFileOfSize(cache + L"\\Content.IE5\\AB12\\script.js", 575);

  // Points the Cache shell-folder value at the fixture so InitPaths picks it up; the fresh folders
  // lose the undo path, which the next line restores.
  test::StringValueOverride setting(kShellFolders, L"Cache", cache);
  folders_ = InitPaths();
  folders_.undoDir = undo_.path();
  const std::wstring& cacheDir = folders_.internetCacheDir;
  // Compared upper-cased because the folder read back may differ in case and gains a final
  // backslash.
  ASSERT_EQ(UpperCaseSystem(cacheDir), UpperCaseSystem(cache + L"\\"));

  // Count mode lists and totals what it would clean but deletes nothing.
  CleanRun scan(host_, CleanMode::Count, CleanVariant::Page, folders_, journal_);
  scan.CleanDir(cacheDir);
  EXPECT_THAT(scan.tempFileList(), ElementsAre(cacheDir + L"Content.IE5\\AB12\\page.htm",
                                               cacheDir + L"Content.IE5\\AB12\\script.js"));
  EXPECT_EQ(scan.found().tempFiles, 2);
  EXPECT_EQ(scan.found().tempBytes, 1048575u);
  EXPECT_EQ(SizePart(scan.found().tempBytes), L" (1023 Kb)");
  // Each folder holding a file is shown, kept files included.
  EXPECT_THAT(host_.shown, UnorderedElementsAre(cacheDir, cacheDir + L"Content.IE5\\",
                                                cacheDir + L"Content.IE5\\AB12\\"));
  EXPECT_TRUE(FileExists(cache + L"\\Content.IE5\\AB12\\page.htm")) << "counting deletes nothing";

  // One more byte brings the found total to exactly 1048576, the point where SizePart switches to
  // Mb.
  WriteFileOfSize(cache + L"\\one.gif", 1);
  CleanRun clean(host_, CleanMode::Delete, CleanVariant::Page, folders_, journal_);
  clean.CleanDir(cacheDir);
  clean.Finish();
  EXPECT_EQ(clean.found().tempBytes, 1048576u);
  EXPECT_EQ(SizePart(clean.found().tempBytes), L" (1 Mb)");
  // Three files cleaned (page.htm, script.js and one.gif); the kept index files are neither found
  // nor cleaned.
  EXPECT_EQ(clean.cleaned().tempFiles, 3);
  EXPECT_EQ(clean.cleaned().tempBytes, 1048576u);
  EXPECT_FALSE(FileExists(cache + L"\\Content.IE5\\AB12\\page.htm"));
  EXPECT_FALSE(FileExists(cache + L"\\one.gif"));
  EXPECT_TRUE(FileExists(cache + L"\\Desktop.INI"));
  EXPECT_TRUE(FileExists(cache + L"\\Content.IE5\\InDeX.dAt"));
  EXPECT_TRUE(UndoFiles().empty()) << "files need no undo record";
}

// A cache folder holding page.htm, beside a folder Elsewhere holding
// precious.doc, which the cache may reach only through a link.
struct CacheBesideElsewhere {
  // root is declared before the paths built from root.path(), and the folders are made in the body
  // after every member is set; declaring root later would build the paths from an unmade folder.
  explicit CacheBesideElsewhere(const std::wstring& name) : root(name) {
    MakeFolder(cache);
    WriteFileOfSize(cache + L"\\page.htm", 10);
    MakeFolder(elsewhere);
    EXPECT_EQ(WriteFileBytes(precious, "keep me", WriteMode::Replace), static_cast<DWORD>(ERROR_SUCCESS));
  }
  // (gone) stands for a file that is missing or unreadable, so a failed check shows it apart from
  // changed content.
  std::string Precious() const { return ReadFileBytes(precious, 100).value_or("(gone)"); }

  ScratchFolder root;
  const std::wstring cache = root.path() + L"\\Temporary Internet Files";
  const std::wstring elsewhere = root.path() + L"\\Elsewhere";
  const std::wstring precious = elsewhere + L"\\precious.doc";
};

TEST_F(CleaningStepsTest, AJunctionInsideTheCacheIsNeitherEnteredNorDeleted) {
  const CacheBesideElsewhere fixture(L"CleanerJunction");
  const std::wstring& cache = fixture.cache;
  // A junction that exists but does not reach precious.doc cannot prove anything, so such a case
  // is skipped.
  if (!MakeJunction(cache + L"\\Link", fixture.elsewhere) || !FileExists(cache + L"\\Link\\precious.doc")) {
    // Wine 8 makes no junction that leads anywhere: this case runs on Windows only.
    RemoveDirectoryW((cache + L"\\Link").c_str());
    GTEST_SKIP() << "the system makes no working junction here";
  }

  CleanRun clean(host_, CleanMode::Delete, CleanVariant::Page, folders_, journal_);
  clean.CleanDir(cache + L"\\");
  // Only page.htm is listed: the junction is neither entered nor listed.
  EXPECT_THAT(clean.tempFileList(), ElementsAre(cache + L"\\page.htm"));
  EXPECT_EQ(fixture.Precious(), "keep me");
  // The junction is removed by itself before the fixture folders go.
  RemoveDirectoryW((cache + L"\\Link").c_str());
}

TEST_F(CleaningStepsTest, AFileLinkInsideTheCacheSurvivesACleanWithItsTargetAndIsNotCounted) {
  const CacheBesideElsewhere fixture(L"CleanerFileLink");
  const std::wstring& cache = fixture.cache;
  // A file link in the cache that leads to precious.doc outside it.
  const test::FileLink link(cache + L"\\linkfile.txt", fixture.precious);
  if (!link.made()) GTEST_SKIP() << "the system makes no file links here";

  CleanRun clean(host_, CleanMode::Delete, CleanVariant::Page, folders_, journal_);
  clean.CleanDir(cache + L"\\");
  clean.Finish();
  EXPECT_EQ(fixture.Precious(), "keep me");
  EXPECT_EQ(ReadFileBytes(cache + L"\\linkfile.txt", 100).value_or("(gone)"), "keep me") << "the link stays";
  EXPECT_FALSE(FileExists(cache + L"\\page.htm"));
  // Found and listed, but not counted as cleaned.
  EXPECT_THAT(clean.tempFileList(), UnorderedElementsAre(cache + L"\\page.htm", cache + L"\\linkfile.txt"));
  // page.htm's 10 bytes are cleaned; the link is found and listed but counted as one failure, and
  // both it and its target stay.
  EXPECT_EQ(clean.cleaned().tempFiles, 1);
  EXPECT_EQ(clean.cleaned().tempBytes, 10u);
  EXPECT_EQ(clean.failed(), 1);
}

TEST_F(CleaningStepsTest, AFolderWithoutTemporaryInItsPathYieldsNothing) {
  ScratchFolder root(L"CleanerNotCache");
  // INetCache carries no Temporary, so the cache rule rejects the folder and CleanDir finds
  // nothing.
  const std::wstring cache = root.path() + L"\\INetCache";
  MakeFolder(cache);
  WriteFileOfSize(cache + L"\\page.htm", 100);
  CleanRun clean(host_, CleanMode::Delete, CleanVariant::Page, folders_, journal_);
  clean.CleanDir(cache + L"\\");
  EXPECT_EQ(clean.found().total(), 0);
  EXPECT_TRUE(FileExists(cache + L"\\page.htm"));
}

TEST_F(CleaningStepsTest, AFileThatCannotBeDeletedIsFoundButNotCleaned) {
  ScratchFolder root(L"CleanerLocked");
  // A lower-case temporary still matches; the path ends with the backslash CleanDir takes.
  const std::wstring cache = root.path() + L"\\temporary files\\";
  MakeFolder(cache);
  WriteFileOfSize(cache + L"open.htm", 100);
  WriteFileOfSize(cache + L"free.htm", 50);
  // Shared for reading only, not for deletion, so open.htm cannot be deleted while this handle is
  // held.
  HANDLE held = CreateFileW((cache + L"open.htm").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  CleanRun clean(host_, CleanMode::Delete, CleanVariant::Page, folders_, journal_);
  clean.CleanDir(cache);
  // Closed only after CleanDir, so the delete was tried while the file was held.
  CloseHandle(held);
  // Both files are found; only free.htm's 50 bytes are cleaned and open.htm counts as one failure.
  EXPECT_EQ(clean.found().tempFiles, 2);
  EXPECT_EQ(clean.cleaned().tempFiles, 1);
  EXPECT_EQ(clean.cleaned().tempBytes, 50u);
  EXPECT_EQ(clean.failed(), 1);
}

// ---- CleanEmptyKeys

TEST_F(CleaningStepsTest, AKeyWithOnlyEmptySubKeysIsOneItemAndKeysWithValuesAnywhereStay) {
  ScratchKey key(L"CleanerEmpty");
  // Hollow holds only empty keys, Leaf is empty, Deep has a value three levels down, and Spaced
  // has a sub-key whose name holds a space.
  for (const wchar_t* sub : {L"\\Hollow\\A\\B", L"\\Hollow\\C", L"\\Leaf", L"\\Deep\\A\\B", L"\\Spaced\\x y"}) {
    HKEY made = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, RegApiPath(key.path() + sub).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &made, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(made);
  }
  key.SetDword(L"\\Deep\\A\\B", L"v", 1);
  // An unnamed default value still counts as a value, so Default stays.
  key.SetString(L"\\Default", L"", L"only a default value");
  // Here the path the names are read from and the path findings are named by are the same.
  const SoftwareTree tree{RegRoot::CurrentUser, key.path() + L"\\", key.path() + L"\\"};

  CleanRun scan(host_, CleanMode::Count, CleanVariant::Page, folders_, journal_);
  scan.CleanEmptyKeys(tree);
  const std::wstring prefix = L"HKEY_CURRENT_USER" + key.path() + L"\\";
  // Hollow is one item even though its tree holds three keys; the listing uses the full root name.
  EXPECT_THAT(scan.registryItemList(), ElementsAre(prefix + L"Hollow", prefix + L"Leaf", prefix + L"Spaced"));
  // Counting writes nothing to the fix script.
  EXPECT_FALSE(scan.fixScript().HasChanges());

  CleanRun clean(host_, CleanMode::Delete, CleanVariant::Page, folders_, journal_);
  clean.CleanEmptyKeys(tree);
  // The fix script opens with REGEDIT4 and a blank line, then gives each deletion as [-key]
  // followed by a blank line.
  EXPECT_THAT(clean.fixScript().lines(),
              ElementsAre(L"REGEDIT4", L"", L"[-" + prefix + L"Hollow]", L"", L"[-" + prefix + L"Leaf]", L"",
                          L"[-" + prefix + L"Spaced]", L""));
  clean.Finish();
  EXPECT_TRUE(clean.journalSaved());
  EXPECT_TRUE(clean.fixScriptImported());
  EXPECT_EQ(clean.cleaned().registryItems, 3);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, key.path() + L"\\Hollow"));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key.path() + L"\\Deep\\A\\B", L"v"));
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, key.path() + L"\\Default"));
  // The undo text records the deleted key's sub-keys, so importing it rebuilds the whole tree.
  EXPECT_NE(UndoText().find(L"[" + prefix + L"Hollow\\A\\B]"), std::wstring::npos) << UndoText();
}

TEST_F(CleaningStepsTest, CancelDuringTheEmptinessCountTakesNothingForThatKey) {
  ScratchKey key(L"CleanerCancelCount");
  // Twenty empty sub-keys make the emptiness count of Big long enough to be cut short.
  for (int i = 0; i < 20; ++i) {
    HKEY made = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, RegApiPath(key.path() + L"\\Big\\k" + std::to_wstring(i)).c_str(), 0,
                    nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr);
    RegCloseKey(made);
  }
  const SoftwareTree tree{RegRoot::CurrentUser, key.path() + L"\\", key.path() + L"\\"};
  // The first pump is the item's own; the count pumps once per key of the tree.
  host_.onPump = [this](int pumps) {
    // Pump 6 falls while the count is still inside Big's tree, before all twenty sub-keys are
    // read, so the count ends Cancelled and Big is never found.
    if (pumps == 6) host_.running = false;
  };
  CleanRun clean(host_, CleanMode::Delete, CleanVariant::Page, folders_, journal_);
  clean.CleanEmptyKeys(tree);
  clean.Finish();
  EXPECT_EQ(clean.found().total(), 0);
  EXPECT_FALSE(clean.fixScript().HasChanges());
  EXPECT_TRUE(UndoFiles().empty());
  // The last sub-key shows that nothing of Big was deleted.
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, key.path() + L"\\Big\\k19"));
}

// ---- CleanApplicationsHistory

TEST_F(CleaningStepsTest, StaleValueWalkReportsOnlyPlainReferencesToMissingFiles) {
  ScratchKey key(L"CleanerStale");
  ScratchFolder existing(L"CleanerExisting.d");
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // A quoted path with arguments naming a missing file is reported.
  key.SetString(L"", L"Missing", L"\"C:\\TuvoraMissing\\gone.exe\" /start");
  // An existing folder and the test's own executable are present, so neither is reported.
  key.SetString(L"", L"Folder", existing.path());
  key.SetString(L"", L"Self", self);
  // The short name, two commas, a leading version digit and an unexpanded variable are each
  // filtered out before any file check.
  key.SetString(L"", L"Tilde", L"C:\\PROGRA~1\\gone.exe");
  key.SetString(L"", L"Commas", L"C:\\TuvoraMissing\\gone.dll,1,2");
  key.SetString(L"", L"Digit", L"1C:\\TuvoraMissing\\gone.exe");
  key.SetString(L"", L"Variable", L"C:\\%TUVORA_NO_SUCH_VARIABLE%\\x.exe");
  // A name holding CR LF cannot be written to the .reg files, so the value is passed over.
  key.SetString(L"", L"Bad\r\nName", L"C:\\TuvoraMissing\\gone.exe");
  key.SetString(L"", L"Expand", L"C:\\TuvoraMissing\\gone2.dll", REG_EXPAND_SZ);
  const char binary[] = "C:\\TuvoraMissing\\gone.exe";
  // Path text stored as REG_BINARY is not a string type and is never judged.
  key.Set(L"", L"Binary", REG_BINARY, binary, sizeof binary);
  // A single comma reads as an icon index, so this missing file is reported.
  key.SetString(L"\\Sub", L"Icon", L"C:\\TuvoraMissing\\gone.ico,3");
  key.SetString(L"\\Vendor\\Policies", L"Path", L"C:\\TuvoraMissing\\policy.exe");

  const std::wstring start = key.path() + L"\\";
  CleanRun page(host_, CleanMode::Count, CleanVariant::Page, folders_, journal_);
  page.CleanApplicationsHistory(RegRoot::CurrentUser, start);
  const std::wstring tag = L"[HKCU]" + start;
  // A key's values (in the registry's order) before its sub-keys.
  EXPECT_THAT(page.registryItemList(), ElementsAre(tag + L"Expand", tag + L"Missing", tag + L"Sub\\Icon",
                                                   tag + L"Vendor\\Policies\\Path"));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key.path(), L"Missing")) << "counting deletes nothing";

  CleanRun scheduler(host_, CleanMode::Count, CleanVariant::Scheduler, folders_, journal_);
  scheduler.CleanApplicationsHistory(RegRoot::CurrentUser, start);
  // The scheduler variant still counts but keeps no item list, which the next check confirms.
  EXPECT_EQ(scheduler.found().registryItems, 3) << "the scheduler never enters a policies key";
  EXPECT_THAT(scheduler.registryItemList(), IsEmpty());
}

TEST_F(CleaningStepsTest, SystemFolderReferencesOfThirtyTwoBitProgramsAreJudgedWhereTheyLead) {
  // What a 32-bit program's COM class or setting names as System32 lives in
  // SysWOW64: it is missing only when it is missing there too.
  ASSERT_TRUE(FolderExists(folders_.winDir + L"SysWOW64"));
  const std::wstring name = L"TuvoraTestWow32Only.dll";
  // Any System32 copy is removed so the name exists only in SysWOW64.
  DeleteFileW((folders_.winDir + L"System32\\" + name).c_str());
  WriteFileOfSize(folders_.winDir + L"SysWOW64\\" + name, 3);
  ScratchKey key(L"CleanerWow");
  const std::wstring server = L"C:\\windows\\system32\\" + name;
  key.SetString(L"\\Wow6432Node\\CLSID\\{TvT}\\InprocServer32", L"", server);
  key.SetString(L"\\Vendor", L"Plugin", L"\"" + server + L"\",1");
  key.SetString(L"\\Vendor", L"Gone", L"C:\\windows\\system32\\TuvoraTestWowNowhere.dll");
  // And the native System32 by the name 32-bit programs give it.
  ASSERT_TRUE(FileExists(folders_.winDir + L"System32\\kernel32.dll"));
  // Sysnative is how 32-bit programs reach the native System32, where kernel32.dll is present.
  key.SetString(L"\\Vendor", L"Native", L"C:\\windows\\Sysnative\\kernel32.dll");

  const std::wstring start = key.path() + L"\\";
  CleanRun clean(host_, CleanMode::Delete, CleanVariant::Page, folders_, journal_);
  clean.CleanApplicationsHistory(RegRoot::CurrentUser, start);
  clean.Finish();
  // The fixture file is removed as soon as the clean ends.
  DeleteFileW((folders_.winDir + L"SysWOW64\\" + name).c_str());
  // Only the reference found in neither System32 nor SysWOW64 is reported and deleted.
  EXPECT_THAT(clean.registryItemList(), ElementsAre(L"[HKCU]" + start + L"Vendor\\Gone"));
  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, key.path() + L"\\Wow6432Node\\CLSID\\{TvT}\\InprocServer32", L""),
            UpperAsciiLetters(server));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key.path() + L"\\Vendor", L"Plugin"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key.path() + L"\\Vendor", L"Gone"));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key.path() + L"\\Vendor", L"Native"));
}

TEST_F(CleaningStepsTest, ACancelledCleanStillSavesItsJournalAndDeletesOnlyWhatWasJournalled) {
  ScratchKey key(L"CleanerCancelClean");
  key.SetString(L"", L"First", L"C:\\TuvoraMissing\\first.exe");
  key.SetString(L"", L"Second", L"C:\\TuvoraMissing\\second.exe");
  // The first count cancels the run, so First is found and journalled and the walk stops before
  // Second.
  host_.onCount = [this] { host_.running = false; };
  CleanRun clean(host_, CleanMode::Delete, CleanVariant::Page, folders_, journal_);
  clean.CleanApplicationsHistory(RegRoot::CurrentUser, key.path() + L"\\");
  clean.Finish();
  EXPECT_TRUE(clean.journalSaved());
  EXPECT_EQ(clean.found().registryItems, 1);
  EXPECT_EQ(clean.cleaned().registryItems, 1);
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key.path(), L"First"));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key.path(), L"Second"));
  ASSERT_EQ(UndoFiles().size(), 1u);
  // The undo text is in .reg syntax, so each backslash of the datum is doubled.
  EXPECT_NE(UndoText().find(L"\"First\"=\"C:\\\\TuvoraMissing\\\\first.exe\""), std::wstring::npos) << UndoText();
}

TEST_F(CleaningStepsTest, FinishingACleanKeepsPumpingWhileItDeletesAndImports) {
  ScratchKey key(L"CleanerFinishPump");
  for (const wchar_t* name : {L"One", L"Two", L"Three"}) {
    // Three stale values, plus the empty key Hollow, make four findings.
    key.SetString(L"", name, std::wstring(L"C:\\TuvoraMissing\\") + name + L".exe");
  }
  HKEY hollow = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, RegApiPath(key.path() + L"\\Hollow\\Empty").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &hollow, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(hollow);
  const SoftwareTree tree{RegRoot::CurrentUser, key.path() + L"\\", key.path() + L"\\"};
  CleanRun clean(host_, CleanMode::Delete, CleanVariant::Page, folders_, journal_);
  clean.CleanApplicationsHistory(RegRoot::CurrentUser, key.path() + L"\\");
  clean.CleanEmptyKeys(tree);
  ASSERT_EQ(clean.found().registryItems, 4);
  // Cancelled now: Finish still runs to its end, pumping on the way.
  host_.running = false;
  const int pumpsBefore = host_.pumps;
  clean.Finish();
  // Finish pumps at least once for each deletion and import step even after the cancel.
  EXPECT_GE(host_.pumps - pumpsBefore, 3);
  EXPECT_TRUE(clean.fixScriptImported());
  EXPECT_EQ(clean.cleaned().registryItems, 4);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, key.path() + L"\\Hollow"));
}

TEST_F(CleaningStepsTest, WhenTheJournalCannotBeSavedNothingInTheRegistryChanges) {
  ScratchKey key(L"CleanerNoJournal");
  key.SetString(L"", L"Stale", L"C:\\TuvoraMissing\\stale.exe");
  // Setting a value creates the key; deleting the value right after leaves Empty as an empty key.
  key.SetString(L"\\Empty", L"", L"x");
  RegDeleteValue(HKEY_CURRENT_USER, key.path() + L"\\Empty", L"");
  // The journal is restarted on a folder that does not exist, so saving it must fail.
  journal_.Start(test::FoldersWithUndo(undo_.path() + L"\\no\\such\\folder"));
  CleanRun clean(host_, CleanMode::Delete, CleanVariant::Page, folders_, journal_);
  clean.CleanEmptyKeys({RegRoot::CurrentUser, key.path() + L"\\", key.path() + L"\\"});
  clean.CleanApplicationsHistory(RegRoot::CurrentUser, key.path() + L"\\");
  clean.Finish();
  EXPECT_FALSE(clean.journalSaved());
  EXPECT_EQ(clean.found().registryItems, 2);
  EXPECT_EQ(clean.cleaned().registryItems, 0);
  // Both findings fail because, with no journal saved, nothing in the registry may change.
  EXPECT_EQ(clean.failed(), 2);
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, key.path(), L"Stale"));
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, key.path() + L"\\Empty"));
  EXPECT_FALSE(FileExists(FixFilePath(folders_.undoDir))) << "no fix script is imported";
}

TEST_F(CleaningStepsTest, ImportingTheUndoFileOfACleanRestoresAnExactExport) {
  ScratchKey key(L"CleanerRoundTrip");
  // Keep names an existing folder and Count is not a string, so both stay.
  key.SetString(L"\\App", L"Keep", L"C:\\windows");
  key.SetDword(L"\\App", L"Count", 7);
  key.SetString(L"\\App", L"Gone", L"C:\\TuvoraMissing\\app \"quoted\".exe");
  key.SetString(L"\\App\\Paths", L"Gone2", L"C:\\TuvoraMissing\\x.dll", REG_EXPAND_SZ);
  // Hollow\Inner is left with no value, so Hollow is one empty-key finding, with Gone and Gone2
  // the other two.
  key.SetString(L"\\Hollow\\Inner", L"", L"x");
  RegDeleteValue(HKEY_CURRENT_USER, key.path() + L"\\Hollow\\Inner", L"");
  // The export file sits one level above the undo folder, so UndoFiles never sees it.
  const std::wstring exportFile = undo_.path() + L"\\..\\TuvoraCleanerExport.reg";
  const std::string before = test::ExportBytes(key.path(), exportFile);
  ASSERT_FALSE(before.empty());

  CleanRun clean(host_, CleanMode::Delete, CleanVariant::Page, folders_, journal_);
  clean.CleanEmptyKeys({RegRoot::CurrentUser, key.path() + L"\\", key.path() + L"\\"});
  clean.CleanApplicationsHistory(RegRoot::CurrentUser, key.path() + L"\\");
  clean.Finish();
  EXPECT_EQ(clean.found().registryItems, 3);
  EXPECT_EQ(clean.cleaned().registryItems, 3);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, key.path() + L"\\Hollow"));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, key.path() + L"\\App", L"Gone"));
  EXPECT_NE(test::ExportBytes(key.path(), exportFile), before);

  const std::vector<std::wstring> files = UndoFiles();
  ASSERT_EQ(files.size(), 1u);
  // Importing the single undo file must give back an export byte for byte equal to the one taken
  // before the clean.
  ASSERT_TRUE(ImportRegFile(folders_.winDir, files[0]));
  EXPECT_EQ(test::ExportBytes(key.path(), exportFile), before);
}

// ---- the users root under FixedUserSid

class FakeUserHive {
 public:
  // Any tree left under the SID by an earlier run is deleted first, and the destructor deletes it
  // again.
  explicit FakeUserHive(const std::wstring& sid) : sid_(sid) { RegDeleteTreeW(HKEY_USERS, sid_.c_str()); }
  ~FakeUserHive() { RegDeleteTreeW(HKEY_USERS, sid_.c_str()); }
  // Copying is forbidden so that only one object deletes the tree.
  FakeUserHive(const FakeUserHive&) = delete;
  FakeUserHive& operator=(const FakeUserHive&) = delete;
  void Set(const std::wstring& sub, const std::wstring& name, const std::wstring& text) const {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_USERS, (sid_ + L"\\Software" + sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // With both name and text empty only the key is made, which is how a test builds an empty key.
    if (!name.empty() || !text.empty()) {
      // The size counts the terminating null, as REG_SZ data carries it.
      RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(key);
  }

 private:
  std::wstring sid_;
};

TEST_F(CleaningStepsTest, TheFixedUsersHiveIsListedCountedJournalledAndCleanedUnderOneSid) {
  const std::wstring sid = L"TuvoraTestSid-11";
  FakeUserHive hive(sid);
  hive.Set(L"\\EmptyKey\\Sub", L"", L"");
  hive.Set(L"\\FullKey\\Deep", L"v", L"plain");
  hive.Set(L"\\Vendor", L"Path", L"C:\\TuvoraMissing\\user.exe");
  // The test SID must pass the rule, or the users root would not be cleaned at all.
  ASSERT_TRUE(IsUsableFixedUserSid(sid));

  CleanRun scan(host_, CleanMode::Count, CleanVariant::Page, folders_, journal_);
  scan.CleanEmptyKeys(UsersSoftware(sid));
  scan.CleanApplicationsHistory(RegRoot::Users, UsersSoftwareKey(sid));
  // Empty keys are listed under the full HKEY_USERS root and stale values under the [HKU] tag,
  // each in the SOFTWARE spelling.
  EXPECT_THAT(scan.registryItemList(), ElementsAre(L"HKEY_USERS\\" + sid + L"\\SOFTWARE\\EmptyKey",
                                                   L"[HKU]\\" + sid + L"\\SOFTWARE\\Vendor\\Path"));

  CleanRun clean(host_, CleanMode::Delete, CleanVariant::Page, folders_, journal_);
  clean.CleanEmptyKeys(UsersSoftware(sid));
  clean.CleanApplicationsHistory(RegRoot::Users, UsersSoftwareKey(sid));
  clean.Finish();
  EXPECT_EQ(clean.cleaned().registryItems, 2);
  EXPECT_FALSE(RegKeyExists(HKEY_USERS, sid + L"\\Software\\EmptyKey"));
  EXPECT_FALSE(RegValueExists(HKEY_USERS, sid + L"\\Software\\Vendor", L"Path"));
  // FullKey keeps its value three levels down, so it and its tree stay.
  EXPECT_TRUE(RegValueExists(HKEY_USERS, sid + L"\\Software\\FullKey\\Deep", L"v"));
  EXPECT_NE(UndoText().find(L"[HKEY_USERS\\" + sid + L"\\SOFTWARE\\EmptyKey\\Sub]"), std::wstring::npos)
      << UndoText();
}

TEST_F(CleaningStepsTest, FixedUserSidNeverNamesTheUsersOwnHiveNorAnotherPath) {
  const std::wstring own = CurrentUserSid();
  ASSERT_FALSE(own.empty());
  EXPECT_TRUE(RegKeyExists(HKEY_USERS, own + L"\\Software")) << "the current user's hive is under its SID";
  // The current user's own SID is refused in any letter case.
  EXPECT_FALSE(IsUsableFixedUserSid(own));
  EXPECT_FALSE(IsUsableFixedUserSid(UpperAsciiLetters(own)));
  EXPECT_TRUE(IsUsableFixedUserSid(kDefaultFixedUserSid));
  EXPECT_FALSE(IsUsableFixedUserSid(L""));
  // A SID that climbs out with .. or carries brackets and CR LF into .reg text is refused.
  EXPECT_FALSE(IsUsableFixedUserSid(L"S-1-5-18\\..\\" + own));
  EXPECT_FALSE(IsUsableFixedUserSid(L"S-1]\r\n[-HKEY_USERS"));
}

}  // namespace
}  // namespace tuvora::cleaner
