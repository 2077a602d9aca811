// Shows the disk cleaner page after a scan, for a picture of it (not shipped):
//   cleaner_gallery.exe
// The scan covers the prefix's registry and a fixture cache folder the
// program fills under C:\TuvoraGallery (the picture script removes it).
#include <windows.h>

#include <string>

#include "common/win32/files/text_file.h"
#include "common/win32/program/folders.h"
#include "pages/cleaner/form/cleaner_page.h"
#include "pages/kit/standalone_kit.h"

using namespace tuvora;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const kit::StandaloneKit kit(instance);

  const std::wstring cache = L"C:\\TuvoraGallery\\Temporary Internet Files\\";
  EnsureFolder(cache + L"Content.IE5\\K3P9XQ2A\\");
  const struct {
    const wchar_t* name;
    size_t size;
  } files[] = {{L"Content.IE5\\K3P9XQ2A\\index[1].htm", 48213}, {L"Content.IE5\\K3P9XQ2A\\logo[2].png", 163840},
               {L"Content.IE5\\K3P9XQ2A\\site[1].css", 20480}, {L"Content.IE5\\K3P9XQ2A\\app[3].js", 412672},
               {L"banner[1].gif", 9216}};
  for (const auto& file : files) WriteFileBytes(cache + file.name, std::string(file.size, 'x'), WriteMode::Replace);

  pages::CleanerPage page(kit.context(), [] {}, [&cache](cleaner::CleanMode mode) {
    return pages::PageCleanerSteps(mode, cache, cleaner::ReadFixedUserSid());
  });
  page.Create();
  page.Show();
  page.button(3).label->Click();  // Scan
  return ui::Application::Instance().Run(page);
}
