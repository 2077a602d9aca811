/*
 * Keeps one MainShared and one wizard state as function-local statics, each made on first call.
 * Texts reads from the shared language file while it is open, else from built-in English.
 */
#include "app/forms/shared.h"

namespace tuvora::app {

MainShared& Shared() {
  static MainShared shared;
  return shared;
}

const ui::Texts& Texts() {
  static const ui::EnglishTexts english;
  const auto& ini = Shared().languageIni;
  return ini ? static_cast<const ui::Texts&>(*ini) : english;
}

kit::WizardState& SharedWizardState() {
  static kit::WizardState state;
  return state;
}

// Needs the shared info box to exist; when the help file opens, the box is not touched.
void ShowHelp(HWND owner, const wchar_t* notFoundEnglish) {
  if (kit::OpenHelpFile(owner, Shared().folders.appDir)) return;
  ui::InfoBox& box = *Shared().infoBox;
  box.SetMessage(Texts().Read(L"Messages", L"HelpNotFound", notFoundEnglish));
  box.ShowModal();
}

}  // namespace tuvora::app
