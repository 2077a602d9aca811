// TuvoraBooster: the tray program that shows the free memory, raises the
// foreground program while the processor is not busy and flushes memory when
// it runs low. Refuses non-NT systems and a second start, then runs its hidden
// window's message loop.
#include <windows.h>

#include "booster/form/booster_form.h"
#include "common/win32/program/program_entry.h"

using namespace tuvora;

namespace {

// Held while the booster runs: a second start finds it and ends.
constexpr wchar_t kBoosterMutexName[] = L"TuvoraBooster";

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  if (!StartOnThisPlatform()) return 0;
  const SingleInstance guard(kBoosterMutexName);
  if (!guard.first()) {
    MessageBoxW(nullptr, L"Program already running !", L"Warning", MB_OK | MB_ICONERROR);
    return 0;
  }
  ui::Application& application = ui::Application::Instance();
  application.Initialize(instance);
  application.SetTitle(kBoosterWindowTitle);
  const auto machine = booster::MakeWinBoosterMachine();
  booster::BoosterForm form(*machine);
  form.Create();
  // The booster lives in the notification area: its window is never shown.
  return application.Run(form, /*show_main_form=*/false);
}
