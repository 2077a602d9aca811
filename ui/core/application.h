// The application: the message loop and the pump every loop shares, the one
// message hook they all run, the screen cursor, the title and the error box.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ui/core/events.h"
#include "ui/core/gdi.h"

namespace tuvora::ui {

class Form;

class Application {
 public:
  static Application& Instance();

  // Registers the common-control classes; call once before the first form.
  void Initialize(HINSTANCE instance = nullptr);
  HINSTANCE instance() const { return instance_; }

  const std::wstring& title() const { return title_; }
  void SetTitle(std::wstring title) { title_ = std::move(title); }

  // The form whose closing ends the program; none until Run names it.
  Form* main_form() const { return main_form_; }

  // The main loop: shows the main form (unless it is to stay hidden, as the tray
  // program's and the waiting scheduler's windows do) and runs until it closes; answers the exit code.
  int Run(Form& main_form, bool show_main_form = true);
  // Takes one message (waiting for it) through the hook and dispatches it.
  // Answers false on the quit message, which it posts again so every loop ends.
  bool HandleMessage();
  // Handles every message waiting in the queue, then returns: the pump long operations call.
  void ProcessMessages();
  bool terminated() const { return terminated_; }
  void Terminate(int exit_code = 0);

  // The one hook: sees every message any loop of the program takes from the queue,
  // before it is dispatched; setting handled drops the message. One hook at a time.
  using MessageHook = std::function<void(MSG& message, bool& handled)>;
  void SetMessageHook(MessageHook hook) { hook_ = std::move(hook); }

  // Overrides the cursor of every window while not Default (the hourglass of a long operation).
  Cursor screen_cursor() const { return screen_cursor_; }
  void SetScreenCursor(Cursor cursor);
  static HCURSOR CursorHandle(Cursor cursor);

  // An error that reached a window procedure or a handler: shown in the standard
  // error box, or given to the reporter a test installed. Answers the previous reporter.
  using ErrorReporter = std::function<void(const std::wstring& message)>;
  ErrorReporter SetErrorReporter(ErrorReporter reporter);
  void ReportException(std::exception_ptr error) noexcept;

  // Modal forms, innermost last.
  const std::vector<Form*>& modal_forms() const { return modal_forms_; }
  void PushModal(Form* form) { modal_forms_.push_back(form); }
  void PopModal(Form* form);

  // Shared GDI objects, alive to the end of the program.
  HFONT FontHandle(const TextFont& font);
  HBRUSH BrushHandle(Colour colour);
  HDC MeasureDc();

  void FormDestroyed(Form* form);

 private:
  Application() = default;
  void Dispatch(MSG& message);

  HINSTANCE instance_ = nullptr;
  std::wstring title_;
  Form* main_form_ = nullptr;
  bool terminated_ = false;
  int exit_code_ = 0;
  MessageHook hook_;
  Cursor screen_cursor_ = Cursor::Default;
  ErrorReporter reporter_;
  std::vector<Form*> modal_forms_;
  std::map<std::tuple<std::wstring, int, bool, bool, bool>, Font> fonts_;
  std::map<Colour, Brush> brushes_;
  HDC measure_dc_ = nullptr;
};

// Runs f; an exception it throws goes to the application's error report instead of further up.
template <typename F>
void RunGuarded(F&& f) noexcept {
  try {
    f();
  } catch (...) {
    Application::Instance().ReportException(std::current_exception());
  }
}

}  // namespace tuvora::ui
