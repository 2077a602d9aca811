// TuvoraSchedule: runs the registry checks and cleaning steps unattended at
// the time the schedule dialog set. One instance per desktop; it ends at once,
// silently and with exit code 0, whenever it is not due.
#include <windows.h>

#include "common/win32/program/program_entry.h"
#include "scheduler/forms/schedule_window.h"
#include "scheduler/win/schedule_store.h"
#include "ui/boxes/message_boxes.h"
#include "ui/core/application.h"

using namespace tuvora;
using namespace tuvora::schedule;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  RestrictDllSearch();
  const SingleInstance guard(kScheduleWindowTitle);
  if (!guard.first()) return 0;
  // Written before the schedule is looked at, so also when it is off.
  WriteRunAsAdminLayer(SystemMajorVersion());
  const DueDecision due = DecideDue(ReadStoredSchedule(), LocalNow());
  if (!due.due) return 0;

  ui::Application& application = ui::Application::Instance();
  application.Initialize(instance);
  application.SetTitle(L"Tuvora Schedule");
  // Unattended: an error is never put in front of the user as a box.
  application.SetErrorReporter([](const std::wstring&) {});
  ScheduleWindow window(due, {});
  window.Create();
  ui::ConfirmBox stopBox(window.texts(), L"TForm2", {L"Stop", L"Stop"}, {L"Cancel", L"Cancel"});
  stopBox.Create();
  window.SetStopBox(&stopBox);
  application.SetMessageHook([&window](MSG& message, bool& handled) { window.SeeMessage(message, handled); });
  application.Run(window, /*show=*/false);
  application.SetMessageHook({});
  return 0;
}
