// Shows one window of the layer until it is closed, for pictures of the layer:
//   ui_gallery.exe info | confirm | detail | controls
#include <windows.h>

#include <string>

#include "ui/boxes/detail_list.h"
#include "ui/boxes/message_boxes.h"
#include "ui/gallery/gallery_form.h"

using namespace tuvora::ui;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int) {
  Application& app = Application::Instance();
  app.Initialize(instance);
  app.SetTitle(L"Tuvora");
  // A null command line counts as empty, which, like any unknown word, opens the gallery form.
  const std::wstring mode = command_line ? command_line : L"";
  EnglishTexts texts;
  if (mode == L"info") {
    InfoBox box(texts);
    // The box gets its message after Create; it then shows modally and the program ends with 0.
    box.Create();
    box.SetMessage(L"Help file not found!");
    box.ShowModal();
  } else if (mode == L"confirm") {
    ConfirmBox box(texts);
    box.Create();
    box.SetMessage(L"Are you sure to skip other steps ?");
    box.ShowModal();
  } else if (mode == L"detail") {
    DetailList list(texts);
    std::vector<std::wstring> lines;
    // Four hundred entries, each made distinct by its number, give a long list.
    for (int i = 1; i <= 400; ++i)
      lines.push_back(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{0000" + std::to_wstring(1000 + i) +
                      L"-0000-0000-C000-000000000046}\\InprocServer32  C:\\WINDOWS\\SYSTEM32\\MISSING" +
                      std::to_wstring(i) + L".DLL");
    list.AddLines(lines);
    list.ShowModal();
  } else {
    GalleryForm gallery;
    gallery.Create();
    // Only the gallery runs the application loop; its result becomes the exit code.
    return app.Run(gallery);
  }
  return 0;
}
