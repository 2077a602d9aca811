// The results, About and advert windows, driven as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

#include "app/forms/closing_forms.h"
#include "app/forms/shared.h"
#include "common/tests/test_paths.h"
#include "ui/testing/form_driver.h"

namespace tuvora::app {
namespace {

using ui::testing::FormDriver;

// Each test makes its own driver and English texts, so no expected modal carries over between
// tests.
class ClosingWindows : public ::testing::Test {
 protected:
  FormDriver driver;
  ui::EnglishTexts english;
};

TEST_F(ClosingWindows, ResultsShowTheTotalsWithTheSizeRuleAndCloseOnClose) {
  struct Case {
    std::int64_t bytes;
    const wchar_t* line;
  };
  // The size rule traced: 1023 bytes is 0 Kb and 1048575 is 1023 Kb, because both round down by
  // 1024. At exactly 1048576 the unit turns to Mb. 2147483648 stays in Mb as 2048, which needs the
  // 64-bit byte count.
  const Case cases[] = {{1023, L"4 files (0 Kb) cleaned."},
                        {1048575, L"4 files (1023 Kb) cleaned."},
                        {1048576, L"4 files (1 Mb) cleaned."},
                        {2147483648LL, L"4 files (2048 Mb) cleaned."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    // The totals are read as items, files, bytes and percent of memory, as the three captions
    // below show.
    ResultsForm results(english, WizardTotals{3, 4, c.bytes, 12}, L"https://www.brivanelabs.com/tuvora/index.html");
    results.Create();
    EXPECT_EQ(results.Find<ui::Label>("InfoLabel1")->caption(), L"You have successfully fixed 3 items.");
    EXPECT_EQ(results.Find<ui::Label>("InfoLabel2")->caption(), c.line);
    EXPECT_EQ(results.Find<ui::Label>("InfoLabel3")->caption(), L"12  % memory released !");
    auto* link = results.Find<ui::Label>("FriendLabel2");
    // The link's centre must sit at x 175 within one pixel, allowing for an odd width halved.
    EXPECT_NEAR(link->Left() + link->Width() / 2, 175, 1) << "the link is centred";
    // The driver acts once the window captioned Feedback is modal. Clicking button 1's caption,
    // not its picture, must end the loop with kModalCancel.
    driver.WhenModal(L"Feedback", [&](ui::Form&) { driver.Click(*results.button(1).label); });
    EXPECT_EQ(results.ShowModal(), ui::kModalCancel);
    EXPECT_TRUE(driver.AllModalsMet());
  }
}

TEST_F(ClosingWindows, AboutShowsTheVersionAndIsDraggedAboveTheVersionLine) {
  AboutForm about(english, L"https://www.brivanelabs.com/tuvora/index.html", L"www.brivanelabs.com",
                  L"mailto:support@brivanelabs.com", L"support@brivanelabs.com");
  about.Create();
  about.Show();
  EXPECT_EQ(about.Find<ui::Label>("VersionLabel")->caption(), L"Version 3.7");
  EXPECT_EQ(about.Find<ui::Label>("InternetLabel2")->caption(), L"www.brivanelabs.com");
  EXPECT_EQ(about.Find<ui::Label>("MailLabel1")->caption(), L"E-mail:");
  // Hits go 100 pixels in from the window's left. Rows 20 and 49 drag the window and row 60 does
  // not, so the drag band ends between 49 and 60.
  RECT r{};
  GetWindowRect(about.handle(), &r);
  auto hit = [&](int y) {
    return SendMessageW(about.handle(), WM_NCHITTEST, 0, MAKELPARAM(r.left + 100, r.top + y));
  };
  EXPECT_EQ(hit(20), HTCAPTION);
  EXPECT_EQ(hit(49), HTCAPTION);
  EXPECT_NE(hit(60), HTCAPTION);
  driver.PressKey(about, VK_ESCAPE);
  EXPECT_FALSE(FormDriver::IsShowing(about));
}

TEST_F(ClosingWindows, AdvertWritesDontShowOnlyWhenTickedAndLeftWithClose) {
  struct Case {
    bool tick;
    bool byClose;
    std::optional<bool> written;
  };
  // Only a ticked box left by Close writes, and it writes false. After ticking, Esc leaves written
  // empty, as does Close without a tick, so the callback was never called.
  const Case cases[] = {{true, true, false}, {true, false, std::nullopt}, {false, true, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.tick) + std::to_string(c.byClose));
    std::optional<bool> written;
    AdvertForm advert(english, 1, L"https://www.brivanelabs.com/brivane_prime/",
                      L"https://www.brivanelabs.com/tuvora/index.html", L"www.brivanelabs.com",
                      [&](bool value) { written = value; });
    advert.Create();
    driver.WhenModal(L"Brivane Prime", [&](ui::Form&) {
      if (c.tick) driver.Click(advert.check());
      EXPECT_EQ(advert.check().Checked(), c.tick);
      if (c.byClose) {
        driver.Click(*advert.button(1).label);
      } else {
        driver.PressKey(advert.check(), VK_ESCAPE);  // Esc also from the check box
      }
    });
    advert.ShowModal();
    EXPECT_TRUE(driver.AllModalsMet());
    EXPECT_EQ(written, c.written);
  }
}

TEST_F(ClosingWindows, AdvertPlacesTheProductLinkAfterTryButUnderItInGerman) {
  const ui::IniTexts german(test::SourceDir() + L"lang\\German.ini");
  for (std::int32_t id : {1, 2, 3}) {
    SCOPED_TRACE(id);
    const ui::Texts& texts = id == 2 ? static_cast<const ui::Texts&>(german) : english;
    // Empty addresses and a null callback are enough here, because nothing is clicked.
    AdvertForm advert(texts, id, L"", L"", L"www.brivanelabs.com", nullptr);
    advert.Create();
    auto* tryWord = advert.Find<ui::Label>("Label1a");
    auto* link = advert.Find<ui::Label>("Label1b");
    if (id == 2) {
      EXPECT_EQ(tryWord->caption(), L"Testen Sie");
      // In German the link drops to top 62 and starts at the Try word's own left, 220, instead of
      // following the word.
      EXPECT_EQ(link->Left(), 220);
      EXPECT_EQ(link->Top(), 62);
    } else {
      // Elsewhere the link follows 6 pixels after the Try word's right edge, on top 42.
      EXPECT_EQ(link->Left(), tryWord->Left() + tryWord->Width() + 6);
      EXPECT_EQ(link->Top(), 42);
    }
    // Ids 1 and 3 both read English texts yet place the Try word at 184 and 180, so the language
    // id alone moves it.
    EXPECT_EQ(tryWord->Left(), id == 2 ? 220 : id == 3 ? 180 : 184);
  }
}

}  // namespace
}  // namespace tuvora::app
