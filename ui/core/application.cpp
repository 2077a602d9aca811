/*
 * Runs the program's message loops and keeps the state they share. Run loops on HandleMessage and
 * long operations call ProcessMessages; both pass each message to Dispatch, which tries the hook,
 * then key handlers, Tab navigation and the control's PreviewMessage before the normal dispatch.
 * Whichever loop takes the quit message posts it again, so enclosing loops end too. Fonts and
 * brushes are cached by their description for the program's lifetime.
 */
#include "ui/core/application.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "ui/core/control.h"
#include "ui/core/form.h"
#include "ui/core/text.h"

namespace tuvora::ui {

Application& Application::Instance() {
  static Application application;
  return application;
}

void Application::Initialize(HINSTANCE instance) {
  // A null instance falls back to the executable's own module handle.
  instance_ = instance ? instance : GetModuleHandleW(nullptr);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
}

int Application::Run(Form& main_form, bool show) {
  main_form_ = &main_form;
  terminated_ = false;
  if (show && !main_form.Visible()) main_form.Show();
  while (HandleMessage()) {
  }
  // The outermost loop: nothing further out needs the quit message posted again.
  MSG quit;
  PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  main_form_ = nullptr;
  return exit_code_;
}

void Application::Terminate(int exit_code) {
  exit_code_ = exit_code;
  PostQuitMessage(exit_code);
}

bool Application::HandleMessage() {
  MSG message;
  const BOOL got = GetMessageW(&message, nullptr, 0, 0);
  // A return of 0 is the quit message and -1 is a failure of GetMessageW; both end this loop.
  if (got == 0 || got == -1) {
    terminated_ = true;
    exit_code_ = static_cast<int>(message.wParam);
    PostQuitMessage(exit_code_);  // the loops further out end too
    return false;
  }
  Dispatch(message);
  return true;
}

void Application::ProcessMessages() {
  MSG message;
  // Drains only what is already queued and never waits, so a long operation can call it between
  // steps.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      terminated_ = true;
      exit_code_ = static_cast<int>(message.wParam);
      PostQuitMessage(exit_code_);
      return;
    }
    Dispatch(message);
  }
}

void Application::Dispatch(MSG& message) {
  bool handled = false;
  // The hook runs first and may drop the message by setting handled; a throw from it is reported
  // and the message goes on.
  if (hook_) RunGuarded([&] { hook_(message, handled); });
  if (handled) return;

  // Key presses go first to the key handler bound to the control or form they are for.
  if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
    KeyEvent key{static_cast<unsigned>(message.wParam), GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0,
                 message.message == WM_SYSKEYDOWN};
    Component* target = nullptr;
    KeyHandler* handler = nullptr;
    // A control's own handler wins over its form's; the form is looked up from the same window
    // only when the control has none.
    if (WinControl* control = WinControlFromHandle(message.hwnd); control && control->on_key_down) {
      target = control;
      handler = &control->on_key_down;
    } else if (Form* form = FormFromHandle(message.hwnd); form && form->on_key_down) {
      target = form;
      handler = &form->on_key_down;
    }
    if (handler) {
      const KeyHandler run = *handler;  // the handler may rebind or close its form
      RunGuarded([&] { run(*target, key); });
      // A handler that sets key to 0 consumes the key press, so it is neither tabbed on nor
      // dispatched.
      if (key.key == 0) return;
    }
  }
  // Tab moves the keyboard to the next (Shift+Tab: the previous) control of the form that takes it.
  if (message.message == WM_KEYDOWN && message.wParam == VK_TAB) {
    if (WinControl* control = WinControlFromHandle(message.hwnd); control && control->form().handle()) {
      HWND next = GetNextDlgTabItem(control->form().handle(), message.hwnd, GetKeyState(VK_SHIFT) < 0);
      if (next && next != message.hwnd) ::SetFocus(next);
      // Tab is consumed here even when no other control takes the focus, so the control itself
      // never sees it.
      return;
    }
  }
  if (WinControl* control = WinControlFromHandle(message.hwnd)) {
    bool swallow = false;
    RunGuarded([&] { swallow = control->PreviewMessage(message); });
    if (swallow) return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

HCURSOR Application::CursorHandle(Cursor cursor) {
  switch (cursor) {
    case Cursor::Hand:
      return LoadCursorW(nullptr, MAKEINTRESOURCEW(32649));  // IDC_HAND
    case Cursor::HourGlass:
      return LoadCursorW(nullptr, MAKEINTRESOURCEW(32514));  // IDC_WAIT
    case Cursor::Default:
    case Cursor::Arrow:
      break;
  }
  return LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
}

void Application::SetScreenCursor(Cursor cursor) {
  screen_cursor_ = cursor;
  ::SetCursor(CursorHandle(cursor == Cursor::Default ? Cursor::Arrow : cursor));
}

Application::ErrorReporter Application::SetErrorReporter(ErrorReporter reporter) {
  // Swapping leaves the old reporter in the argument, which is returned, so a test can put it
  // back.
  std::swap(reporter, reporter_);
  return reporter;
}

void Application::ReportException(std::exception_ptr error) noexcept {
  try {
    std::wstring text = L"Unknown error";
    try {
      // Rethrown to learn its type: only a std::exception carries text; anything else keeps the
      // default text.
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      text = Wide(e.what());
    } catch (...) {
    }
    if (reporter_) {
      reporter_(text);
      return;
    }
    HWND owner = GetActiveWindow();
    MessageBoxW(owner, text.c_str(), title_.empty() ? L"Error" : title_.c_str(), MB_OK | MB_ICONERROR);
  } catch (...) {
    // Nothing more can be told about an error that failed to report.
  }
}

void Application::PopModal(Form* form) {
  auto at = std::find(modal_forms_.begin(), modal_forms_.end(), form);
  // Removes only the first entry for form; a form not in the list is ignored.
  if (at != modal_forms_.end()) modal_forms_.erase(at);
}

HFONT Application::FontHandle(const TextFont& font) {
  // Every font field is in the key, so fonts differing only in italic get two handles, and a
  // repeat request gets the cached one.
  auto key = std::make_tuple(font.face, font.height, font.bold, font.italic, font.underline);
  auto found = fonts_.find(key);
  if (found != fonts_.end()) return found->second.get();
  // The negative height asks GDI for a character height rather than a cell height.
  HFONT handle = CreateFontW(-font.height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic, font.underline,
                             FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, font.face.c_str());
  if (!handle) throw std::runtime_error("cannot create a font");
  return fonts_.emplace(key, Font(handle)).first->second.get();
}

HBRUSH Application::BrushHandle(Colour colour) {
  auto found = brushes_.find(colour);
  if (found != brushes_.end()) return found->second.get();
  return brushes_.emplace(colour, Brush(CreateSolidBrush(ToColorRef(colour)))).first->second.get();
}

HDC Application::MeasureDc() {
  // Created once, on first use, compatible with the screen, and kept for text measuring.
  if (!measure_dc_) measure_dc_ = CreateCompatibleDC(nullptr);
  return measure_dc_;
}

void Application::FormDestroyed(Form* form) {
  PopModal(form);
  // Cleared so main_form() never names a destroyed form.
  if (main_form_ == form) main_form_ = nullptr;
}

}  // namespace tuvora::ui
