/* A registry editor that hangs: it never ends by itself, and while it runs
   it holds the mutex "TuvoraTestHungRegedit-<its parent's process id>", so
   the test that started it can tell whether it still runs (tests of other
   programs may run their own at the same time). */
#include <wchar.h>

#include "common/tests/wait_for_parent.h"

int main(void) {
  wchar_t name[64];
  swprintf(name, 64, L"TuvoraTestHungRegedit-%lu", (unsigned long)TestParentProcessId());
  HANDLE alive = CreateMutexW(NULL, TRUE, name);
  (void)alive;
  Sleep(INFINITE);
  return 0;
}
