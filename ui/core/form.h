// Form: a borderless top-level window drawn by its own code. Its events and the
// events of its controls are bound by name to the handlers the form publishes;
// Create fails for a name that does not resolve, so every form is checked the
// moment it is made. Handlers never let an exception out: it goes to the
// application's error report.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/application.h"
#include "ui/core/control.h"
#include "ui/core/gdi.h"

namespace tuvora::ui {

class Timer;

// Raised by Form::Create for handler names that do not resolve (listing all of them).
class FormError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class FormPosition { Designed, ScreenCentre, WorkAreaCentre, MainFormCentre };

// What ShowModal answers.
inline constexpr int kModalNone = 0;
inline constexpr int kModalOk = 1;
inline constexpr int kModalCancel = 2;

struct FormArgs {
  std::wstring class_name;  // window class, as the form's type is named
  std::wstring caption;     // the window title FindWindow sees
  int left = 0, top = 0;
  int client_width = 0, client_height = 0;
  Colour colour = kFormColour;
  TextFont font;
  FormPosition position = FormPosition::ScreenCentre;
  bool app_window = false;  // has a taskbar button
  std::string on_create, on_show, on_activate, on_close, on_destroy, on_key_down, on_mouse_move;
  std::vector<std::pair<UINT, std::string>> messages;  // message table: id -> handler name
};

class Form : public Component {
 public:
  explicit Form(FormArgs args);
  ~Form() override;

  // Binds every event to its published handler (FormError for an unknown or
  // mismatched name), creates the window and the windowed controls, places the
  // form and runs OnCreate.
  void Create();
  // Runs OnDestroy and destroys the window; the destructor does the latter alone.
  void Destroy();
  bool created() const { return handle_ != nullptr; }
  HWND handle() const { return handle_; }

  // Controls and components, kept in creation order (the painting order of pictures and labels).
  template <typename T, typename Args>
  T& Add(const Args& args) {
    auto component = std::make_unique<T>(*this, args);
    T& added = *component;
    Adopt(std::move(component));
    return added;
  }
  Component* FindComponent(std::string_view name) const;
  template <typename T>
  T* Find(std::string_view name) const {
    return dynamic_cast<T*>(FindComponent(name));
  }

  const std::wstring& caption() const { return args_.caption; }
  void SetCaption(std::wstring caption);
  int Left() const;
  int Top() const;
  void SetPosition(int left, int top);
  int ClientWidth() const { return args_.client_width; }
  int ClientHeight() const { return args_.client_height; }
  void SetClientSize(int width, int height);
  Colour colour() const { return args_.colour; }
  const TextFont& font() const { return args_.font; }

  // Showing: OnShow runs first, then the window appears.
  void Show();
  void Hide();
  bool Visible() const { return visible_; }

  // Shows the form and runs a modal loop until ModalResult is set and OnClose
  // agrees (Close asks OnClose at once and sets 2); answers the result. Other
  // windows are disabled meanwhile. Modal forms nest: a handler inside may show
  // another one.
  int ShowModal();
  void SetModalResult(int result) { modal_result_ = result; }
  // Closes when OnClose agrees (it may refuse); a modal form then leaves its loop with result 2.
  void Close();

  // The window shape; the window owns the region afterwards.
  void SetRegion(Region region);
  void Invalidate(const Bounds& area) const;
  void Invalidate() const;

  // The default non-client hit test with the drag band of the skinned windows on top.
  void DragBandHitTest(Message& message, int band_height, std::optional<int> column_limit = std::nullopt);

  // Events.
  NotifyHandler on_create, on_show, on_activate, on_destroy;
  CloseHandler on_close;
  KeyHandler on_key_down;
  MouseHandler on_mouse_move;

  void TimerStateChanged(Timer& timer);
  HBRUSH background_brush() const;
  // Tool tips of the controls that have a hint: called again after they move or hide.
  void RefreshHints();
  HWND tooltip() const;
  // Paints the windowless controls into dc as the back buffer gets them.
  void PaintTo(HDC dc);

 protected:
  // Publishes a member function under the name the form's events use.
  template <typename D, typename... A>
  void Publish(std::string name, void (D::*method)(A...)) {
    D* self = static_cast<D*>(this);
    PublishHandler(std::move(name),
                   std::function<void(A...)>([self, method](A... a) { (self->*method)(std::forward<A>(a)...); }));
  }
  void PublishHandler(std::string name, Handler handler);

  // Extra messages a derived form handles itself; answer true when handled.
  virtual bool HandleMessage(UINT /*id*/, WPARAM /*wparam*/, LPARAM /*lparam*/, LRESULT& /*result*/) { return false; }

 private:
  static LRESULT CALLBACK StaticWindowProc(HWND window, UINT id, WPARAM wparam, LPARAM lparam);
  LRESULT WindowProc(UINT id, WPARAM wparam, LPARAM lparam);
  void Adopt(std::unique_ptr<Component> component);
  void BindAll();
  void Paint();
  void RouteMouse(UINT id, WPARAM wparam, LPARAM lparam);
  GraphicControl* GraphicAt(int x, int y) const;
  bool SetCursorFor(LPARAM lparam);
  void ApplyPosition();
  bool AgreesToClose();
  friend Form* FormFromHandle(HWND window);
  template <typename F>
  void Fire(F&& call) {
    RunGuarded(std::forward<F>(call));
  }

  FormArgs args_;
  HWND handle_ = nullptr;
  bool visible_ = false;
  bool modal_ = false;
  int modal_result_ = kModalNone;
  bool close_agreed_ = false;  // Close asked OnClose already
  bool destroying_ = false;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<GraphicControl*> graphics_;
  std::vector<WinControl*> windowed_;
  std::vector<Timer*> timers_;
  std::map<std::string, Handler, std::less<>> published_;
  std::map<UINT, MessageHandler> message_table_;
  BitmapHandle back_buffer_;
  GraphicControl* pressed_ = nullptr;
  HWND tooltip_ = nullptr;
};

// The form that owns a top-level window, or nullptr.
Form* FormFromHandle(HWND window);

}  // namespace tuvora::ui
