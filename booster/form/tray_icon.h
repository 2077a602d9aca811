// The booster's notification-area icon: a short text drawn on a coloured
// square with a border, a hint, and the mouse messages sent to the owner
// window. A small layer over Shell_NotifyIconW; the icon is drawn anew for
// every change of text or colour.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/win32/owned_handle.h"

namespace tuvora::booster {

inline constexpr int kTrayIconSize = 16;

struct TrayLook {
  std::wstring text;
  COLORREF background = RGB(204, 204, 204);
  COLORREF border = RGB(0, 0, 0);
  COLORREF textColour = RGB(0, 0, 0);
};

// The icon's pixels, top row first, 0x00RRGGBB each.
std::vector<std::uint32_t> DrawTrayPixels(const TrayLook& look, int size = kTrayIconSize);
win32::Icon DrawTrayIcon(const TrayLook& look, int size = kTrayIconSize);

class TrayIcon {
 public:
  // Mouse events over the icon arrive at owner as callbackMessage with the
  // mouse message in lParam.
  TrayIcon(HWND owner, UINT id, UINT callbackMessage);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Puts the icon into the notification area (again, after the shell restarted).
  bool Show();
  void SetText(std::wstring text);
  void SetBackground(COLORREF colour);
  // Cut to the 127 characters the notification area keeps.
  void SetHint(std::wstring hint);

  const TrayLook& look() const { return look_; }
  const std::wstring& hint() const { return hint_; }
  bool shown() const { return shown_; }

 private:
  NOTIFYICONDATAW Data(UINT flags) const;
  void Update(UINT flags);

  HWND owner_;
  UINT id_;
  UINT callbackMessage_;
  TrayLook look_;
  std::wstring hint_;
  win32::Icon icon_;
  bool shown_ = false;
};

}  // namespace tuvora::booster
