// Tuvora: the tune-up wizard.
#include <windows.h>

#include "ui/bare/bare_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // The wizard's own forms replace this plain window as they are built.
  return tuvora::ui::RunBareWindow(instance, L"Tuvora", true);
}
