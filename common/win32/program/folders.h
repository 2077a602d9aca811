// The program's folders as one value, which the program sets up once
// (InitPaths; the scheduler InitSchedulerPaths) and hands to what needs
// them, and the path utilities over them with the system's own upper-casing.
//
// Every folder is either empty (the system could not name it: a step that
// needs it is skipped, and no path is ever built from it) or ends in a
// backslash; undoDir alone has no final backslash, callers join it with "\".
// The platform-free rules live in common/path_text.h.
#pragma once

#include <windows.h>

#include <string>

#include "common/path_probe.h"
#include "common/path_text.h"
#include "common/win32/files/executable_folder.h"
#include "common/win32/files/text_file.h"

namespace tuvora {

struct ProgramFolders {
  std::wstring appDir;              // the program folder (ProgramFolder), never the working directory
  std::wstring updateDir;           // appDir + "Update\" (appDir when it cannot be made)
  std::wstring baseDir;             // appDir + "Base\" (appDir when it cannot be made)
  std::wstring winDir;              // the Windows folder
  std::wstring sysDir;              // the system folder
  std::wstring programFilesDir;     // CSIDL_PROGRAM_FILES
  std::wstring programFilesX86Dir;  // CSIDL_PROGRAM_FILESX86 (%PROGRAMFILES(X86)%)
  std::wstring commonFilesDir;      // CSIDL_PROGRAM_FILES_COMMON
  std::wstring appDataDir;          // CSIDL_APPDATA
  std::wstring userProfileDir;      // CSIDL_PROFILE (the parent of AppData is not the profile)
  std::wstring internetCacheDir;    // CSIDL_INTERNET_CACHE
  std::wstring undoDir;             // appDataDir + "Brivane Labs\Tuvora\Undo", no final backslash
};

// The program folder, with a final backslash: the folder of the running
// program's own executable (ExecutableFolder), whatever its working directory
// (the scheduler started by its Run value at logon runs in the system folder,
// a shortcut may name any start folder), so the language files, the help file
// and the update folders are always the program's own. Empty when the system
// cannot name it.
std::wstring ProgramFolder();
// Tests that run a program's windows inside their own process give them a
// folder of their own; an empty folder gives the executable's folder back.
void SetProgramFolder(std::wstring folder);

// The main program's folders: every one above, with undoDir, baseDir and
// updateDir made with their missing parents; a folder that cannot be made
// becomes appDir (undoDir without appDir's final backslash).
ProgramFolders InitPaths();

// The scheduler's own set-up: appDir, winDir and sysDir as InitPaths sets
// them; the program-files, common-files and application-data folders from
// the registry values the system keeps of them (RegistryFolder); the
// profile from the shell; internetCacheDir from the user's "Cache" shell
// folder with "Content.IE5\" below it, or, when that value is missing, from
// the machine's cache "Directory" value. Makes undoDir alone (appDir when
// it cannot be made); updateDir and baseDir stay empty.
ProgramFolders InitSchedulerPaths();

// A shell folder (CSIDL_...) with a final backslash; empty when the shell
// cannot name it.
std::wstring ShellFolder(int csidl);

// A folder named by a registry string value (RegReadStr, so upper-cased in a
// to z) with a final backslash; empty when the value is missing or not an
// absolute local path.
std::wstring RegistryFolder(HKEY root, const std::wstring& keyPath, const std::wstring& name);

// Whether the folder exists, creating it with its missing parents if not.
bool EnsureFolder(const std::wstring& folder);

// The folders as the platform-free utilities take them.
FolderSet FolderSetOf(const ProgramFolders& folders);

// Upper-cases every letter by the system's locale rules.
std::wstring UpperCaseSystem(const std::wstring& text);

// SystemFileExists (common/path_text.h) over the system's FileExists, or
// over the caller's own answers for one path.
bool SystemFileExists(const std::wstring& path, const std::wstring& windowsDir,
                      bool (*fileExists)(const std::wstring& path) = FileExists);

// The system's answers for the judges of file references: the folders
// given, the system's upper-casing, FileExists, FolderExists and whether a
// drive is a present fixed disk (GetDriveType, asked each time).
PathProbe SystemPathProbe(const ProgramFolders& folders);

// The path utilities over the folders, with the system's upper-casing.
std::wstring ExpandPathVariables(const std::wstring& text, const ProgramFolders& folders);
std::wstring CommandToFilePath(const std::wstring& text, const ProgramFolders& folders);

}  // namespace tuvora
