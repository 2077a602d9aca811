// Folder set-up in the test prefix and the path utilities over it.
#include "common/win32/program/folders.h"

#include <shlobj.h>
#include <gtest/gtest.h>

#include "common/tests/test_registry.h"
#include "common/win32/files/text_file.h"
#include "common/win32/registry/reg_unit.h"

namespace tuvora {
namespace {

// Runs InitPaths with the program folder given as folder.
ProgramFolders InitPathsIn(const std::wstring& folder) {
  // The empty string handed over afterwards brings ProgramFolder back to the executable's folder,
  // so later tests see the usual folder.
  SetProgramFolder(folder);
  const ProgramFolders folders = InitPaths();
  SetProgramFolder(L"");
  return folders;
}

// Runs the call with the working directory moved to folder.
template <typename Call>
void InWorkingDirectory(const std::wstring& folder, Call call) {
  wchar_t previous[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  call();
  // A failed ASSERT inside the call returns only from the call, so the previous directory is still
  // put back.
  SetCurrentDirectoryW(previous);
}

TEST(ProgramFolder, IsTheExecutablesOwnFolderWhateverTheWorkingDirectory) {
  // A program started at logon by its Run value works in the system folder.
  wchar_t system[MAX_PATH + 1] = {};
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::wstring own = ExecutableFolder();
  ASSERT_FALSE(own.empty());
  // Both initialisers run with the system folder as working directory, and each must still give
  // the executable's folder as appDir.
  for (ProgramFolders (*init)() : {&InitPaths, &InitSchedulerPaths}) {
    ProgramFolders folders;
    InWorkingDirectory(system, [&] {
      EXPECT_EQ(ProgramFolder(), own);
      folders = init();
    });
    EXPECT_EQ(folders.appDir, own);
  }
  // A test's own folder, and the executable's again.
  test::ScratchFolder folder(L"ProgramFolder");
  SetProgramFolder(folder.path());
  // A folder set this way is reported with a final backslash added.
  EXPECT_EQ(ProgramFolder(), folder.path() + L"\\");
  SetProgramFolder(L"");
  EXPECT_EQ(ProgramFolder(), own);
}

TEST(InitPaths, SetsEveryFolderAndFallsBackToAppDirWhenAFolderCannotBeMade) {
  test::ScratchFolder folder(L"InitPaths");
  // A plain file named Update sits where the update folder would be made. The folder cannot be
  // made, so updateDir falls back to appDir.
  ASSERT_EQ(WriteFileBytes(folder.path() + L"\\Update", "a file, not a folder", WriteMode::CreateNew), 0u);
  const ProgramFolders f = InitPathsIn(folder.path());

  EXPECT_EQ(f.appDir, folder.path() + L"\\");
  EXPECT_EQ(f.updateDir, f.appDir);
  EXPECT_EQ(f.baseDir, f.appDir + L"Base\\");
  EXPECT_TRUE(FolderExists(f.baseDir));
  for (const std::wstring* dir : {&f.winDir, &f.sysDir, &f.programFilesDir, &f.programFilesX86Dir,
                                  &f.commonFilesDir, &f.appDataDir, &f.userProfileDir, &f.internetCacheDir}) {
    ASSERT_FALSE(dir->empty());
    EXPECT_TRUE(IsLocalAbsolutePath(*dir)) << *dir;
    EXPECT_EQ(dir->back(), L'\\') << *dir;
  }
  EXPECT_EQ(f.userProfileDir, ShellFolder(CSIDL_PROFILE));
  // Cutting the last part off appDataDir gives its parent folder, which is not the profile. So the
  // profile must match the shell's folder instead.
  EXPECT_NE(f.userProfileDir, UpToLastBackslash(f.appDataDir.substr(0, f.appDataDir.size() - 1)));
  // Unlike the folders checked above, undoDir has no final backslash.
  EXPECT_EQ(f.undoDir, f.appDataDir + L"Brivane Labs\\Tuvora\\Undo");
  EXPECT_TRUE(FolderExists(f.undoDir));
}

TEST(CommandToFilePath, ExpandsTheSystemFoldersAndUpperCasesEveryLetter) {
  test::ScratchFolder folder(L"CommandPath");
  const ProgramFolders f = InitPathsIn(folder.path());
  // The arguments after the file name are dropped, and the variable becomes winDir with its own
  // final backslash.
  EXPECT_EQ(CommandToFilePath(L"%SystemRoot%\\system32\\ctfmon.exe /x", f), f.winDir + L"SYSTEM32\\CTFMON.EXE");
  EXPECT_EQ(CommandToFilePath(L"\"%ProgramFiles(x86)%\\App\\a.exe\"", f), f.programFilesX86Dir + L"APP\\A.EXE");
  // Upper-casing reaches letters beyond ASCII: é becomes É.
  EXPECT_EQ(CommandToFilePath(L"c:\\caf\u00e9\\\u00e9t\u00e9.exe", f), L"C:\\CAF\u00c9\\\u00c9T\u00c9.EXE");
  EXPECT_EQ(ExpandPathVariables(L"%userprofile%\\x", f), f.userProfileDir + L"X");
}

TEST(RegistryFolder, AcceptsOnlyAbsoluteLocalFolders) {
  test::ScratchKey key(L"RegistryFolder");
  key.SetString(L"", L"Local", L"c:\\Data");
  key.SetString(L"", L"Unc", L"\\\\server\\share");
  key.SetString(L"", L"Empty", L"");
  // An accepted folder comes back upper-cased with a final backslash. A UNC path, an empty value
  // and a missing value all give an empty string.
  EXPECT_EQ(RegistryFolder(HKEY_CURRENT_USER, key.path(), L"Local"), L"C:\\DATA\\");
  EXPECT_EQ(RegistryFolder(HKEY_CURRENT_USER, key.path(), L"Unc"), L"");
  EXPECT_EQ(RegistryFolder(HKEY_CURRENT_USER, key.path(), L"Empty"), L"");
  EXPECT_EQ(RegistryFolder(HKEY_CURRENT_USER, key.path(), L"Missing"), L"");
}

}  // namespace
}  // namespace tuvora
