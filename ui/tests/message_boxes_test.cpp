// The information box, the confirmation box and the detail list, driven as a user would.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ui/boxes/detail_list.h"
#include "ui/boxes/message_boxes.h"
#include "ui/core/text.h"
#include "ui/testing/form_driver.h"

namespace tuvora::ui {
namespace {

using testing::FormDriver;

// Each test gets its own driver, which simulates clicks, keys and mouse moves on forms, and
// English texts, from which the boxes take their captions.
class MessageBoxTest : public ::testing::Test {
 protected:
  FormDriver driver;
  EnglishTexts english;
};

// How the user leaves the confirmation box, and the answer it leaves.
struct ConfirmRow {
  const char* how;
  // The action receives the driver and the box, so every row can reach the button parts and the
  // window handle of the one box the test shares across rows.
  std::function<void(FormDriver&, ConfirmBox&)> act;
  int answer;
};

// One box is created once and shown again for every row, so an answer left behind by an earlier
// row would show up as a wrong starting answer or a wrong final answer.
TEST_F(MessageBoxTest, TheConfirmationAnswersOneForYesAndTwoForEveryOtherWayOut) {
  ConfirmBox box(english);
  box.Create();
  const ConfirmRow rows[] = {
      {"Yes picture", [](FormDriver& d, ConfirmBox& b) { d.Click(*b.button(1).a); }, 1},
      {"Yes caption", [](FormDriver& d, ConfirmBox& b) { d.Click(*b.button(1).label); }, 1},
      {"No", [](FormDriver& d, ConfirmBox& b) { d.Click(*b.button(2).label); }, 2},
      {"Esc", [](FormDriver& d, ConfirmBox& b) { d.PressKey(b, VK_ESCAPE); }, 2},
      {"the system's close", [](FormDriver&, ConfirmBox& b) { PostMessageW(b.handle(), WM_CLOSE, 0, 0); }, 2},
  };
  for (const ConfirmRow& row : rows) {
    SCOPED_TRACE(row.how);
    // Each showing starts at No, also right after a Yes.
    driver.WhenModal(L"Confirmation", [&](Form&) {
      EXPECT_EQ(box.Answer(), ConfirmBox::kNo);
      row.act(driver, box);
    });
    box.SetMessage(L"Are you sure to skip other steps ?");
    box.ShowModal();
    // Only the Yes picture and the Yes caption give 1; No, Esc and WM_CLOSE all give 2.
    EXPECT_EQ(box.Answer(), row.answer);
    // Every way out, including the posted WM_CLOSE, must leave the box hidden and not merely
    // answered.
    EXPECT_FALSE(FormDriver::IsShowing(box));
  }
}

// Each button has a resting picture a, a highlighted picture b and a label whose font colour
// follows the highlight.
TEST_F(MessageBoxTest, MovingFromYesStraightOntoNoLeavesOnlyNoHighlighted) {
  ConfirmBox box(english);
  box.Create();
  box.Show();
  driver.MoveMouse(*box.button(1).label);
  EXPECT_TRUE(box.button(1).b->Visible());
  EXPECT_FALSE(box.button(1).a->Visible());
  EXPECT_EQ(box.button(1).label->font_colour(), kCaptionHighlight);
  // The mouse goes straight from button 1's label to button 2's picture without crossing the skin,
  // so button 1 has to be reset by entering button 2.
  driver.MoveMouse(*box.button(2).a);
  EXPECT_TRUE(box.button(2).b->Visible());
  EXPECT_EQ(box.button(2).label->font_colour(), kCaptionHighlight);
  EXPECT_FALSE(box.button(1).b->Visible());
  EXPECT_TRUE(box.button(1).a->Visible());
  EXPECT_EQ(box.button(1).label->font_colour(), kCaptionRest);
  // What the window shows: button 2's highlighted picture, button 1's resting one, over the skin.
  const PixelGrid painted = FormDriver::PaintedPixels(box);
  const PixelGrid& rest = box.button(1).a->picture()->pixels();
  const PixelGrid& lit = box.button(2).b->picture()->pixels();
  EXPECT_EQ(painted.At(40 + 4, 130 + 3), rest.At(4, 3));
  EXPECT_EQ(painted.At(168 + 4, 130 + 3), lit.At(4, 3));
  // Unless the two pictures differ at the sampled pixel, the two checks above could not tell
  // resting from highlighted.
  EXPECT_NE(rest.At(4, 3), lit.At(4, 3));
  // At (40, 130) the picture's corner is transparent, so the painted window shows the skin's own
  // pixel there.
  EXPECT_EQ(painted.At(40, 130), box.wnd_image().picture()->pixels().At(40, 130));  // a transparent corner
  driver.MoveMouse(box, 165, 122);  // back on the skin, below the message
  EXPECT_FALSE(box.button(2).b->Visible());
  EXPECT_TRUE(box.button(2).a->Visible());
  box.Hide();
}

TEST_F(MessageBoxTest, TheInformationBoxShowsItsMessageAndClosesWithOk) {
  InfoBox box(english);
  box.Create();
  // 2000 wide characters are far more than the label can show, which checks that the text is
  // clipped and the layout stays fixed.
  box.SetMessage(std::wstring(2000, L'W'));  // far more than 80 pixels of text
  driver.WhenModal(L"Information", [&](Form&) { driver.Click(*box.button(1).label); });
  box.ShowModal();
  EXPECT_FALSE(FormDriver::IsShowing(box));
  // The info label keeps its height of 80 and the box its client height of 170, whatever the
  // length of the message.
  EXPECT_EQ(box.info_label().Height(), 80);  // cut at the label's edge: the box does not grow
  EXPECT_EQ(box.ClientHeight(), 170);
  EXPECT_EQ(box.Find<Label>("WndLabel")->caption(), L"Information");
  EXPECT_EQ(box.button(1).label->caption(), L"Ok");
}

TEST_F(MessageBoxTest, CaptionsComeFromTheLanguageFileWithEnglishForWhatItLacks) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"tuvora-ui-test-German.ini";
  // Profile files are read in the ANSI code page; write the umlaut as Latin-1 then.
  {
    // The wide path is turned into UTF-8 for the stream; binary mode keeps the \r\n line ends
    // exactly as written.
    std::ofstream ini(Utf8(path), std::ios::binary);
    // The [Long] value of 3000 characters checks that Read returns a long value whole, not cut
    // short.
    ini << "[Messages]\r\nConfirmation=Best\xE4tigung\r\n[Buttons]\r\nYes=Ja\r\n"
        << "[Long]\r\nText=" << std::string(3000, 'x') << "\r\n";
  }
  IniTexts german(path);
  ConfirmBox box(german);
  box.Create();
  EXPECT_EQ(box.Find<Label>("WndLabel")->caption(), L"Best\u00e4tigung");
  EXPECT_EQ(box.button(1).label->caption(), L"Ja");
  // The file has no No key in [Buttons], so the English caption is used for it.
  EXPECT_EQ(box.button(2).label->caption(), L"No");  // missing key
  EXPECT_EQ(german.Read(L"Long", L"Text", L"").size(), 3000u);
  // A file that does not exist yields the default passed to Read.
  EXPECT_EQ(IniTexts(path + L".missing").Read(L"Buttons", L"Yes", L"Yes"), L"Yes");
  DeleteFileW(path.c_str());
  // Index 3 names French; indexes 9 and 0 both fall back to English.
  EXPECT_STREQ(LanguageFileName(3), L"French.ini");
  EXPECT_STREQ(LanguageFileName(9), L"English.ini");
  EXPECT_STREQ(LanguageFileName(0), L"English.ini");
}

TEST_F(MessageBoxTest, TheDetailListHoldsTenThousandLinesScrollsBothWaysAndClosesWithEscInTheList) {
  DetailList list(english);
  std::vector<std::wstring> lines;
  for (int i = 0; i < 10000; ++i)
    lines.push_back(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{" + std::to_wstring(i) +
                    L"}\\InprocServer32 C:\\WINDOWS\\SYSTEM32\\A-RATHER-LONG-MISSING-LIBRARY-NAME-" +
                    std::to_wstring(i) + L".DLL");
  list.AddLines(lines);
  Memo& memo = list.detail_list();
  EXPECT_EQ(memo.LineCount(), 10000);
  EXPECT_EQ(memo.Line(9999), lines[9999]);
  EXPECT_EQ(memo.Line(0), lines[0]);
  // Each line is over 100 characters, so 10000 lines give well over the 300000 checked here.
  EXPECT_GT(memo.Text().size(), 30000u * 10);  // far past the edit control's default limit
  driver.WhenModal(L"Detail info", [&](Form&) {
    // Scrolling to the bottom must bring the last hundred lines into view, which shows that all
    // 10000 lines were kept.
    SendMessageW(memo.handle(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_GT(SendMessageW(memo.handle(), EM_GETFIRSTVISIBLELINE, 0, 0), 9900);
    // A page to the right must move the horizontal scroll position, so long lines scroll sideways
    // in the memo.
    SendMessageW(memo.handle(), WM_HSCROLL, SB_PAGERIGHT, 0);
    EXPECT_GT(GetScrollPos(memo.handle(), SB_HORZ), 0);
    // Focus is in the memo, so the Esc below is pressed in the list itself and not on the form.
    EXPECT_EQ(GetFocus(), memo.handle());
    driver.PressKey(memo, VK_ESCAPE);
  });
  // Esc in the memo closes the dialog with the cancel result.
  EXPECT_EQ(list.ShowModal(), kModalCancel);
  EXPECT_EQ(list.Find<Label>("WndLabel")->caption(), L"Detail info");
  EXPECT_EQ(list.button(2).label->caption(), L"Close");
}

TEST_F(MessageBoxTest, TheBoxesAreCutFromTheirSkinAndDraggedByTheirTopForty) {
  InfoBox box(english);
  box.Create();
  // The top-left corner pixels and the opposite corner (329, 169) are cut out of the window
  // region; mid-points of the top edge and of the body stay.
  EXPECT_FALSE(FormDriver::RegionContains(box, 0, 0));
  EXPECT_FALSE(FormDriver::RegionContains(box, 1, 1));
  EXPECT_FALSE(FormDriver::RegionContains(box, 329, 169));
  EXPECT_TRUE(FormDriver::RegionContains(box, 165, 0));
  EXPECT_TRUE(FormDriver::RegionContains(box, 165, 85));
  const int left = box.Left(), top = box.Top();
  // WM_NCHITTEST takes screen coordinates, so the box's position is added; row 39 is the last row
  // of the 40-pixel drag band and row 40 is the first client row.
  EXPECT_EQ(SendMessageW(box.handle(), WM_NCHITTEST, 0, MAKELPARAM(left + 300, top + 39)), HTCAPTION);
  EXPECT_EQ(SendMessageW(box.handle(), WM_NCHITTEST, 0, MAKELPARAM(left + 300, top + 40)), HTCLIENT);
}

}  // namespace
}  // namespace tuvora::ui
