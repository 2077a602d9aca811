/*
 * Hands every caller the same WizardState, created on the first call.
 */
#include "app/core/wizard_state.h"

namespace tuvora::app {

WizardState& SharedWizardState() {
  static WizardState state;
  return state;
}

}  // namespace tuvora::app
