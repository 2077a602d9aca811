// Shows the scheduler's windows and the schedule dialog, for pictures of them
// (not shipped):
//   scheduler_gallery.exe running|finished|stop|weekly|once
// The runs walk the prefix's checks without the font steps (a fresh prefix
// keeps its bitmap fonts outside the Fonts folder) and clean a fixture cache
// folder under C:\TuvoraGallery and a fixture key (the picture script
// removes both); "running" and "stop" hold the run in its third group.
#include <windows.h>

#include <string>

#include "common/win32/files/text_file.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "pages/kit/standalone_kit.h"
#include "pages/schedule/form/schedule_dialog.h"
#include "scheduler/forms/schedule_window.h"
#include "scheduler/win/schedule_store.h"

using namespace tuvora;
using namespace tuvora::schedule;

namespace {

constexpr wchar_t kGalleryKey[] = L"\\Software\\TuvoraGallery\\";

int ShowRun(HINSTANCE instance, const std::wstring& mode) {
  ui::Application& application = ui::Application::Instance();
  application.Initialize(instance);
  const std::wstring cache = L"C:\\TuvoraGallery\\Temporary Internet Files\\";
  EnsureFolder(cache + L"Content.IE5\\K3P9XQ2A\\");
  for (const wchar_t* name : {L"index[1].htm", L"logo[2].png", L"app[3].js"}) {
    WriteFileBytes(cache + L"Content.IE5\\K3P9XQ2A\\" + name, std::string(4096, 'x'), WriteMode::Replace);
  }
  RegWriteStr(HKEY_CURRENT_USER, L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", L"Cache",
              L"C:\\TuvoraGallery\\Temporary Internet Files");
  RegWriteStr(HKEY_CURRENT_USER, kGalleryKey, L"LastDocument", L"C:\\TuvoraGallery\\Missing\\report.doc");
  RunScope scope;
  for (const registry::CheckStep& step : registry::CheckSteps()) {
    if (step.run != registry::CheckSteps()[5].run && step.run != registry::CheckSteps()[6].run) scope.steps.push_back(step);
  }
  scope.staleValueRoots = {{RegRoot::CurrentUser, kGalleryKey}};
  // The clock of the close never moves: the finished window stays for its picture.
  ScheduleWindow window({true, 0, 0}, {LocalNow, [] { return uint64_t{0}; }}, scope);
  window.Create();
  ui::ConfirmBox stopBox(window.texts(), L"TForm2", {L"Stop", L"Stop"}, {L"Cancel", L"Cancel"});
  stopBox.Create();
  window.SetStopBox(&stopBox);
  bool held = false;
  window.onPump = [&] {
    if (held || mode == L"finished" || window.Find<ui::Label>("label3a")->font_colour() != ui::Rgb(0, 0, 255)) return;
    held = true;
    if (mode == L"stop") window.button(1).label->Click();
    // Hold the run here, the window answering, until the picture is taken.
    while (true) {
      application.ProcessMessages();
      Sleep(20);
    }
  };
  return application.Run(window, false);
}

int ShowDialog(HINSTANCE instance, int mode) {
  const kit::StandaloneKit kit(instance);
  ScheduleValues values;
  values.enabled = true;
  values.mode = mode;
  values.date = LocalNow();
  values.time = 20.5 / 24.0;
  values.days = L"0101010";
  pages::ScheduleDialog dialog(kit.context(), values, {LocalNow, [](const std::wstring&) {}, L"", [](unsigned long) { return true; }});
  dialog.Create();
  dialog.ShowModal();
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command, int) {
  const std::wstring mode = command ? command : L"";
  if (mode == L"weekly") return ShowDialog(instance, kModeWeekly);
  if (mode == L"once") return ShowDialog(instance, kModeOnce);
  return ShowRun(instance, mode.empty() ? std::wstring(L"finished") : mode);
}
