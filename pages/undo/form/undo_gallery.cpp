// Shows the undo manager with two undo files and the preview of one, for a
// picture of it (not shipped).
#include <windows.h>

#include <string>
#include <vector>

#include "common/win32/files/text_file.h"
#include "pages/kit/standalone_kit.h"
#include "pages/undo/form/undo_page.h"

using namespace tuvora;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const kit::StandaloneKit kit(instance);
  // One journal with two keys and a non-ASCII value name is written under two dated names. The
  // list then has two rows, and the first one's text fills the preview.
  const std::vector<std::wstring> journal = {
      L"Windows Registry Editor Version 5.00", L"",
      L"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\oldtool.exe]",
      L"@=\"C:\\\\Program Files\\\\Old Tool\\\\oldtool.exe\"", L"\"Path\"=\"C:\\\\Program Files\\\\Old Tool\"", L"",
      L"[HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]",
      L"\"\u041f\u043e\u043c\u043e\u0449\u043d\u0438\u043a\"=\"C:\\\\Tools\\\\helper.exe /tray\"", L""};
  // The undo folder comes from the standalone kit's context. Both files are written there before
  // the page is created, so its first listing finds them.
  const std::wstring& undoDir = kit.context().folders.undoDir;
  SaveUtf16Lines(undoDir + L"\\Undo 26-12-14-01.reg", journal, WriteMode::Replace);
  SaveUtf16Lines(undoDir + L"\\Undo 26-12-15-01.reg", journal, WriteMode::Replace);
  pages::UndoPage undo(kit.context());
  undo.Create();
  // Hands the page to the application's message loop; the loop's result becomes the program's exit
  // code.
  return ui::Application::Instance().Run(undo);
}
