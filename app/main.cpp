// Tuvora: the tune-up wizard. Refuses non-NT systems, runs once per session,
// creates its forms in their fixed order (the main window first: its creation
// opens the language file and makes what the other forms read) and runs the
// message loop until the main window closes. This is where the pages get
// their context, over the objects the main window owns.
#include <windows.h>

#include <memory>

#include "app/forms/main_form.h"
#include "app/forms/shared.h"
#include "app/win/update_files.h"
#include "common/win32/program/program_entry.h"
#include "pages/cleaner/form/cleaner_page.h"
#include "pages/kit/page_kit.h"
#include "pages/memory/form/memory_page.h"
#include "pages/registry/form/registry_page.h"
#include "pages/schedule/form/schedule_dialog.h"
#include "pages/startup/forms/startup_forms.h"
#include "pages/tweaks/form/tweaks_page.h"
#include "pages/undo/form/undo_page.h"
#include "ui/boxes/message_boxes.h"

using namespace tuvora;
using namespace tuvora::app;

namespace {

// One main program per session: a second start ends at once.
constexpr wchar_t kMainMutexName[] = L"Tuvora";

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  if (!StartOnThisPlatform()) return 0;
  const SingleInstance guard(kMainMutexName);
  if (!guard.first()) return 0;

  ui::Application& application = ui::Application::Instance();
  application.Initialize(instance);
  application.SetTitle(L"Tuvora");

  MainForm main;
  main.Create();
  MainShared& shared = main.shared();
  ui::ConfirmBox confirm(main.texts());
  const kit::PageContext pageContext{main.texts(),   *shared.infoBox,    confirm,           shared.wizard,
                                     shared.folders, shared.undoJournal, shared.languageId, shared.windowsMajorVersion};
  startup::TForm2b detailWizard(pageContext);
  startup::TForm2a startup(pageContext, detailWizard);
  startup::TForm2d updateProgress(pageContext);
  // The downloads are judged as the next start judges them: by this build's signer pins.
  updateProgress.SetLibraryTrust([](const std::wstring& path) {
    PinnedSignerTrust trust(BuildSignerPins());
    return trust.Trusted(path);
  });
  startup.SetUpdateWindow(&updateProgress);
  pages::UndoPage undoManager(pageContext);
  pages::RegistryPage registry(pageContext, [&undoManager] { undoManager.ShowModal(); });
  pages::CleanerPage cleaner(pageContext, [&undoManager] { undoManager.ShowModal(); });
  pages::TweaksPage tweaks(pageContext);
  pages::MemoryPage memory(pageContext);
  for (ui::Form* form : std::initializer_list<ui::Form*>{&detailWizard, &startup, &updateProgress, &registry,
                                                          &undoManager, &cleaner, &tweaks, &memory, &confirm}) {
    form->Create();
  }
  shared.confirmBox = &confirm;

  main.SetWizardPages({&startup, &registry, &cleaner, &tweaks, &memory});
  main.SetScheduleDialog([&pageContext, &shared] {
    // The schedule dialog TForm7 is made on demand, over the program's schedule copies.
    pages::ScheduleDialog schedule(pageContext, shared.schedule);
    schedule.Create();
    schedule.ShowModal();
  });
  const int code = application.Run(main);
  shared.confirmBox = nullptr;
  return code;
}
