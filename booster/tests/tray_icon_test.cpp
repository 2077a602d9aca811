/*
 * Tests the tray icon's drawing and the layer that holds it. DrawTrayPixels must give a square of
 * kTrayIconSize pixels per side, with a border of 0-valued pixels, the background colour inside
 * and text pixels over it. DrawTrayIcon must turn a look into an icon the system can read back.
 * TrayIcon must keep the text, background and hint it is given.
 */
#include "booster/form/tray_icon.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tuvora::booster {
namespace {

// Packs red, green and blue as 0x00RRGGBB, the order the pixel buffer is compared in; a COLORREF
// keeps red in its low byte instead, so the background is taken apart channel by channel below.
constexpr std::uint32_t Rgb(int r, int g, int b) { return static_cast<std::uint32_t>(r << 16 | g << 8 | b); }

TEST(TrayIconDrawing, ASquareInItsColourWithABorderAndTheTextInside) {
  for (COLORREF background : {RGB(204, 204, 204), RGB(255, 204, 102)}) {
    TrayLook look;
    look.text = L"47";
    look.background = background;
    const std::vector<std::uint32_t> pixels = DrawTrayPixels(look);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kTrayIconSize * kTrayIconSize));
    const std::uint32_t fill = Rgb(GetRValue(background), GetGValue(background), GetBValue(background));
    auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * kTrayIconSize + x)]; };
    for (int i = 0; i < kTrayIconSize; ++i) {
      EXPECT_EQ(at(i, 0), 0u);
      EXPECT_EQ(at(i, kTrayIconSize - 1), 0u);
      EXPECT_EQ(at(0, i), 0u);
      EXPECT_EQ(at(kTrayIconSize - 1, i), 0u);
    }
    EXPECT_EQ(at(1, 1), fill);
    // Text pixels: some inner pixels are not the fill colour.
    int ink = 0;
    for (int y = 1; y < kTrayIconSize - 1; ++y)
      for (int x = 1; x < kTrayIconSize - 1; ++x) ink += at(x, y) != fill;
    EXPECT_GT(ink, 8);
    // Another text draws other pixels.
    look.text = L"12";
    EXPECT_NE(DrawTrayPixels(look), pixels);
  }
  TrayLook empty;
  empty.text = L"";
  const std::vector<std::uint32_t> blank = DrawTrayPixels(empty);
  // With no text, every pixel inside the one-pixel border is the default grey, so 14 * 14 inner
  // pixels means a side of 16 and a default background of RGB(204, 204, 204).
  EXPECT_EQ(std::count(blank.begin(), blank.end(), Rgb(204, 204, 204)), 14 * 14);
}

TEST(TrayIconDrawing, MakesAnIconAndTheLayerKeepsTextColourAndHint) {
  TrayLook look;
  look.text = L"00";
  win32::Icon icon = DrawTrayIcon(look);
  ASSERT_TRUE(icon);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon.get(), &info));
  // GetIconInfo hands back copies of the colour and mask bitmaps, which the caller must delete.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  TrayIcon tray(nullptr, 1, WM_APP + 1);
  EXPECT_EQ(tray.look().text, L"00");
  tray.SetText(L"55");
  tray.SetBackground(RGB(255, 204, 102));
  tray.SetHint(std::wstring(300, L'x'));
  EXPECT_EQ(tray.look().text, L"55");
  EXPECT_EQ(tray.look().background, RGB(255, 204, 102));
  // A 300-character hint is cut to 127 characters, the notification area's tip length without its
  // closing zero.
  EXPECT_EQ(tray.hint().size(), 127u);
}

}  // namespace
}  // namespace tuvora::booster
