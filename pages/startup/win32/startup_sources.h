// Reading the seven startup sources into a StartupList, in this order:
//   1 HKCU Run   2 HKCU RunOnce   3 HKLM Run   4 HKLM RunOnce     value names
//   5 the user's Startup folder   6 the common Startup folder      *.lnk files
//   7 on Windows 6.x only: the disabled entries the system
//     configuration tool keeps under HKLM ...\MSConfig\startupreg  sub-keys
// Registry data is read through RegReadStr (so a to z upper-cased); value
// names and file names keep their case. No window is needed: the caller
// passes its message pump, run once before each entry.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <functional>
#include <string>

#include "common/win32/program/folders.h"
#include "pages/startup/logic/judge.h"
#include "pages/startup/logic/startup_list.h"

namespace tuvora::startup {

// The user's and the common Startup folder, each with a final backslash;
// empty when unnamed (that source is skipped).
struct StartupFolders {
  std::wstring user;    // UserStartupDir
  std::wstring common;  // CommonStartupDir
};

// The Startup folders from the "Startup" and "Common Startup" Shell Folders
// values; a value that is missing, empty or not an absolute local path
// leaves its folder empty.
StartupFolders InitStartupFolders();

// The logon name of the current user, up to its first control character.
std::wstring GetCurrentUser();

struct SourceTexts {
  std::wstring userName;  // per-user rows' user column
  std::wstring allUsers;  // machine-wide rows' user column ("All users")
};

// Empties list and reads every source into it, the shortcuts from the
// Startup folders given. windowsMajorVersion decides whether the disabled
// entries are read (exactly 6).
void ReadStartupSources(StartupList& list, const SourceTexts& texts, const StartupFolders& folders,
                        int windowsMajorVersion, const std::function<void()>& pump);

// The target path of one shortcut as stored (SLGP_RAWPATH), or empty when it
// does not load. COM must be initialised on the thread (ShortcutReader does).
class ShortcutReader {
 public:
  ShortcutReader();
  ~ShortcutReader();
  ShortcutReader(const ShortcutReader&) = delete;
  ShortcutReader& operator=(const ShortcutReader&) = delete;
  std::wstring Target(const std::wstring& path);

 private:
  bool comStarted_ = false;
  IShellLinkW* link_ = nullptr;
  IPersistFile* file_ = nullptr;
};

// The probe of the running system: the folders given, the system's
// upper-casing and GetFileAttributes.
FileProbe SystemFileProbe(const ProgramFolders& folders);

}  // namespace tuvora::startup
