// Judging a startup row by its location text alone, and the three searches
// of the startup pages for the file a location names. Each search tries the
// Windows and system folders in its own way, as the page, its context menu
// and the detail wizard have always done; they are kept apart on purpose.
// Platform-free: the file system is asked through FileProbe.
#pragma once

#include <functional>
#include <string>

#include "common/path_text.h"
#include "pages/startup/logic/startup_list.h"

namespace tuvora::startup {

// What the judge needs of the machine: the folders (windows and system are
// the Windows and system folders, empty when unknown), the system's upper-casing and
// whether a file (not a folder) exists, and whether a drive (its upper-case
// letter) is a present fixed disk.
struct FileProbe {
  FolderSet folders;
  UpperCaseFunction upperCase = UpperLatinLetters;
  std::function<bool(const std::wstring& path)> fileExists;
  std::function<bool(wchar_t drive)> isFixedDrive = [](wchar_t) { return true; };
};

struct Judgement {
  StartupMark mark = StartupMark::Virus;
  // For User choice: the file found, which the engine is to scan.
  std::wstring file;
};

// isFixedDrive with the first answer for each drive letter remembered. Asking
// the system about a drive is slow (about a millisecond under Wine) and every
// row of a refresh asks about its drive; a drive does not change its kind
// within one refresh, so a refresh asks once per drive.
std::function<bool(wchar_t drive)> RememberDriveAnswers(std::function<bool(wchar_t drive)> isFixedDrive);

// A location that mentions RUNDLL32 or SYSTEM (any case) is System without a
// file test. Otherwise the command's file is sought at its path, then by its
// name in the Windows folder and in the system folder (the system folder
// wins when both hold it): found is User choice, missing is Virus. A path
// that cannot be judged here (IsJudgeablePath: an unexpanded variable, UNC,
// a drive that is not a present fixed disk) and is not in those folders is
// User choice with no file: it may well be there, so it is never a virus.
Judgement JudgeLocation(const std::wstring& location, const FileProbe& probe);

// The context menu's file: the location as it stands when a file is there;
// else the converted command, tried whole after the Windows folder, then
// after the system folder, the first hit winning; else the converted command.
std::wstring MenuFilePath(const std::wstring& location, const FileProbe& probe);

// The detail wizard's file: the location when a file is there; else the
// program name in the Windows folder, then in the system folder; else the
// converted command.
std::wstring DetailFilePath(const std::wstring& program, const std::wstring& location, const FileProbe& probe);

// The text up to its last backslash, without it (the folder of a file path);
// empty when there is no backslash.
std::wstring FolderOf(const std::wstring& path);

}  // namespace tuvora::startup
