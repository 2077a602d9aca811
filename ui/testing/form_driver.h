// Headless test driver for forms: drives controls with real window messages that
// go through the application's loop (mouse moves, presses and releases on a
// control, keys, list-view clicks, combo-box choices), fires timers, waits for
// modal forms and acts in them, and reads control state and window regions.
//
// A watchdog fails the test and closes any modal form that no expectation
// handles within the time-out, so a test never hangs in a modal loop. While a
// driver lives, an error reported by a window procedure or handler fails the test.
#pragma once

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/common_controls.h"
#include "ui/core/form.h"
#include "ui/core/timer.h"

namespace tuvora::ui::testing {

class FormDriver {
 public:
  explicit FormDriver(std::chrono::milliseconds watchdog = std::chrono::seconds(10));
  FormDriver(const FormDriver&) = delete;
  FormDriver& operator=(const FormDriver&) = delete;
  ~FormDriver();

  // Mouse: the messages a user's mouse sends, at the control's centre (or a point of the form).
  void MoveMouse(Control& control);
  void MoveMouse(Form& form, int x, int y);
  void Click(Control& control);
  void Click(Form& form, int x, int y);
  // Keys: key down and up to the control's window (a windowed control) or the form's.
  void PressKey(Form& form, UINT key);
  void PressKey(WinControl& control, UINT key);
  // A click on a list view's row, as the mouse gives it.
  void ClickListItem(ListView& list, int index);
  // A choice in a drop-down list, as the user's selection reports it.
  void SelectComboItem(ComboBox& combo, int index);
  // Opens the list's context menu at its selected row (as the menu key does) and
  // chooses item index of the menu with the arrow and Enter keys.
  void ChooseContextMenuItem(ListView& list, int index);
  // One tick of the timer, through the form's timer message.
  void FireTimer(Timer& timer);
  // Handles every message waiting.
  void Pump();
  // Pumps until done() holds or the time-out passes; answers done().
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // The next modal form whose caption is caption runs act once it is showing
  // (expectations are met in the order they were made).
  void WhenModal(std::wstring caption, std::function<void(Form&)> act);
  bool AllModalsMet() const { return expected_.empty(); }

  // State.
  static bool RegionContains(const Form& form, int x, int y);
  // The window's answer to the system's hit test at (x, y) from its top left
  // (HTCAPTION where it drags); the driver's clicks go past it.
  static LRESULT HitTest(const Form& form, int x, int y);
  // The client area as the form paints it: its colour, then its windowless controls.
  static PixelGrid PaintedPixels(Form& form);
  // The client area as the window shows it: repainted whole through the form's own painting
  // (its back buffer) and read back from the window.
  static PixelGrid WindowPixels(Form& form);
  static bool IsShowing(const Form& form) { return form.Visible() && IsWindowVisible(form.handle()); }

  // Errors reported while the driver lives (each also failed the test unless expected).
  const std::vector<std::wstring>& errors() const { return errors_; }
  void ExpectErrors(bool expected) { errors_expected_ = expected; }

 private:
  static void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD);
  void Tick();
  void PostMouse(Form& form, UINT message, int x, int y, WPARAM keys);
  Form& FormOf(Control& control);

  struct Expectation {
    std::wstring caption;
    std::function<void(Form&)> act;
  };
  std::chrono::milliseconds watchdog_;
  std::deque<Expectation> expected_;
  UINT_PTR timer_ = 0;
  Form* waiting_form_ = nullptr;
  DWORD waiting_since_ = 0;
  std::vector<Form*> acting_on_;
  int menu_choice_ = -1;  // the item to choose once a pop-up menu tracks
  std::vector<std::wstring> errors_;
  bool errors_expected_ = false;
  Application::ErrorReporter previous_reporter_;
};

}  // namespace tuvora::ui::testing
