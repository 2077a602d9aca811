/* A registry editor that hangs: it never ends by itself, and while it runs
   it holds the mutex "TuvoraTestHungRegedit-<its parent's process id>", so
   the test that started it can tell whether it still runs (tests of other
   programs may run their own at the same time). */
#include <windows.h>
#include <tlhelp32.h>
#include <wchar.h>

static DWORD ParentProcessId(void) {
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

int main(void) {
  wchar_t name[64];
  swprintf(name, 64, L"TuvoraTestHungRegedit-%lu", (unsigned long)ParentProcessId());
  HANDLE alive = CreateMutexW(NULL, TRUE, name);
  (void)alive;
  Sleep(INFINITE);
  return 0;
}
