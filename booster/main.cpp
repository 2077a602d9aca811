// TuvoraBooster: tray program that keeps the foreground program fast.
#include <windows.h>

#include "ui/bare/bare_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // Without its tray icon and boost loop the booster has nothing to do yet.
  return tuvora::ui::CreateAndCloseBareWindow(instance, L"TuvoraBooster");
}
