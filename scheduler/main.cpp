// TuvoraSchedule: runs the registry checks and cleaning steps unattended.
#include <windows.h>

#include "ui/bare/bare_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // No unattended run exists yet, so the scheduler is never due: it ends at once.
  return tuvora::ui::CreateAndCloseBareWindow(instance, L"TuvoraSchedule");
}
