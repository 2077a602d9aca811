/*
 * Drives real forms from tests through their message queues. The constructor makes this the active
 * driver and starts a 15 ms thread timer whose Tick answers pop-up menus and queued modal
 * expectations. It also turns each reported window error into a test failure unless errors are
 * expected. The destructor restores the previous reporter and fails for every expectation left.
 * Input helpers post messages and then Pump, so each returns after the form has handled them.
 */
#include "ui/testing/form_driver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/core/gdi.h"
#include "ui/core/text.h"

namespace tuvora::ui::testing {
namespace {

// The timer callback is a plain function and reaches its driver only through this pointer.
FormDriver* active_driver = nullptr;
constexpr UINT kTickMs = 15;

}  // namespace

FormDriver::FormDriver(std::chrono::milliseconds watchdog) : watchdog_(watchdog) {
  Application::Instance().Initialize();
  active_driver = this;
  timer_ = SetTimer(nullptr, 0, kTickMs, &FormDriver::OnTick);
  previous_reporter_ = Application::Instance().SetErrorReporter([this](const std::wstring& message) {
    errors_.push_back(message);
    if (!errors_expected_) ADD_FAILURE() << "error reported by a window: " << Utf8(message);
  });
}

FormDriver::~FormDriver() {
  KillTimer(nullptr, timer_);
  Application::Instance().SetErrorReporter(std::move(previous_reporter_));
  active_driver = nullptr;
  for (const Expectation& expectation : expected_)
    ADD_FAILURE() << "modal form \"" << Utf8(expectation.caption) << "\" never showed";
}

void CALLBACK FormDriver::OnTick(HWND, UINT, UINT_PTR, DWORD) {
  if (active_driver) RunGuarded([] { active_driver->Tick(); });
}

void FormDriver::Tick() {
  if (menu_choice_ >= 0) {
    // A pop-up menu's own loop dispatches this timer too; its window takes the keys.
    if (HWND menu = FindWindowW(L"#32768", nullptr); menu && IsWindowVisible(menu)) {
      // Sends index + 1 down presses before Return, so index 0 takes one.
      for (int i = 0; i <= menu_choice_; ++i) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
      PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
      menu_choice_ = -1;
    }
    return;
  }
  const auto& modal = Application::Instance().modal_forms();
  if (modal.empty()) {
    waiting_form_ = nullptr;
    return;
  }
  // The innermost modal form; one whose action is running waits for that action.
  Form* top = modal.back();
  // An action may run its own modal loop, which dispatches this timer again. Skipping the form
  // whose action runs keeps it from being answered twice or timed out meanwhile.
  if (std::find(acting_on_.begin(), acting_on_.end(), top) != acting_on_.end()) return;
  // Expectations match strictly in order: only the front one, by caption, against a visible
  // innermost form.
  if (!expected_.empty() && expected_.front().caption == top->caption() && top->Visible()) {
    Expectation next = std::move(expected_.front());
    expected_.pop_front();
    acting_on_.push_back(top);
    waiting_form_ = nullptr;
    next.act(*top);
    acting_on_.pop_back();
    return;
  }
  // The first tick that sees a new innermost form only starts its clock.
  if (top != waiting_form_) {
    waiting_form_ = top;
    waiting_since_ = GetTickCount();
    return;
  }
  // Unsigned subtraction of tick counts stays right when the counter wraps.
  if (GetTickCount() - waiting_since_ > static_cast<DWORD>(watchdog_.count())) {
    ADD_FAILURE() << "watchdog: modal form \"" << Utf8(top->caption()) << "\" waited with nothing to do; closing it";
    top->SetModalResult(kModalCancel);
    waiting_form_ = nullptr;
  }
}

void FormDriver::WhenModal(std::wstring caption, std::function<void(Form&)> act) {
  expected_.push_back({std::move(caption), std::move(act)});
}

Form& FormDriver::FormOf(Control& control) { return control.form(); }

void FormDriver::PostMouse(Form& form, UINT message, int x, int y, WPARAM keys) {
  PostMessageW(form.handle(), message, keys, MAKELPARAM(x, y));
}

void FormDriver::MoveMouse(Form& form, int x, int y) {
  PostMouse(form, WM_MOUSEMOVE, x, y, 0);
  Pump();
}

void FormDriver::MoveMouse(Control& control) {
  // A windowed control gets the message at its own client centre. A windowless one is reached
  // through its form at its position there.
  if (auto* windowed = dynamic_cast<WinControl*>(&control)) {
    PostMessageW(windowed->handle(), WM_MOUSEMOVE, 0, MAKELPARAM(control.Width() / 2, control.Height() / 2));
    Pump();
    return;
  }
  MoveMouse(FormOf(control), control.Left() + control.Width() / 2, control.Top() + control.Height() / 2);
}

void FormDriver::Click(Form& form, int x, int y) {
  MoveMouse(form, x, y);
  PostMouse(form, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  PostMouse(form, WM_LBUTTONUP, x, y, 0);
  Pump();
}

void FormDriver::Click(Control& control) {
  if (auto* windowed = dynamic_cast<WinControl*>(&control)) {
    const LPARAM at = MAKELPARAM(control.Width() / 2, control.Height() / 2);
    PostMessageW(windowed->handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(windowed->handle(), WM_LBUTTONUP, 0, at);
    Pump();
    return;
  }
  Click(FormOf(control), control.Left() + control.Width() / 2, control.Top() + control.Height() / 2);
}

void FormDriver::PressKey(Form& form, UINT key) {
  // An lParam of 1 is a repeat count of one; 0xC0000001 adds the previous-state and transition
  // bits of a real key-up.
  PostMessageW(form.handle(), WM_KEYDOWN, key, 1);
  PostMessageW(form.handle(), WM_KEYUP, key, 0xC0000001);
  Pump();
}

void FormDriver::PressKey(WinControl& control, UINT key) {
  PostMessageW(control.handle(), WM_KEYDOWN, key, 1);
  PostMessageW(control.handle(), WM_KEYUP, key, 0xC0000001);
  Pump();
}

void FormDriver::ClickListItem(ListView& list, int index) {
  RECT r = list.ItemRect(index);
  // The middle of the second column's text: clear of the picture and of the row's edges.
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  PostMessageW(list.handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(list.handle(), WM_LBUTTONUP, 0, at);
  Pump();
}

void FormDriver::SelectComboItem(ComboBox& combo, int index) {
  // Setting the selection by message raises no change notification, so the CBN_SELCHANGE is posted
  // to the parent by hand.
  SendMessageW(combo.handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  PostMessageW(GetParent(combo.handle()), WM_COMMAND, MAKEWPARAM(combo.id(), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo.handle()));
  Pump();
}

void FormDriver::ChooseContextMenuItem(ListView& list, int index) {
  menu_choice_ = index;
  // An lParam of -1 marks a keyboard-invoked context menu. A choice still pending after the pump
  // means Tick never found a visible menu.
  PostMessageW(list.handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.handle()), -1);
  Pump();
  if (menu_choice_ >= 0) {
    ADD_FAILURE() << "no pop-up menu showed for " << list.name();
    menu_choice_ = -1;
  }
}

void FormDriver::FireTimer(Timer& timer) {
  PostMessageW(timer.form().handle(), WM_TIMER, timer.id(), 0);
  Pump();
}

void FormDriver::Pump() { Application::Instance().ProcessMessages(); }

bool FormDriver::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > static_cast<DWORD>(timeout.count())) return false;
    // Waits at most one tick for input and then pumps, so done is checked at least every tick
    // until timeout passes.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kTickMs, QS_ALLINPUT);
    Pump();
  }
  return true;
}

// Paints off-screen over the form's background brush. Masking drops each pixel's high byte, so the
// values compare with Rgb colours; a failed bitmap gives an empty grid.
PixelGrid FormDriver::PaintedPixels(Form& form) {
  const int width = form.ClientWidth(), height = form.ClientHeight();
  void* bits = nullptr;
  BitmapHandle target = CreateTopDownDib(width, height, &bits);
  if (!target) return {};
  {
    MemoryDc dc;
    dc.Select(target.get());
    RECT all{0, 0, width, height};
    FillRect(dc.get(), &all, form.background_brush());
    form.PaintTo(dc.get());
    GdiFlush();
  }
  const auto* pixels = static_cast<const Colour*>(bits);
  std::vector<Colour> copy(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (Colour& colour : copy) colour &= 0xFFFFFF;
  return PixelGrid(width, height, std::move(copy));
}

PixelGrid FormDriver::WindowPixels(Form& form) {
  const int width = form.ClientWidth(), height = form.ClientHeight();
  // Forces a full repaint first so the screen copy is current. A failed bitmap or copy answers an
  // empty grid.
  InvalidateRect(form.handle(), nullptr, TRUE);
  UpdateWindow(form.handle());
  void* bits = nullptr;
  BitmapHandle target = CreateTopDownDib(width, height, &bits);
  if (!target) return {};
  HDC window = GetDC(form.handle());
  bool copied = false;
  {
    MemoryDc dc;
    dc.Select(target.get());
    copied = BitBlt(dc.get(), 0, 0, width, height, window, 0, 0, SRCCOPY) != FALSE;
    GdiFlush();
  }
  ReleaseDC(form.handle(), window);
  if (!copied) return {};
  const auto* pixels = static_cast<const Colour*>(bits);
  std::vector<Colour> copy(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (Colour& colour : copy) colour &= 0xFFFFFF;
  return PixelGrid(width, height, std::move(copy));
}

LRESULT FormDriver::HitTest(const Form& form, int x, int y) {
  RECT r{};
  GetWindowRect(form.handle(), &r);
  // WM_NCHITTEST takes screen coordinates, so the window-relative point is shifted by the window's
  // top-left corner.
  return SendMessageW(form.handle(), WM_NCHITTEST, 0, MAKELPARAM(r.left + x, r.top + y));
}

bool FormDriver::RegionContains(const Form& form, int x, int y) {
  const Region region(CreateRectRgn(0, 0, 0, 0));
  const int kind = GetWindowRgn(form.handle(), region.get());
  // A window with no region set answers ERROR, and then every point counts as inside.
  return kind == ERROR ? true : PtInRegion(region.get(), x, y) != FALSE;
}

}  // namespace tuvora::ui::testing
