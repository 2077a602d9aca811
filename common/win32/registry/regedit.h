// Running the system's registry editor on .reg files, and the lock that
// keeps the main program and the scheduler from interleaving their saves
// and imports.
//
// Under Wine (and so in every test) the editor's exit code says nothing:
// results are checked in the registry or in the files, never taken from it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "common/limits.h"
#include "common/reg_script.h"
#include "common/win32/owned_handle.h"

namespace tuvora {

// Starts windowsDir + "regedit.exe" (the Windows folder with its final
// backslash; none when it is empty) with commandLine as its whole command line
// (nothing put in front), no handle inheritance, detached, at high priority,
// its window hidden, in the caller's environment and folder; waits for it
// at most waitMs (10 seconds unless told). An editor still running then is
// ended, so that it changes nothing after its caller has reported and let
// the .reg file lock go. Answers whether it started and ended by itself
// within that time. pump, when given, handles the window messages that
// arrive meanwhile, so the window that waits stays responsive.
bool RunRegedit(const std::wstring& windowsDir, const std::wstring& commandLine,
                DWORD waitMs = limits::kRegeditWaitMs, const std::function<void()>& pump = {});

// Imports a .reg file silently: RunRegedit(" /s \"file\""), waiting at most
// RegImportWaitMs(); false when the editor did not start or did not end in
// that time.
bool ImportRegFile(const std::wstring& windowsDir, const std::wstring& file,
                   const std::function<void()>& pump = {});

// How long an import waits: limits::kRegImportWaitMs unless a stand-in is in place.
DWORD RegImportWaitMs();

// Tests only: while it lives, RunRegedit starts program in place of the
// system's registry editor and an import waits at most importWaitMs.
class RegeditStandIn {
 public:
  RegeditStandIn(std::wstring program, DWORD importWaitMs);
  ~RegeditStandIn();
  RegeditStandIn(const RegeditStandIn&) = delete;
  RegeditStandIn& operator=(const RegeditStandIn&) = delete;
};

// Waits ms milliseconds, calling pump (when given) as window messages arrive.
void WaitPumping(DWORD ms, const std::function<void()>& pump);

// Exports root + keyPath (one final backslash removed: Wine writes nothing
// for a key ending in one) to file, deleting an old file first. Answers
// whether the editor ended in time and the file exists; a missing key gives
// no file. A key path that IsSafeRegKeyPath refuses is not exported.
bool ExportRegKey(const std::wstring& windowsDir, RegRoot root, const std::wstring& keyPath,
                  const std::wstring& file);

// Held while a .reg file is saved, waited for or imported, so the main
// program and the scheduler take turns (a named mutex; re-entrant in one
// thread). held() is false when the other program kept it too long: the
// caller then does not make its change.
class RegFileLock {
 public:
  explicit RegFileLock(DWORD waitMs = limits::kRegFileLockWaitMs);
  ~RegFileLock();
  RegFileLock(const RegFileLock&) = delete;
  RegFileLock& operator=(const RegFileLock&) = delete;
  bool held() const { return held_; }

 private:
  win32::KernelHandle mutex_;
  bool held_ = false;
};

inline constexpr wchar_t kRegFileMutexName[] = L"TuvoraRegFiles";

}  // namespace tuvora
