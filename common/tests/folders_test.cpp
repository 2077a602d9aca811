// Folder set-up in the test prefix and the path utilities over it.
#include "common/win32/folders.h"

#include <shlobj.h>
#include <gtest/gtest.h>

#include "common/tests/test_registry.h"
#include "common/win32/reg_unit.h"
#include "common/win32/text_file.h"

namespace tuvora {
namespace {

// Runs InitPaths with the program folder given as folder.
void InitPathsIn(const std::wstring& folder) {
  SetProgramFolder(folder);
  InitPaths();
  SetProgramFolder(L"");
}

// Runs the call with the working directory moved to folder.
template <typename Call>
void InWorkingDirectory(const std::wstring& folder, Call call) {
  wchar_t previous[MAX_PATH + 1] = {};
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  call();
  SetCurrentDirectoryW(previous);
}

TEST(ProgramFolder, IsTheExecutablesOwnFolderWhateverTheWorkingDirectory) {
  // A program started at logon by its Run value works in the system folder.
  wchar_t system[MAX_PATH + 1] = {};
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  const std::wstring own = ExecutableFolder();
  ASSERT_FALSE(own.empty());
  const std::wstring savedUndo = UndoDir;
  for (void (*init)() : {&InitPaths, &InitSchedulerPaths}) {
    InWorkingDirectory(system, [&] {
      EXPECT_EQ(ProgramFolder(), own);
      init();
    });
    EXPECT_EQ(AppDir, own);
  }
  UndoDir = savedUndo;
  // A test's own folder, and the executable's again.
  test::ScratchFolder folder(L"ProgramFolder");
  SetProgramFolder(folder.path());
  EXPECT_EQ(ProgramFolder(), folder.path() + L"\\");
  SetProgramFolder(L"");
  EXPECT_EQ(ProgramFolder(), own);
}

TEST(InitPaths, SetsEveryFolderAndFallsBackToAppDirWhenAFolderCannotBeMade) {
  test::ScratchFolder folder(L"InitPaths");
  ASSERT_EQ(WriteFileBytes(folder.path() + L"\\Update", "a file, not a folder", WriteMode::CreateNew), 0u);
  InitPathsIn(folder.path());

  EXPECT_EQ(AppDir, folder.path() + L"\\");
  EXPECT_EQ(UpdateDir, AppDir);
  EXPECT_EQ(BaseDir, AppDir + L"Base\\");
  EXPECT_TRUE(FolderExists(BaseDir));
  for (const std::wstring* dir : {&WinDir, &SysDir, &ProgramFilesDir, &ProgramFilesX86Dir, &CommonFilesDir,
                                  &AppDataDir, &UserProfileDir, &InternetCacheDir}) {
    ASSERT_FALSE(dir->empty());
    EXPECT_TRUE(IsLocalAbsolutePath(*dir)) << *dir;
    EXPECT_EQ(dir->back(), L'\\') << *dir;
  }
  EXPECT_EQ(UserProfileDir, ShellFolder(CSIDL_PROFILE));
  EXPECT_NE(UserProfileDir, UpToLastBackslash(AppDataDir.substr(0, AppDataDir.size() - 1)));
  EXPECT_EQ(UndoDir, AppDataDir + L"Brivane Labs\\Tuvora\\Undo");
  EXPECT_TRUE(FolderExists(UndoDir));
}

TEST(CommandToFilePath, ExpandsTheSystemFoldersAndUpperCasesEveryLetter) {
  test::ScratchFolder folder(L"CommandPath");
  InitPathsIn(folder.path());
  EXPECT_EQ(CommandToFilePath(L"%SystemRoot%\\system32\\ctfmon.exe /x"), WinDir + L"SYSTEM32\\CTFMON.EXE");
  EXPECT_EQ(CommandToFilePath(L"\"%ProgramFiles(x86)%\\App\\a.exe\""), ProgramFilesX86Dir + L"APP\\A.EXE");
  EXPECT_EQ(CommandToFilePath(L"c:\\caf\u00e9\\\u00e9t\u00e9.exe"), L"C:\\CAF\u00c9\\\u00c9T\u00c9.EXE");
  EXPECT_EQ(ExpandPathVariables(L"%userprofile%\\x"), UserProfileDir + L"X");
}

TEST(RegistryFolder, AcceptsOnlyAbsoluteLocalFolders) {
  test::ScratchKey key(L"RegistryFolder");
  key.SetString(L"", L"Local", L"c:\\Data");
  key.SetString(L"", L"Unc", L"\\\\server\\share");
  key.SetString(L"", L"Empty", L"");
  EXPECT_EQ(RegistryFolder(HKEY_CURRENT_USER, key.path(), L"Local"), L"C:\\DATA\\");
  EXPECT_EQ(RegistryFolder(HKEY_CURRENT_USER, key.path(), L"Unc"), L"");
  EXPECT_EQ(RegistryFolder(HKEY_CURRENT_USER, key.path(), L"Empty"), L"");
  EXPECT_EQ(RegistryFolder(HKEY_CURRENT_USER, key.path(), L"Missing"), L"");
}

}  // namespace
}  // namespace tuvora
