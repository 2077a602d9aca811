// A page context for tests: the English texts, a real information and
// confirmation box (the form driver answers them) and a wizard state of its own.
#pragma once

#include "pages/kit/page_kit.h"

namespace tuvora::kit::testing {

class TestKit {
 public:
  explicit TestKit(std::int32_t languageId = 1) : context_{texts_, infoBox_, confirmBox_, wizard_, languageId} {
    infoBox_.Create();
    confirmBox_.Create();
  }
  TestKit(const TestKit&) = delete;
  TestKit& operator=(const TestKit&) = delete;

  const PageContext& context() const { return context_; }
  WizardState& wizard() { return wizard_; }

 private:
  ui::EnglishTexts texts_;
  ui::InfoBox infoBox_{texts_};
  ui::ConfirmBox confirmBox_{texts_};
  WizardState wizard_;
  PageContext context_;
};

}  // namespace tuvora::kit::testing
