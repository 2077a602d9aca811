// The peer of the first-paint benchmark: one plain window, nothing else.
#include <windows.h>

#include "ui/bare/bare_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  return tuvora::ui::RunBareWindow(instance, L"Tuvora bare peer", true);
}
