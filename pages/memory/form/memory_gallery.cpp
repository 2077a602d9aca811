// Shows the memory boost page, for pictures (not shipped):
//   memory_gallery.exe          the page as the wizard shows it
//   memory_gallery.exe flush    the page after one flush
#include <windows.h>

#include <string>

#include "pages/kit/standalone_kit.h"
#include "pages/memory/form/memory_page.h"

using namespace tuvora;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command, int) {
  const kit::StandaloneKit kit(instance);
  pages::MemoryPage page(kit.context());
  page.Create();
  page.Show();
  if (std::wstring(command) == L"flush") page.Find<ui::Label>("Label4b")->Click();
  return ui::Application::Instance().Run(page);
}
