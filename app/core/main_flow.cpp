/*
 * Drives the main window through MainWindowHost: the wizard loop, the close path with its optional
 * advert, and the welcome page's keys.
 */
#include "app/core/main_flow.h"

namespace tuvora::app {
namespace {

constexpr std::uint32_t kKeyEnter = 13;
constexpr std::uint32_t kKeyEscape = 27;
constexpr std::uint32_t kKeyF1 = 112;

}  // namespace

bool RunWizardPages(const WizardPages& pages, const bool& quitWizard, MainWindowHost& host) {
  std::size_t step = 0;
  while (step < pages.size()) {
    WizardPage& page = *pages[step];
    page.ShowModal();
    // quitWizard is read by reference after every page, so a page that sets it ends the loop
    // without the schedule or the results.
    if (quitWizard) return false;
    // The startup manager, the first page, has nowhere to go back to.
    if (step > 0 && page.StepResult() == kStepBack) {
      --step;
    } else {
      ++step;
    }
  }
  // Only reached once the last page is left forward.
  host.ShowSchedule();
  host.ShowResults();
  return true;
}

void RunWizard(const WizardPages& pages, const bool& quitWizard, MainWindowHost& host) {
  host.HideMainWindow();
  // The result is ignored: a finished wizard and a quit one both take the close path.
  RunWizardPages(pages, quitWizard, host);
  CloseWithAdvert(host);
}

void CloseWithAdvert(MainWindowHost& host) {
  if (host.AdvertAllowed()) {
    // Hidden first so the advert appears on its own before the close.
    host.HideMainWindow();
    host.ShowAdvert();
  }
  host.CloseMainWindow();
}

WelcomeKey WelcomeKeyAction(std::uint32_t virtualKey) {
  if (virtualKey == kKeyEnter) return WelcomeKey::kNext;
  if (virtualKey == kKeyEscape) return WelcomeKey::kClose;
  if (virtualKey == kKeyF1) return WelcomeKey::kHelp;
  return WelcomeKey::kNone;
}

void HandleWelcomeKey(std::uint32_t virtualKey, const WizardPages& pages, const bool& quitWizard,
                      MainWindowHost& host) {
  switch (WelcomeKeyAction(virtualKey)) {
    case WelcomeKey::kNext: RunWizard(pages, quitWizard, host); break;
    case WelcomeKey::kClose: host.CloseMainWindow(); break;
    case WelcomeKey::kHelp: host.ShowHelp(); break;
    case WelcomeKey::kNone: break;
  }
}

}  // namespace tuvora::app
