// A page context for tests: the English texts, a real information and
// confirmation box (the form driver answers them), and a wizard state, folders
// (empty until the test sets them) and an undo journal of its own.
#pragma once

#include "pages/kit/page_kit.h"

namespace tuvora::kit::testing {

class TestKit {
 public:
  explicit TestKit(std::int32_t languageId = 1, int windowsMajorVersion = 0)
      : context_{texts_, infoBox_, confirmBox_, wizard_, folders_, undoJournal_, languageId, windowsMajorVersion} {
    infoBox_.Create();
    confirmBox_.Create();
  }
  TestKit(const TestKit&) = delete;
  TestKit& operator=(const TestKit&) = delete;

  const PageContext& context() const { return context_; }
  WizardState& wizard() { return wizard_; }
  ProgramFolders& folders() { return folders_; }
  RegUndoJournal& undoJournal() { return undoJournal_; }

 private:
  ui::EnglishTexts texts_;
  ui::InfoBox infoBox_{texts_};
  ui::ConfirmBox confirmBox_{texts_};
  WizardState wizard_;
  ProgramFolders folders_;
  RegUndoJournal undoJournal_;
  PageContext context_;
};

}  // namespace tuvora::kit::testing
