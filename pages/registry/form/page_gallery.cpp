// Shows the registry fixer page after a scan, or the undo manager with a
// preview, for pictures of them (not shipped):
//   page_gallery.exe registry|undo
#include <windows.h>

#include <string>

#include "common/win32/folders.h"
#include "common/win32/text_file.h"
#include "pages/kit/standalone_kit.h"
#include "pages/registry/form/registry_page.h"
#include "pages/undo/form/undo_page.h"

using namespace tuvora;

// Starts the undo manager only when the command line is exactly "undo"; an empty or null command
// line, "registry" or any other text opens the registry page after a scan.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  const kit::StandaloneKit kit(instance);
  ui::Application& application = ui::Application::Instance();

  if (std::wstring(commandLine ? commandLine : L"") == L"undo") {
    // Lines of a registry export: a header line, then two key sections whose value lines use
    // doubled backslashes, each section followed by an empty line.
    const std::vector<std::wstring> journal = {
        L"Windows Registry Editor Version 5.00", L"",
        L"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\oldtool.exe]",
        L"@=\"C:\\\\Program Files\\\\Old Tool\\\\oldtool.exe\"", L"\"Path\"=\"C:\\\\Program Files\\\\Old Tool\"", L"",
        L"[HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]",
        L"\"\u041f\u043e\u043c\u043e\u0449\u043d\u0438\u043a\"=\"C:\\\\Tools\\\\helper.exe /tray\"", L""};
    const std::wstring& undoDir = kit.context().folders.undoDir;
    // Both files get the same lines and are written into the context's undo folder before the page
    // is created, replacing any file of the same name.
    SaveUtf16Lines(undoDir + L"\\Undo 26-12-14-01.reg", journal, WriteMode::Replace);
    SaveUtf16Lines(undoDir + L"\\Undo 26-12-15-01.reg", journal, WriteMode::Replace);
    pages::UndoPage undo(kit.context());
    undo.Create();
    return application.Run(undo);
  }
  pages::RegistryPage page(kit.context(), [] {});
  page.Create();
  page.Show();
  // Button 3 is the page's Scan button, so the window shows the page as a finished scan leaves it.
  page.button(3).label->Click();  // Scan
  return application.Run(page);
}
