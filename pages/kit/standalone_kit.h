// For the picture programs that show a page without the main window: the
// application, the folders, the texts of the Language setting (the language
// files in the program folder), the two message boxes and an undo journal,
// made as the main window makes them, and the page context over them.
#pragma once

#include <windows.h>

#include "pages/kit/page_kit.h"

namespace tuvora::kit {

class StandaloneKit {
 public:
  explicit StandaloneKit(HINSTANCE instance);
  StandaloneKit(const StandaloneKit&) = delete;
  StandaloneKit& operator=(const StandaloneKit&) = delete;

  const PageContext& context() const { return context_; }

 private:
  ProgramFolders folders_;
  std::int32_t languageId_;
  ui::IniTexts texts_;
  ui::InfoBox infoBox_;
  ui::ConfirmBox confirmBox_;
  WizardState wizard_;
  RegUndoJournal undoJournal_;
  PageContext context_;
};

}  // namespace tuvora::kit
