// The registry fixer page driven as a user would, over the test prefix and
// one broken Run value.
#include <gtest/gtest.h>

#include "common/tests/test_registry.h"
#include "common/win32/files/text_file.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "common/win32/registry/regedit.h"
#include "pages/kit/testing/test_kit.h"
#include "pages/registry/checks/checks.h"
#include "pages/registry/checks/tests/check_fixture.h"
#include "pages/registry/form/registry_page.h"
#include "ui/boxes/message_boxes.h"
#include "ui/testing/form_driver.h"

namespace tuvora::pages {
namespace {

using ui::testing::FormDriver;

class RegistryPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit_.folders() = fixture_.folders();
    kit_.folders().undoDir = fixture_.folder() + L"undo";
    CreateDirectoryW(kit_.folders().undoDir.c_str(), nullptr);
    page_ = std::make_unique<RegistryPage>(kit_.context(), [this] { ++undoShown_; });
    page_->Create();
  }
  void TearDown() override { page_.reset(); }
  ui::Label& label(const char* name) { return *page_->Find<ui::Label>(name); }
  void ClickButton(int number) { driver_.Click(*page_->button(number).label); }

  registry::test::Fixture fixture_;
  FormDriver driver_{std::chrono::seconds(120)};
  kit::testing::TestKit kit_;
  std::unique_ptr<RegistryPage> page_;
  int undoShown_ = 0;
};

// The planted value under the startup key has empty data, which gives group 5 at least one
// finding.
TEST_F(RegistryPageTest, ScanShowsEachGroupsCountAndFixReportsWhatWasFixed) {
  fixture_.SharedString(HKEY_CURRENT_USER, registry::kStartupKey, L"TuvoraTestPage", L"");
  page_->Show();
  EXPECT_EQ(page_->StepResult(), 0);
  EXPECT_EQ(label("HintLabel").caption(), L"Please click \"Scan\" button!");

  // Fix before a scan asks for one.
  driver_.WhenModal(L"Information", [&](ui::Form& box) {
    EXPECT_EQ(dynamic_cast<ui::InfoBox&>(box).message(), L"Please click \"Scan\" button!");
    box.Close();
  });
  ClickButton(4);
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet(); }));

  ClickButton(3);
  // Done means the session is idle and group 5 has a caption; the scan gets up to 100 seconds.
  ASSERT_TRUE(driver_.PumpUntil([&] { return !page_->scanning() && !label("Label5b").caption().empty(); },
                                std::chrono::seconds(100)));
  const int total = page_->session().total();
  const int group5 = page_->session().count(5);
  EXPECT_GE(group5, 1);
  EXPECT_EQ(label("Label5b").caption(), std::to_wstring(group5) + L" errors found");
  EXPECT_TRUE(label("Label5c").Enabled());
  EXPECT_EQ(label("Label3c").Enabled(), page_->session().count(3) > 0);
  // The result label ends 8 pixels left of its link.
  EXPECT_EQ(label("Label5b").bounds().left + label("Label5b").bounds().width, label("Label5c").bounds().left - 8);
  EXPECT_EQ(label("InfoLabel").caption(), L"Summary: " + std::to_wstring(total) + L" errors found !");
  EXPECT_EQ(label("HintLabel").caption(), L"Click \"Fix\" button to fix the errors.");
  // A scan that found something leaves Fix as the blink target, and Stop has turned back into
  // Scan.
  EXPECT_EQ(page_->hintButton(), 4);
  EXPECT_EQ(page_->button(3).label->caption(), L"Scan");

  const int fixedBefore = kit_.wizard().totals.fixedItems;
  ClickButton(4);
  ASSERT_TRUE(driver_.PumpUntil([&] { return label("Label5b").caption().find(L"fixed") != std::wstring::npos; },
                                std::chrono::seconds(60)));
  EXPECT_EQ(label("Label1b").caption(), L"0 errors fixed");
  EXPECT_EQ(label("Label5b").caption(), std::to_wstring(group5) + L" errors fixed");
  EXPECT_EQ(label("InfoLabel").caption(), L"Summary: " + std::to_wstring(total) + L" errors fixed !");
  // Every item found was fixed here, so the wizard total grows by the whole scan total.
  EXPECT_EQ(kit_.wizard().totals.fixedItems, fixedBefore + total);
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, registry::kStartupKey, L"TuvoraTestPage"));
  EXPECT_TRUE(label("Label5c").Enabled());
  // Put the prefix back as it was (the scan also fixed its reviewed findings).
  const std::wstring undoFile = page_->session().journal().filePath();
  ASSERT_TRUE(FileExists(undoFile));
  ASSERT_TRUE(ImportRegFile(kit_.folders().winDir, undoFile));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, registry::kStartupKey, L"TuvoraTestPage"));

  // Undo calls the callback given in SetUp exactly once, and Next then closes the page with step
  // result 1.
  ClickButton(2);
  ASSERT_TRUE(driver_.PumpUntil([&] { return undoShown_ == 1; }));
  ClickButton(5);
  ASSERT_TRUE(driver_.PumpUntil([&] { return !FormDriver::IsShowing(*page_); }));
  EXPECT_EQ(page_->StepResult(), 1);
  // Closing deleted the fix script.
  EXPECT_FALSE(FileExists(kit_.folders().undoDir + L"\\Tuvora.reg"));
}

// Six timer ticks alternate lit and unlit, three times each; the timer then stops.
TEST_F(RegistryPageTest, ScanBlinksThreeTimesAndFixNeverLightsBeforeAScan) {
  page_->Show();
  ASSERT_TRUE(page_->timer().Enabled());
  std::vector<bool> lit;
  for (int tick = 0; tick < 6; ++tick) {
    driver_.FireTimer(page_->timer());
    lit.push_back(page_->button(3).b->Visible());
  }
  EXPECT_EQ(lit, (std::vector<bool>{true, false, true, false, true, false}));
  EXPECT_FALSE(page_->timer().Enabled());
  // Before any scan, the session's index is empty, so hovering Fix does not highlight it while
  // Next still lights.
  driver_.MoveMouse(*page_->button(4).a);
  driver_.Pump();
  EXPECT_FALSE(page_->button(4).b->Visible());
  driver_.MoveMouse(*page_->button(5).a);
  driver_.Pump();
  EXPECT_TRUE(page_->button(5).b->Visible());
}

// A Fix that cannot do its work says what happened and adds nothing up: the
// undo file cannot be saved (nothing changes, the findings stand and Fix may
// be tried again), or the registry editor hangs (its import ends as a failure
// at its bound and the lock is let go).
TEST_F(RegistryPageTest, AFixThatFailsSaysSoAndAddsNothingToTheWizardTotals) {
  // Two cases share one planted Run value. Each one shows the page again and runs only the
  // current-user startup check instead of a full scan.
  const std::wstring run = registry::kStartupKey;
  fixture_.SharedString(HKEY_CURRENT_USER, run, L"TuvoraTestPageFails", L"");
  const struct {
    const char* name;
    bool undoSaves;
    std::wstring message;
    std::wstring hint;
  } cases[] = {
      {"undo file not saved", false, L"The undo file could not be saved: nothing was removed from the registry.",
       L"Click \"Fix\" button to fix the errors."},
      {"registry editor hangs", true, L"1 errors could not be fixed.", L"1 errors could not be fixed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page_->Show();
    ProgramFolders folders = kit_.folders();
    // A folder that does not exist makes saving the undo file fail, which gives the NotSaved path.
    if (!c.undoSaves) folders.undoDir = fixture_.folder() + L"no\\such\\folder";
    page_->session().Begin(folders);
    ASSERT_TRUE(page_->session().Run([](registry::CheckContext& checks) { CheckStartup(checks, RegRoot::CurrentUser); }));
    ASSERT_EQ(page_->session().total(), 1);
    // As the end of a scan leaves them.
    label("HintLabel").SetCaption(L"Click \"Fix\" button to fix the errors.");
    page_->button(4).label->SetFontColour(ui::kCaptionRest);
    const int fixedBefore = kit_.wizard().totals.fixedItems;
    std::wstring shown;
    driver_.WhenModal(L"Information", [&](ui::Form& box) {
      shown = dynamic_cast<ui::InfoBox&>(box).message();
      box.Close();
    });
    {
      const RegeditStandIn hung(test::HungRegeditPath(), 1500);
      ClickButton(4);
      ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet(); }, std::chrono::seconds(30)));
    }
    EXPECT_EQ(shown, c.message);
    EXPECT_EQ(label("HintLabel").caption(), c.hint);
    // In both cases nothing is reported as fixed, the wizard total is unchanged and the planted
    // value is still in the registry.
    EXPECT_EQ(label("InfoLabel").caption().find(L"1 errors fixed"), std::wstring::npos);
    EXPECT_EQ(kit_.wizard().totals.fixedItems, fixedBefore);
    EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, run, L"TuvoraTestPageFails"));
    EXPECT_FALSE(test::HungRegeditRuns());
    // After the import ends at its bound, the reg-file lock must be free for another thread.
    EXPECT_TRUE(test::AnotherThreadGetsRegFileLock());
    // Fix stays offered only where nothing was tried.
    EXPECT_EQ(page_->button(4).label->font().colour == ui::kCaptionRest, !c.undoSaves);
  }
}

// The drag band ends at the column 9 pixels left of the Help image; from 8 pixels left onward, and
// on both images, hit testing does not return HTCAPTION.
TEST_F(RegistryPageTest, TheTopBandDragsOnlyLeftOfTheHelpImageSoBothImagesTakeClicks) {
  page_->Show();
  const ui::Picture& help = *page_->Find<ui::Picture>("HelpButton");
  const ui::Picture& close = *page_->Find<ui::Picture>("CloseButton");
  const struct {
    const char* where;
    int x, y;
    bool drags;
  } points[] = {
      {"title strip", 200, 20, true},
      {"last column of the band", help.Left() - 9, 10, true},
      {"gap before the Help image", help.Left() - 8, 10, false},
      {"Help image", help.Left() + 7, help.Top() + 7, false},
      {"Close image", close.Left() + 7, close.Top() + 7, false},
      {"below the band", 200, 41, false},
  };
  for (const auto& p : points) {
    SCOPED_TRACE(p.where);
    // Only HTCAPTION counts as a drag; y 41 lies just below the band.
    EXPECT_EQ(FormDriver::HitTest(*page_, p.x, p.y) == HTCAPTION, p.drags);
  }
}

TEST_F(RegistryPageTest, TheCloseGlyphAsksAndQuitsTheWizardOnYes) {
  page_->Show();
  driver_.WhenModal(L"Confirmation", [&](ui::Form& box) {
    EXPECT_EQ(dynamic_cast<ui::ConfirmBox&>(box).message(), L"Are you sure to skip other steps ?");
    // Button 1 of the confirmation box is the one that confirms.
    driver_.Click(*dynamic_cast<ui::ConfirmBox&>(box).button(1).label);
  });
  driver_.Click(*page_->Find<ui::Picture>("CloseButton"));
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet() && !FormDriver::IsShowing(*page_); }));
  // Quitting through the glyph sets the wizard's quit flag and leaves the step result at 0.
  EXPECT_TRUE(kit_.wizard().quitWizard);
  EXPECT_EQ(page_->StepResult(), 0);
  kit_.wizard().quitWizard = false;
}

}  // namespace
}  // namespace tuvora::pages
