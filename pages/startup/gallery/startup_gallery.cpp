// Shows the startup manager for pictures of it (not shipped):
//   startup_gallery.exe page     the page with its rows judged
//   startup_gallery.exe detail   the detail wizard over the page's rows
// The rows are whatever the prefix's startup sources hold; the picture script
// adds its own to them. The wizard is shown on its own: under Wine on Xvfb any
// window shown over another one stays black on the screen (a plain static
// window under the system's own message box does the same).
#include <windows.h>

#include <string>

#include "pages/kit/standalone_kit.h"
#include "pages/startup/forms/startup_forms.h"

using namespace tuvora;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  const kit::StandaloneKit kit(instance);
  startup::TForm2b detail(kit.context());
  startup::TForm2a page(kit.context(), detail);
  detail.Create();
  page.Create();
  if (std::wstring(commandLine ? commandLine : L"") == L"detail") {
    page.page().Refresh();
    detail.details().Fill(page.page().list());
    detail.ShowModal();
  } else {
    page.ShowModal();
  }
  return 0;
}
