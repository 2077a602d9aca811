// The program's folders, held in globals that every page reads, and the
// path utilities over them with the system's own upper-casing.
//
// Every folder global is either empty (the system could not name it: a step
// that needs it is skipped, and no path is ever built from it) or ends in a
// backslash; UndoDir alone has no final backslash, callers join it with "\".
// The platform-free rules live in common/path_text.h. The scheduler fills
// the same globals with its own set-up (RegistryFolder for the folders it
// takes from registry values).
#pragma once

#include <windows.h>

#include <string>

#include "common/path_probe.h"
#include "common/path_text.h"
#include "common/win32/text_file.h"

namespace tuvora {

extern std::wstring AppDir;              // the program folder (ProgramFolder), never the working directory
extern std::wstring UpdateDir;           // AppDir + "Update\" (AppDir when it cannot be made)
extern std::wstring BaseDir;             // AppDir + "Base\" (AppDir when it cannot be made)
extern std::wstring WinDir;              // the Windows folder
extern std::wstring SysDir;              // the system folder
extern std::wstring ProgramFilesDir;     // CSIDL_PROGRAM_FILES
extern std::wstring ProgramFilesX86Dir;  // CSIDL_PROGRAM_FILESX86 (%PROGRAMFILES(X86)%)
extern std::wstring CommonFilesDir;      // CSIDL_PROGRAM_FILES_COMMON
extern std::wstring AppDataDir;          // CSIDL_APPDATA
extern std::wstring UserProfileDir;      // CSIDL_PROFILE (the parent of AppData is not the profile)
extern std::wstring InternetCacheDir;    // CSIDL_INTERNET_CACHE
extern std::wstring UndoDir;             // AppDataDir + "Brivane Labs\Tuvora\Undo", no final backslash
extern std::wstring UserStartupDir;      // set by the startup manager
extern std::wstring CommonStartupDir;    // set by the startup manager
extern int WindowsMajorVersion;          // set by the main window; 0 when unknown

// The folder of the running executable, with a final backslash; empty when
// the system cannot name it. The programs start each other from there and
// name it in their Run values.
std::wstring ExecutableFolder();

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

// Sets every folder above but the last three and creates UndoDir, BaseDir
// and UpdateDir with their missing parents; a folder that cannot be made
// becomes AppDir (UndoDir without AppDir's final backslash).
void InitPaths();

// The scheduler's own set-up: AppDir, WinDir and SysDir as InitPaths sets
// them; the program-files, common-files and application-data folders from
// the registry values the system keeps of them (RegistryFolder); the
// profile from the shell; InternetCacheDir from the user's "Cache" shell
// folder with "Content.IE5\" below it, or, when that value is missing, from
// the machine's cache "Directory" value. Creates UndoDir alone (AppDir when
// it cannot be made); UpdateDir and BaseDir stay empty.
void InitSchedulerPaths();

// A shell folder (CSIDL_...) with a final backslash; empty when the shell
// cannot name it.
std::wstring ShellFolder(int csidl);

// A folder named by a registry string value (RegReadStr, so upper-cased in a
// to z) with a final backslash; empty when the value is missing or not an
// absolute local path.
std::wstring RegistryFolder(HKEY root, const std::wstring& keyPath, const std::wstring& name);

// Whether the folder exists, creating it with its missing parents if not.
bool EnsureFolder(const std::wstring& folder);

// The globals as the platform-free utilities take them.
FolderSet CurrentFolders();

// Upper-cases every letter by the system's locale rules.
std::wstring UpperCaseSystem(const std::wstring& text);

// SystemFileExists (common/path_text.h) over the system's FileExists, or
// over the caller's own answers for one path.
bool SystemFileExists(const std::wstring& path, const std::wstring& windowsDir,
                      bool (*fileExists)(const std::wstring& path) = FileExists);

// The system's answers for the judges of file references: the folder
// globals as they are now, the system's upper-casing, FileExists,
// FolderExists and whether a drive is a present fixed disk (GetDriveType,
// asked each time).
PathProbe SystemPathProbe();

// The path utilities over the folder globals.
std::wstring ExpandPathVariables(const std::wstring& text);
std::wstring CommandToFilePath(const std::wstring& text);

}  // namespace tuvora
