// Shows the startup manager for pictures of it (not shipped):
//   startup_gallery.exe page     the page with its rows judged
//   startup_gallery.exe detail   the detail wizard over the page's rows
// The rows are whatever the prefix's startup sources hold; the picture script
// adds its own to them. The wizard is shown on its own: under Wine on Xvfb any
// window shown over another one stays black on the screen (a plain static
// window under the system's own message box does the same).
#include <windows.h>

#include <string>

#include "app/forms/shared.h"
#include "pages/startup/forms/startup_forms.h"
#include "ui/boxes/message_boxes.h"

using namespace tuvora;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  app::StartWithoutMainWindow(instance);

  bool quit = false;
  const startup::StartupFormContext context{app::Texts(), *app::Shared().infoBox, *app::Shared().confirmBox, quit,
                                            app::Shared().languageId};
  startup::TForm2b detail(context);
  startup::TForm2a page(context, detail);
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
