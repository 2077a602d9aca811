// The page kit's shared behaviour on a bare page built from it: the Close
// glyph's question and the quit flag, and the pages' keys.
#include <gtest/gtest.h>

#include "pages/kit/page_kit.h"
#include "pages/kit/testing/test_kit.h"
#include "ui/core/application.h"
#include "ui/testing/form_driver.h"

namespace tuvora::kit {
namespace {

// The smallest page: the kit's window and the handlers it names, its Close
// glyph asking the kit's question, its keys answered by the kit.
class BarePage final : public ui::SkinForm {
 public:
  explicit BarePage(const PageContext& context)
      : SkinForm(WizardPageArgs(L"TKitTestPage", L"Kit test", {L"Arial", 13, false, false, false, ui::kTextGrey})),
        context_(context) {
    AddClickablePicture(*this, "CloseButton", {470, 4, 15, 15}, "CloseButtonClick");
    Publish("CreateForm", &BarePage::CreateForm);
    Publish("ShowForm", &BarePage::ShowForm);
    Publish("CloseForm", &BarePage::CloseForm);
    Publish("FormKeyDown", &BarePage::FormKeyDown);
    Publish("WMNCHitTest", &BarePage::WMNCHitTest);
    Publish("CloseButtonClick", &BarePage::CloseButtonClick);
  }

  int helpShown = 0;

 private:
  void CreateForm() {}
  void ShowForm() {}
  void CloseForm(ui::CloseAction&) {}
  void FormKeyDown(ui::Component&, ui::KeyEvent& key) { AnswerPageKey(*this, key, [this] { ++helpShown; }); }
  void WMNCHitTest(ui::Message& message) { DragByTopBand(message); }
  void CloseButtonClick() {
    if (context_.ConfirmQuitWizard()) Close();
  }

  PageContext context_;
};

class PageKitTest : public ::testing::Test {
 protected:
  PageKitTest() { ui::Application::Instance().Initialize(); }

  ui::testing::FormDriver driver_;
  testing::TestKit kit_;
  BarePage page_{kit_.context()};
};

TEST_F(PageKitTest, TheCloseGlyphAsksAndOnlyYesQuitsTheWizardAndClosesThePage) {
  struct Case {
    const char* answer;
    int button;  // of the confirmation box: 1 Yes, 2 No
    bool quits;
  };
  for (const Case& c : {Case{"No", 2, false}, Case{"Yes", 1, true}}) {
    SCOPED_TRACE(c.answer);
    page_.Create();
    page_.Show();
    std::wstring asked;
    driver_.WhenModal(L"Confirmation", [&](ui::Form& box) {
      auto& confirm = static_cast<ui::ConfirmBox&>(box);
      asked = confirm.message();
      driver_.Click(*confirm.button(c.button).a);
    });
    driver_.Click(*page_.Find<ui::Picture>("CloseButton"));
    EXPECT_TRUE(driver_.AllModalsMet());
    EXPECT_EQ(asked, L"Are you sure to skip other steps ?");
    EXPECT_EQ(kit_.wizard().quitWizard, c.quits);
    EXPECT_EQ(page_.Visible(), !c.quits);
  }
}

TEST_F(PageKitTest, F1ShowsHelpAndEscClosesThePageWithoutQuittingTheWizard) {
  page_.Create();
  page_.Show();
  driver_.PressKey(page_, VK_F1);
  EXPECT_EQ(page_.helpShown, 1);
  EXPECT_TRUE(page_.Visible()) << "F1 is used up by the help";
  driver_.PressKey(page_, VK_ESCAPE);
  EXPECT_FALSE(page_.Visible());
  EXPECT_EQ(page_.helpShown, 1);
  EXPECT_FALSE(kit_.wizard().quitWizard);
}

}  // namespace
}  // namespace tuvora::kit
