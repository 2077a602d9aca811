// The main window's behaviour without its windows: the wizard loop over the
// five pages, the close path with the optional advert, the keys of the welcome
// page and the blinking of the Next highlight. The real window and tests each
// supply a MainWindowHost.
#pragma once

#include <array>
#include <cstdint>

#include "pages/kit/wizard_contract.h"

namespace tuvora::app {

// The pages' side of the loop (ShowModal, StepResult and its values) is the page kit's.
using kit::kStepBack;
using kit::kStepNext;
using kit::kStepShown;
using kit::WizardPage;

// The order of the pages: startup manager, registry fixer, disk cleaner,
// tweaks, memory boost.
inline constexpr std::size_t kWizardPageCount = 5;
using WizardPages = std::array<WizardPage*, kWizardPageCount>;

class MainWindowHost {
 public:
  virtual ~MainWindowHost() = default;
  virtual void HideMainWindow() = 0;
  virtual void CloseMainWindow() = 0;
  // Reads ShowPrimeWindow at the moment of closing.
  virtual bool AdvertAllowed() = 0;
  virtual void ShowAdvert() = 0;    // creates, shows modally and releases the advert
  virtual void ShowSchedule() = 0;  // the same for the schedule dialog
  virtual void ShowResults() = 0;   // the same for the results window
  virtual void ShowHelp() = 0;
};

// Shows the pages in order, one step back after a page left with kStepBack,
// and stops as soon as quitWizard is set after a page; when the memory boost
// page is left forward, the schedule dialog and the results follow. Answers
// whether the wizard ran to its end (false: the user quit).
bool RunWizardPages(const WizardPages& pages, const bool& quitWizard, MainWindowHost& host);

// The Next button (and Enter): hide the welcome page, run the wizard, then the
// close path. Every route out of the wizard ends in the close path.
void RunWizard(const WizardPages& pages, const bool& quitWizard, MainWindowHost& host);

// The Close button: the advert when ShowPrimeWindow allows it, then close.
void CloseWithAdvert(MainWindowHost& host);

// Keys of the welcome page, tested in this order: Enter, Esc, F1.
enum class WelcomeKey { kNone, kNext, kClose, kHelp };
WelcomeKey WelcomeKeyAction(std::uint32_t virtualKey);
// Esc closes at once (no advert); Enter starts the wizard; F1 shows the help.
void HandleWelcomeKey(std::uint32_t virtualKey, const WizardPages& pages, const bool& quitWizard,
                      MainWindowHost& host);

// The Next highlight blinks as the pages' suggested buttons do.
using kit::BlinkStep;
using kit::NextBlinkStep;

}  // namespace tuvora::app
