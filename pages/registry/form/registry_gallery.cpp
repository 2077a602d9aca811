// Shows the registry fixer page after a scan, for a picture of it (not shipped).
#include <windows.h>

#include "pages/kit/standalone_kit.h"
#include "pages/registry/form/registry_page.h"

using namespace tuvora;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const kit::StandaloneKit kit(instance);
  pages::RegistryPage page(kit.context(), [] {});
  page.Create();
  page.Show();
  page.button(3).label->Click();  // Scan
  return ui::Application::Instance().Run(page);
}
