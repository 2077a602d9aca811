// Tuvora: the tune-up wizard.
#include <windows.h>

#include "app/win/program_entry.h"
#include "ui/bare/bare_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  using namespace tuvora::app;
  RestrictDllSearch();
  if (!IsNtPlatform()) {
    ShowNotNtWarning();
    return 0;
  }
  const SingleInstance guard(kMainMutexName);
  if (!guard.first()) return 0;
  // The wizard's own forms replace this plain window as they are built.
  return tuvora::ui::RunBareWindow(instance, L"Tuvora", true);
}
