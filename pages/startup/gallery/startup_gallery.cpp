// Shows the startup manager for pictures of it (not shipped):
//   startup_gallery.exe page     the page with its rows judged
//   startup_gallery.exe detail   the detail wizard over the page's rows
//   startup_gallery.exe progress PORT   the update's progress window while it
//                                fetches from the picture script's FTP server
//                                (127.0.0.1:PORT, login update@slow.test)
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
  const std::wstring command = commandLine ? commandLine : L"";
  if (command.rfind(L"progress ", 0) == 0) {
    startup::TForm2d progress(kit.context());
    progress.Create();
    startup::UpdateServer server;
    server.host = "127.0.0.1";
    server.user = "update@slow.test";
    server.port = static_cast<uint16_t>(_wtoi(command.c_str() + 9));
    progress.SetServer(server);
    progress.RunUpdate(page.page());
    return 0;
  }
  if (command == L"detail") {
    page.page().Refresh();
    detail.details().Fill(page.page().list());
    detail.ShowModal();
  } else {
    page.ShowModal();
  }
  return 0;
}
