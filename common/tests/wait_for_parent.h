/* For helper processes that tests start (C and C++): the process that started
   this one, and a wait that lasts exactly as long as it runs. A helper that
   waits on its parent, never on the clock, is still there for a slow test on a
   loaded machine, and goes with a test that ends or crashes. */
#pragma once

#include <windows.h>
#include <tlhelp32.h>

/* The id of the process that started this one; 0 when it cannot be told. */
static inline DWORD TestParentProcessId(void) {
  DWORD parent = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) {
      parent = entry.th32ParentProcessID;
      break;
    }
  }
  CloseHandle(snapshot);
  return parent;
}

/* Waits until the parent process has ended; 0 at once when it cannot be opened. */
static inline int TestWaitForParentToEnd(void) {
  const DWORD id = TestParentProcessId();
  HANDLE parent = id ? OpenProcess(SYNCHRONIZE, FALSE, id) : NULL;
  if (!parent) return 0;
  WaitForSingleObject(parent, INFINITE);
  CloseHandle(parent);
  return 1;
}
