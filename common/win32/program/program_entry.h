// The start-up checks the three programs make before any window: the platform
// must be of the NT family, libraries come only from trusted folders, and only
// one instance runs per session, guarded by a named mutex the process holds to
// its end.
#pragma once

#include <windows.h>

#include <string>

#include "common/win32/owned_handle.h"

namespace tuvora {

bool IsNtPlatform();
// The system message box of a non-NT platform (owner: the active window).
void ShowNotNtWarning();

// Libraries are loaded from the system and the program's own folder only,
// never from the working directory.
void RestrictDllSearch();

// What a program with windows does first: restricts the library search, then
// answers whether it may go on; on a non-NT platform it shows the warning and
// answers false, and the program ends.
bool StartOnThisPlatform();

// The system's major version; 0 when the query fails.
int SystemMajorVersion();
// On Windows 6 and later (majorVersion above 5), the current user's
// compatibility-layer value for the running executable, "RUNASADMIN
// ELEVATECREATEPROCESS", written when the executable has none yet: the
// program then runs elevated.
void WriteRunAsAdminLayer(int majorVersion);

class SingleInstance {
 public:
  explicit SingleInstance(const wchar_t* name);
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // False when another process holds the mutex, or has made it with rights
  // this one lacks: the program then ends at once, without a message.
  bool first() const { return first_; }

 private:
  win32::KernelHandle mutex_;
  bool first_ = true;
};

}  // namespace tuvora
