// The main window and the wizard over stand-in pages, driven with real
// messages as a user would; the settings key is the prefix's own.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "app/core/settings_table.h"
#include "app/forms/closing_forms.h"
#include "app/forms/main_form.h"
#include "app/forms/shared.h"
#include "app/forms/stand_in_pages.h"
#include "common/tests/test_paths.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "ui/testing/form_driver.h"

namespace tuvora::app {
namespace {

using ui::testing::FormDriver;

// Deleting the whole tree means the next Start sees no stored values and writes its defaults
// afresh.
void ClearSettings() { RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey); }
// Values written before Start are what the main form reads as it starts.
void WriteSetting(const wchar_t* name, std::int32_t value) { RegWriteInt(HKEY_CURRENT_USER, kSettingsKey, name, value); }

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old working directory is saved so TearDown can restore it.
    GetCurrentDirectoryW(MAX_PATH, oldDir_);
    dir_ = test::ScratchDir(L"main");
    // Only the English and French files are copied, so every other language id has no file in the
    // program folder.
    for (const wchar_t* name : {L"English.ini", L"French.ini"}) {
      CopyFileW((test::SourceDir() + L"lang\\" + name).c_str(), (dir_ + name).c_str(), FALSE);
    }
    SetProgramFolder(dir_);  // the program's folder, as its own executable's folder would be
    // Started from elsewhere, as by a shortcut or at logon: the working directory plays no part.
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    // The working directory is moved to the system folder, so any lookup relative to it would miss
    // the copied files; texts are found only through the program folder.
    SetCurrentDirectoryW(system);
    ClearSettings();
  }
  void TearDown() override {
    // The pages and the confirm box were built over the main form's texts and shared quit flag, so
    // they are released before the main form.
    pages_.clear();
    journal_.clear();
    confirm_.reset();
    main_.reset();
    // The empty folder undoes the SetProgramFolder call in SetUp for the next test.
    SetProgramFolder(L"");
    SetCurrentDirectoryW(oldDir_);
    ClearSettings();
  }

  // Creates the forms in the program's order, with pages the test drives.
  MainForm& Start(bool pagesCloseThemselves = false) {
    main_ = std::make_unique<MainForm>();
    main_->Create();
    MainShared& shared = main_->shared();
    // The lambda reads shared.confirmBox each time it runs, not when it is made. The box is
    // assigned further down, so it has to be set before any page asks to confirm a quit. A Yes
    // answer is the only thing that ends the wizard.
    auto confirmQuit = [this, &shared] {
      ui::ConfirmBox& box = *shared.confirmBox;
      box.SetMessage(main_->texts().Read(L"Messages", L"CloseProgram", L"Are you sure to skip other steps ?"));
      box.ShowModal();
      return box.Answer() == ui::ConfirmBox::kYes;
    };
    // Every page gets the main form's own quit flag, so the wizard loop sees a quit confirmed on
    // any page.
    bool& quit = shared.wizard.quitWizard;
    const StandInPage::Args args[] = {{L"TForm2a", L"Startup Manager", false, true},
                                      {L"TForm3a", L"Fix PC problems", true, true},
                                      {L"TForm4a", L"Clean your PC", true, true},
                                      {L"TForm5", L"Windows tweaks", true, true},
                                      {L"TForm6", L"Boost Windows", true, false}};
    for (const auto& a : args) {
      pages_.push_back(std::make_unique<StandInPage>(a, main_->texts(), quit, confirmQuit));
      pages_.back()->SetClosesItself(pagesCloseThemselves);
      pages_.back()->Create();
    }
    confirm_ = std::make_unique<ui::ConfirmBox>(main_->texts());
    confirm_->Create();
    shared.confirmBox = confirm_.get();
    // The order of the list is the order in which the wizard shows the pages.
    main_->SetWizardPages({pages_[0].get(), pages_[1].get(), pages_[2].get(), pages_[3].get(), pages_[4].get()});
    // The schedule dialog is replaced by a journal entry, so the test can see when it runs without
    // a window.
    main_->SetScheduleDialog([this] { journal_.push_back(L"schedule"); });
    main_->Show();
    return *main_;
  }

  // One step of a page: what the user does there.
  enum class Act { kNext, kBack, kEsc, kCloseGlyph };
  // Queues a handler that the driver runs when a modal form with this caption appears. Tests
  // register the same caption more than once and rely on the handlers being met in the order they
  // were registered.
  void Expect(const wchar_t* caption, Act act) {
    driver_.WhenModal(caption, [this, act](ui::Form& form) {
      journal_.push_back(form.caption());
      auto& page = dynamic_cast<StandInPage&>(form);
      switch (act) {
        case Act::kNext: driver_.Click(*page.button(2).label); break;
        case Act::kBack: driver_.Click(*page.button(1).label); break;
        case Act::kEsc: driver_.PressKey(page, VK_ESCAPE); break;
        case Act::kCloseGlyph: driver_.Click(*page.Find<ui::Picture>("CloseButton")); break;
      }
    });
  }
  void ExpectResultsThenAdvert() {
    driver_.WhenModal(L"Feedback", [this](ui::Form& form) {
      journal_.push_back(form.caption());
      EXPECT_EQ(form.Find<ui::Label>("InfoLabel1")->caption(), L"You have successfully fixed 0 items.");
      // Button 1 closes the results window; the advert is expected after it.
      driver_.Click(*dynamic_cast<ui::SkinForm&>(form).button(1).label);
    });
    ExpectAdvert();
  }
  void ExpectAdvert() {
    driver_.WhenModal(L"Brivane Prime", [this](ui::Form& form) {
      journal_.push_back(form.caption());
      // Esc dismisses the advert.
      driver_.PressKey(form, VK_ESCAPE);
    });
  }
  // The wizard starts from a click on the highlight picture over the big arrow.
  void ClickNext() { driver_.Click(*main_->Find<ui::Picture>("Button1A")); }

  // Twenty seconds is the longest PumpUntil waits before it reports failure.
  FormDriver driver_{std::chrono::seconds(20)};
  std::wstring dir_;
  wchar_t oldDir_[MAX_PATH] = {};
  std::unique_ptr<MainForm> main_;
  std::vector<std::unique_ptr<StandInPage>> pages_;
  std::unique_ptr<ui::ConfirmBox> confirm_;
  std::vector<std::wstring> journal_;
};

using Journal = std::vector<std::wstring>;

// Back on Fix PC problems returns to the startup manager. Esc on a page moves forward. Back on
// Boost Windows returns to the tweaks page, and Next there shows Boost Windows again.
TEST_F(MainWindow, WizardGoesBackOnBackForwardOnEscAndEndsInScheduleResultsAndAdvert) {
  MainForm& main = Start();
  Expect(L"Startup Manager", Act::kNext);
  Expect(L"Fix PC problems", Act::kBack);
  Expect(L"Startup Manager", Act::kEsc);
  Expect(L"Fix PC problems", Act::kNext);
  Expect(L"Clean your PC", Act::kEsc);
  Expect(L"Windows tweaks", Act::kEsc);
  Expect(L"Boost Windows", Act::kBack);
  Expect(L"Windows tweaks", Act::kNext);
  Expect(L"Boost Windows", Act::kEsc);
  ExpectResultsThenAdvert();
  ClickNext();
  // The run is over only when every queued handler has run and the main window has gone.
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet() && !FormDriver::IsShowing(main); }));
  EXPECT_EQ(journal_, (Journal{L"Startup Manager", L"Fix PC problems", L"Startup Manager", L"Fix PC problems",
                               L"Clean your PC", L"Windows tweaks", L"Boost Windows", L"Windows tweaks",
                               L"Boost Windows", L"schedule", L"Feedback", L"Brivane Prime"}));
}

TEST_F(MainWindow, ConfirmedCloseOnTheRegistryFixerEndsWithTheAdvertWithoutScheduleOrResults) {
  MainForm& main = Start();
  Expect(L"Startup Manager", Act::kNext);
  Expect(L"Fix PC problems", Act::kCloseGlyph);
  driver_.WhenModal(L"Confirmation", [this](ui::Form& form) {
    journal_.push_back(form.caption());
    // Button 1 of the confirmation box is Yes; answering Yes sets quitWizard.
    driver_.Click(*dynamic_cast<ui::SkinForm&>(form).button(1).label);  // Yes
  });
  ExpectAdvert();
  ClickNext();
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet() && !FormDriver::IsShowing(main); }));
  EXPECT_EQ(journal_, (Journal{L"Startup Manager", L"Fix PC problems", L"Confirmation", L"Brivane Prime"}));
  EXPECT_TRUE(main.shared().wizard.quitWizard);
}

TEST_F(MainWindow, EscOnTheWelcomePageEndsWithoutTheAdvertButTheCloseGlyphShowsIt) {
  MainForm& main = Start();
  // The settings were just cleared, so this value is the default that Start wrote: the advert is
  // allowed.
  ASSERT_TRUE(RegReadBool(HKEY_CURRENT_USER, kSettingsKey, L"ShowPrimeWindow"));
  driver_.PressKey(main, VK_ESCAPE);
  driver_.Pump();
  EXPECT_FALSE(FormDriver::IsShowing(main));
  EXPECT_TRUE(journal_.empty());

  // TearDown and SetUp are called by hand to start a fresh main window with cleared settings
  // within the same test.
  TearDown();
  SetUp();
  MainForm& again = Start();
  ExpectAdvert();
  // The close glyph shows the advert when it is allowed; Esc on the welcome page did not.
  driver_.Click(*again.Find<ui::Picture>("CloseButton"));
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet() && !FormDriver::IsShowing(again); }));
  EXPECT_EQ(journal_, (Journal{L"Brivane Prime"}));

  // Not allowed any more: the Close glyph closes at once.
  TearDown();
  SetUp();
  // It is written after SetUp's clear and before Start, so the new window reads 0 and closes
  // without the advert.
  WriteSetting(L"ShowPrimeWindow", 0);
  MainForm& third = Start();
  driver_.Click(*third.Find<ui::Picture>("CloseButton"));
  driver_.Pump();
  EXPECT_FALSE(FormDriver::IsShowing(third));
  EXPECT_TRUE(journal_.empty());
}

// The advert is turned off so the run ends at the results window, which Esc dismisses.
TEST_F(MainWindow, EnterStartsTheWizardLikeNext) {
  WriteSetting(L"ShowPrimeWindow", 0);
  MainForm& main = Start();
  for (const wchar_t* page : {L"Startup Manager", L"Fix PC problems", L"Clean your PC", L"Windows tweaks", L"Boost Windows"})
    Expect(page, Act::kNext);
  driver_.WhenModal(L"Feedback", [this](ui::Form& form) {
    journal_.push_back(form.caption());
    driver_.PressKey(form, VK_ESCAPE);
  });
  driver_.PressKey(main, VK_RETURN);
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet() && !FormDriver::IsShowing(main); }));
  EXPECT_EQ(journal_, (Journal{L"Startup Manager", L"Fix PC problems", L"Clean your PC", L"Windows tweaks",
                               L"Boost Windows", L"schedule", L"Feedback"}));
}

// No page handler is queued; Next leads only to the schedule entry and the results window.
TEST_F(MainWindow, TheProgramsStandInPagesCloseThemselvesSoNextGoesStraightToTheResults) {
  WriteSetting(L"ShowPrimeWindow", 0);
  MainForm& main = Start(true);
  driver_.WhenModal(L"Feedback", [this](ui::Form& form) {
    journal_.push_back(form.caption());
    driver_.PressKey(form, VK_ESCAPE);
  });
  ClickNext();
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet() && !FormDriver::IsShowing(main); }));
  EXPECT_EQ(journal_, (Journal{L"schedule", L"Feedback"}));
}

TEST_F(MainWindow, LanguageThreeReadsFrenchAndNineKeepsItsNumberWithEnglish) {
  WriteSetting(L"Language", 3);
  MainForm& main = Start();
  const ui::IniTexts french(test::SourceDir() + L"lang\\French.ini");
  // The top label is compared with the French file read directly, not with a fixed string.
  EXPECT_EQ(main.Find<ui::Label>("TopLabel")->caption(), french.Read(L"Page0", L"Hint0", L""));
  EXPECT_EQ(main.Find<ui::Label>("Label3")->caption(), L"N'accumulez pas les fichiers temporaires !");
  EXPECT_EQ(main.Find<ui::Label>("Button1Label")->caption(), L"Suivant");
  EXPECT_EQ(main.shared().languageId, 3);

  TearDown();
  SetUp();
  // No file for id 9 was copied in, so the texts fall back to English while the stored id stays 9.
  WriteSetting(L"Language", 9);
  MainForm& english = Start();
  EXPECT_EQ(english.shared().languageId, 9);
  EXPECT_EQ(english.Find<ui::Label>("Label3")->caption(), L"Do not accumulate temporary files!");
  EXPECT_EQ(english.Find<ui::Label>("Button1Label")->caption(), L"Next");
}

// With both files deleted, even French (id 3) gives the English default for every label.
TEST_F(MainWindow, WithoutLanguageFilesEveryTextIsTheEnglishDefault) {
  DeleteFileW((dir_ + L"English.ini").c_str());
  DeleteFileW((dir_ + L"French.ini").c_str());
  WriteSetting(L"Language", 3);
  MainForm& main = Start();
  EXPECT_EQ(main.Find<ui::Label>("Label1")->caption(),
            L"Auto loading is an important feature influencing the PC operation speed.");
  EXPECT_EQ(main.Find<ui::Label>("Label5")->caption(),
            L"Use the Boost Windows unique option and observe a real rise in operation efficiency!");
  EXPECT_EQ(main.Find<ui::Label>("Button1Label")->caption(), L"Next");
}

TEST_F(MainWindow, TheNextHighlightBlinksOnOddTicksAndStopsAfterTheSixth) {
  MainForm& main = Start();
  // The timer is running as soon as the window shows; the test fires its ticks itself instead of
  // waiting for them.
  EXPECT_TRUE(main.blinkTimer().Enabled());
  auto* highlight = main.Find<ui::Picture>("Button1A");
  for (int tick = 1; tick <= 6; ++tick) {
    SCOPED_TRACE(tick);
    driver_.FireTimer(main.blinkTimer());
    EXPECT_EQ(main.blinkCount(), tick);
    EXPECT_EQ(highlight->Visible(), tick % 2 == 1);
  }
  // After tick 6 the timer is disabled, and the highlight is out because 6 is even.
  EXPECT_FALSE(main.blinkTimer().Enabled());
  // Once the blink is over, hovering the caption still lights the button.
  driver_.MoveMouse(*main.Find<ui::Label>("Button1Label"));
  EXPECT_TRUE(highlight->Visible()) << "the mouse over the caption lights the button";
}

TEST_F(MainWindow, OnceTheBlinkHasEndedTheBigArrowLightsUnderTheMouseAndStartsTheWizard) {
  WriteSetting(L"ShowPrimeWindow", 0);
  MainForm& main = Start();
  for (int tick = 1; tick <= 6; ++tick) driver_.FireTimer(main.blinkTimer());
  const ui::Picture& highlight = *main.Find<ui::Picture>("Button1A");
  ASSERT_FALSE(highlight.Visible());
  // The mouse points are taken from the centre of the highlight, so they stay on the arrow.
  const int x = highlight.Left() + highlight.Width() / 2;
  const int y = highlight.Top() + highlight.Height() / 2;
  driver_.MoveMouse(main, x, y);
  EXPECT_TRUE(highlight.Visible()) << "the mouse over the arrow lights it";
  driver_.MoveMouse(main, x, y + 10);
  EXPECT_TRUE(highlight.Visible()) << "and moving over it keeps it lit";
  // (200, 500) lies on the skin away from the arrow.
  driver_.MoveMouse(main, 200, 500);
  EXPECT_FALSE(highlight.Visible()) << "the skin beside it puts it out";
  // A press and release on the arrow with its highlight out (no move between, as
  // when the blink put it out under a resting mouse) still goes on to the wizard.
  Expect(L"Startup Manager", Act::kCloseGlyph);
  driver_.WhenModal(L"Confirmation", [this](ui::Form& form) {
    journal_.push_back(form.caption());
    driver_.Click(*dynamic_cast<ui::SkinForm&>(form).button(1).label);
  });
  // The press and release are posted with no move between them, so the highlight is still out when
  // the wizard starts. The close glyph on the first page and Yes end it.
  PostMessageW(main.handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageW(main.handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet() && !FormDriver::IsShowing(main); }));
  // The advert is off, so nothing follows the confirmation.
  EXPECT_EQ(journal_, (Journal{L"Startup Manager", L"Confirmation"}));
}

TEST_F(MainWindow, TheInfoGlyphShowsAboutAndClosingDeletesTheFixScript) {
  WriteSetting(L"ShowPrimeWindow", 0);
  MainForm& main = Start();
  driver_.WhenModal(L"About", [this](ui::Form& form) {
    journal_.push_back(form.Find<ui::Label>("VersionLabel")->caption());
    driver_.PressKey(form, VK_ESCAPE);
  });
  driver_.Click(*main.Find<ui::Picture>("InfoButton"));
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet(); }));
  // Esc closes the About box and leaves the main window showing.
  EXPECT_EQ(journal_, (Journal{L"Version 3.7"}));
  EXPECT_TRUE(FormDriver::IsShowing(main));

  // A small registry file is created in the undo folder under this name before the main window
  // closes.
  const std::wstring fixFile = main.shared().folders.undoDir + L"\\Tuvora.reg";
  test::WriteAll(fixFile, "REGEDIT4\r\n\r\n");
  ASSERT_NE(GetFileAttributesW(fixFile.c_str()), INVALID_FILE_ATTRIBUTES);
  driver_.PressKey(main, VK_ESCAPE);
  driver_.Pump();
  EXPECT_FALSE(FormDriver::IsShowing(main));
  // Closing the main window deletes that file.
  EXPECT_EQ(GetFileAttributesW(fixFile.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(main.shared().infoBox, nullptr) << "the shared objects go with the main window";
  EXPECT_EQ(main.shared().languageIni, nullptr);
}

TEST_F(MainWindow, TheTopBandLeftOfTheGlyphsDragsTheWindow) {
  MainForm& main = Start();
  RECT r{};
  GetWindowRect(main.handle(), &r);
  auto hit = [&](int x, int y) { return SendMessageW(main.handle(), WM_NCHITTEST, 0, MAKELPARAM(r.left + x, r.top + y)); };
  // Columns left of the info glyph minus 8 drag the window.
  const int limit = main.Find<ui::Picture>("InfoButton")->Left() - 8;  // 499
  EXPECT_EQ(hit(200, 20), HTCAPTION);
  // The row at y 39 still drags and the row at y 41 does not, so the band ends between them.
  EXPECT_EQ(hit(limit - 1, 39), HTCAPTION);
  EXPECT_NE(hit(limit + 1, 20), HTCAPTION) << "the glyphs stay clickable";
  EXPECT_NE(hit(200, 41), HTCAPTION);
}

TEST_F(MainWindow, AStandInPagesCloseGlyphLiesOutsideItsDragBand) {
  Start();
  StandInPage& tweaks = *pages_[3];
  tweaks.Show();
  const ui::Picture& close = *tweaks.Find<ui::Picture>("CloseButton");
  EXPECT_EQ(FormDriver::HitTest(tweaks, 200, 20), HTCAPTION);
  // HitTest here takes coordinates relative to the page: 9 pixels left of the close glyph is still
  // drag band, while a point 7 pixels into the glyph is not.
  EXPECT_EQ(FormDriver::HitTest(tweaks, close.Left() - 9, 10), HTCAPTION);
  EXPECT_NE(FormDriver::HitTest(tweaks, close.Left() + 7, close.Top() + 7), HTCAPTION) << "the Close glyph takes clicks";
  tweaks.Hide();
}

// Only the two language files are copied, so no help file is found and F1 shows the Information
// box. Its button 1 closes it and the main window stays open.
TEST_F(MainWindow, HelpWithoutTheHelpFileSaysSoInTheInformationBox) {
  MainForm& main = Start();
  driver_.WhenModal(L"Information", [this](ui::Form& form) {
    auto& box = dynamic_cast<ui::InfoBox&>(form);
    journal_.push_back(box.message());
    driver_.Click(*box.button(1).label);
  });
  driver_.PressKey(main, VK_F1);
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet(); }));
  EXPECT_EQ(journal_, (Journal{L"Help file not found!"}));
  EXPECT_TRUE(FormDriver::IsShowing(main));
}

TEST_F(MainWindow, StartUpWritesTheDefaultsTheLayerValueAndAppliesWaitingDownloads) {
  // Update set to 1 makes Start apply the files waiting in the Update folder.
  WriteSetting(L"Update", 1);
  CreateDirectoryW((dir_ + L"Update").c_str(), nullptr);
  CreateDirectoryW((dir_ + L"Base").c_str(), nullptr);
  // A base the build signed with the engine's key, and junk under the name of the one in place.
  const std::string signedBase = test::ReadAll(test::ExeDir() + L"default-base\\Base\\zarn-default.AVB");
  ASSERT_FALSE(signedBase.empty());
  test::WriteAll(dir_ + L"Update\\daily.avb", signedBase);
  test::WriteAll(dir_ + L"Update\\zarn-default.AVB", "junk from a hostile server");
  test::WriteAll(dir_ + L"Base\\zarn-default.AVB", signedBase);
  test::WriteAll(dir_ + L"Update\\stray.bin", "other");
  MainForm& main = Start();
  EXPECT_EQ(main.shared().folders.appDir, dir_);
  // The signed daily base is moved into Base.
  EXPECT_EQ(test::ReadAll(dir_ + L"Base\\daily.avb"), signedBase);
  // The junk under the name of the base already in place does not replace it.
  EXPECT_EQ(test::ReadAll(dir_ + L"Base\\zarn-default.AVB"), signedBase) << "the engine would refuse the junk";
  // Both the junk and the file of no known kind are gone from the Update folder.
  EXPECT_EQ(GetFileAttributesW((dir_ + L"Update\\zarn-default.AVB").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW((dir_ + L"Update\\stray.bin").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kSettingsKey, L"Update"));
  // The Update flag is kept but reset to false after the files have been applied.
  EXPECT_FALSE(RegReadBool(HKEY_CURRENT_USER, kSettingsKey, L"Update"));
  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, kSettingsKey, L"DisplayName"), L"TUVORA");  // RegReadStr upper-cases a-z
  // Start writes no s_Date value.
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kSettingsKey, L"s_Date"));

  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  const wchar_t* layers = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
  ASSERT_GT(main.shared().windowsMajorVersion, 5) << "Wine answers 6.1";
  // The layer value sits under the executable's full path and is checked only when the recorded
  // major version is above 5.
  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, layers, exe), L"RUNASADMIN ELEVATECREATEPROCESS");
  // The Layers key lies outside the settings key, which ClearSettings leaves alone, so the test
  // deletes the value itself.
  RegDeleteValue(HKEY_CURRENT_USER, layers, exe);
}

}  // namespace
}  // namespace tuvora::app
