/*
 * Implements the form: a top-level popup window that owns its components, paints its windowless
 * controls through a back buffer, routes the mouse and cursor to them, and forwards notifications
 * to its windowed controls. Components are added with Adopt. Create then resolves every handler
 * name with BindAll, registers the class, makes the window, the child windows and the timers,
 * positions the form and fires on_create; Show and ShowModal call Create on demand.
 * StaticWindowProc links the window to the Form through GWLP_USERDATA and hands messages to
 * WindowProc, where a message-table handler comes first, then HandleMessage, then the built-in
 * cases. WM_NCDESTROY resets handle_, visible_ and tooltip_, whoever destroys the window.
 */
#include "ui/core/form.h"

#include <windowsx.h>
#include <commctrl.h>

#include "ui/core/text.h"
#include "ui/core/timer.h"
#include "common/limits.h"
#include "ui/metrics.h"
#include "ui/skin/hit_test.h"

namespace tuvora::ui {
namespace {

// The thread's windows that ShowModal disabled, so that exactly those are enabled again
// afterwards.
struct DisabledWindows {
  HWND modal;
  std::vector<HWND> windows;
};

// EnumThreadWindows callback: disables and records each visible, enabled top-level window of the
// thread except the modal form. Hidden or already disabled windows are left out, so the end of the
// modal run does not enable them. Returning TRUE continues the enumeration.
BOOL CALLBACK DisableWindow(HWND window, LPARAM context) {
  auto* disabled = reinterpret_cast<DisabledWindows*>(context);
  if (window != disabled->modal && IsWindowVisible(window) && IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    disabled->windows.push_back(window);
  }
  return TRUE;
}

}  // namespace

// The form is its own owner component and is named after its window class; the base reads args for
// the name before args is moved into args_.
Form::Form(FormArgs args) : Component(*this, Utf8(args.class_name)), args_(std::move(args)) {
  Bind("OnCreate", args_.on_create, on_create);
  Bind("OnShow", args_.on_show, on_show);
  Bind("OnActivate", args_.on_activate, on_activate);
  Bind("OnClose", args_.on_close, on_close);
  Bind("OnDestroy", args_.on_destroy, on_destroy);
  Bind("OnKeyDown", args_.on_key_down, on_key_down);
  Bind("OnMouseMove", args_.on_mouse_move, on_mouse_move);
  // Each message id is bound to its own message_table_ entry, labelled "message " plus the id in
  // binding errors.
  for (const auto& [id, name] : args_.messages)
    Bind(("message " + std::to_string(id)).c_str(), name, message_table_[id]);
}

Form::~Form() {
  // The derived form is gone already: no handler may run while the window is destroyed.
  destroying_ = true;
  // destroying_ makes StaticWindowProc pass every message except WM_NCDESTROY to DefWindowProcW.
  if (handle_) DestroyWindow(handle_);
  Application::Instance().FormDestroyed(this);
}

void Form::Adopt(std::unique_ptr<Component> component) {
  // One component can land on several lists: graphics_ (painted in adoption order), windowed_ and
  // timers_; components_ owns it.
  if (auto* graphic = dynamic_cast<GraphicControl*>(component.get())) graphics_.push_back(graphic);
  if (auto* windowed = dynamic_cast<WinControl*>(component.get())) {
    windowed_.push_back(windowed);
    // A windowed control adopted after the window exists gets its window at once, with the id
    // Create would give it: its position in windowed_ past kFirstControlId.
    if (handle_) windowed->CreateHandle(handle_, kFirstControlId + static_cast<int>(windowed_.size()) - 1);
  }
  if (auto* timer = dynamic_cast<Timer*>(component.get())) {
    timers_.push_back(timer);
    // Timer ids follow adoption order from kFirstTimerId.
    timer->set_id(kFirstTimerId + static_cast<unsigned>(timers_.size()) - 1);
  }
  components_.push_back(std::move(component));
}

Component* Form::FindComponent(std::string_view name) const {
  // A linear search; when names repeat, the first component adopted wins.
  for (const auto& component : components_)
    if (component->name() == name) return component.get();
  return nullptr;
}

// Publishing under the same name again replaces the earlier handler.
void Form::PublishHandler(std::string name, Handler handler) { published_[std::move(name)] = std::move(handler); }

void Form::BindAll() {
  // Every failure is collected instead of stopping at the first, then one exception lists one line
  // per bad binding.
  std::string errors;
  auto bind = [&](const Component& component, const Binding& binding) {
    // The form's own events appear bare, such as OnCreate; a component's appear with its name and
    // a dot before the event.
    const std::string where = (&component == this ? std::string() : component.name() + ".") + binding.event;
    auto found = published_.find(binding.handler);
    if (found == published_.end())
      errors += "\n  " + where + " names '" + binding.handler + "', which the form does not publish";
    else if (!binding.assign(found->second))
      errors += "\n  " + where + " cannot take '" + binding.handler + "': its parameters do not fit the event";
  };
  for (const Binding& binding : bindings()) bind(*this, binding);
  for (const auto& component : components_)
    for (const Binding& binding : component->bindings()) bind(*component, binding);
  if (!errors.empty()) throw FormError("form " + name() + ":" + errors);
}

void Form::Create() {
  // A second call does nothing. BindAll runs before the window exists, so bad handler names throw
  // before any window is made.
  if (handle_) return;
  BindAll();
  Application& app = Application::Instance();
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  // The class is registered once per name; a later form of the same class finds it and reuses it.
  if (!GetClassInfoExW(app.instance(), args_.class_name.c_str(), &window_class)) {
    window_class = {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = StaticWindowProc;
    window_class.hInstance = app.instance();
    window_class.lpszClassName = args_.class_name.c_str();
    if (!RegisterClassExW(&window_class)) throw FormError("cannot register the window class of form " + name());
  }
  // A popup with no caption or border, so the window size equals the client size; that is why the
  // client size is passed as the window size.
  const DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
  const DWORD ex_style = args_.app_window ? WS_EX_APPWINDOW : 0;
  // The Form pointer goes as the creation parameter; StaticWindowProc sets handle_ from it during
  // WM_NCCREATE, so handle_ shows whether creation worked.
  CreateWindowExW(ex_style, args_.class_name.c_str(), args_.caption.c_str(), style, args_.left, args_.top,
                  args_.client_width, args_.client_height, nullptr, nullptr, app.instance(), this);
  if (!handle_) throw FormError("cannot create the window of form " + name());
  // Controls adopted before the window get ids in adoption order, matching the ids Adopt gives to
  // later ones.
  int id = kFirstControlId;
  for (WinControl* control : windowed_) control->CreateHandle(handle_, id++);
  // Timers enabled before the window existed start now.
  for (Timer* timer : timers_) TimerStateChanged(*timer);
  // Positioning and hints run now because both need handle_ to act on the window.
  ApplyPosition();
  RefreshHints();
  if (on_create) Fire([&] { on_create(*this); });
}

void Form::Destroy() {
  if (!handle_) return;
  // on_destroy runs while the window still exists; WM_NCDESTROY then clears handle_.
  if (on_destroy) Fire([&] { on_destroy(*this); });
  DestroyWindow(handle_);
}

void Form::ApplyPosition() {
  int left = args_.left, top = args_.top;
  const int width = args_.client_width, height = args_.client_height;
  // The default area is the whole primary screen; WorkAreaCentre swaps in the work area and then
  // shares the ScreenCentre arithmetic.
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  Form* main = Application::Instance().main_form();
  switch (args_.position) {
    case FormPosition::Designed:
      break;
    case FormPosition::WorkAreaCentre:
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
      [[fallthrough]];
    case FormPosition::ScreenCentre:
      // A 400-wide form on an area from 0 to 1920 gets left 760.
      left = area.left + (area.right - area.left - width) / 2;
      top = area.top + (area.bottom - area.top - height) / 2;
      break;
    case FormPosition::MainFormCentre:
      // Centring on the main form uses that form's screen position and client size; with no
      // created main form other than this one, the form centres on the screen area instead.
      if (main && main != this && main->created()) {
        left = main->Left() + (main->ClientWidth() - width) / 2;
        top = main->Top() + (main->ClientHeight() - height) / 2;
      } else {
        left = (area.right - width) / 2;
        top = (area.bottom - height) / 2;
      }
      break;
  }
  SetPosition(left, top);
}

void Form::SetCaption(std::wstring caption) {
  args_.caption = std::move(caption);
  if (handle_) SetWindowTextW(handle_, args_.caption.c_str());
}

int Form::Left() const {
  // Before the window exists this reports the designed or last set position; afterwards, the
  // window's screen position.
  if (!handle_) return args_.left;
  RECT r;
  GetWindowRect(handle_, &r);
  return r.left;
}

int Form::Top() const {
  if (!handle_) return args_.top;
  RECT r;
  GetWindowRect(handle_, &r);
  return r.top;
}

void Form::SetPosition(int left, int top) {
  // args_ is updated too, so a form not yet created takes this position when it is created.
  args_.left = left;
  args_.top = top;
  if (handle_) SetWindowPos(handle_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::SetClientSize(int width, int height) {
  args_.client_width = width;
  args_.client_height = height;
  // The back buffer is dropped so the next paint makes one of the new size.
  back_buffer_.reset();
  if (handle_) SetWindowPos(handle_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::Show() {
  if (!handle_) Create();
  // on_show fires only when a hidden form is shown, before the window appears; a Show on a visible
  // form only brings it to the front and moves the focus.
  if (!visible_) {
    if (on_show) Fire([&] { on_show(*this); });
    visible_ = true;
    ShowWindow(handle_, SW_SHOW);
    UpdateWindow(handle_);
  }
  SetForegroundWindow(handle_);
  SetActiveWindow(handle_);
  // The first control that takes the keyboard gets it, else the form itself.
  HWND focus = handle_;
  for (WinControl* control : windowed_)
    if (control->Visible() && control->Enabled() && control->TakesFocus()) {
      focus = control->handle();
      break;
    }
  ::SetFocus(focus);
}

void Form::Hide() {
  if (!visible_) return;
  visible_ = false;
  if (handle_) ShowWindow(handle_, SW_HIDE);
}

int Form::ShowModal() {
  Application& app = Application::Instance();
  // The same form cannot run modally twice at once, and nesting is capped at
  // limits::kMaxModalDepth modal forms.
  if (modal_) throw std::logic_error("form " + name() + " is already showing modally");
  if (static_cast<int>(app.modal_forms().size()) >= limits::kMaxModalDepth)
    throw std::runtime_error("too many nested modal forms");
  if (!handle_) Create();

  // The thread's other visible, enabled top-level windows are disabled, so input reaches only this
  // form.
  DisabledWindows disabled{handle_, {}};
  EnumThreadWindows(GetCurrentThreadId(), DisableWindow, reinterpret_cast<LPARAM>(&disabled));
  modal_ = true;
  // The state is reset; a result left from an earlier modal run would otherwise end the loop at
  // once.
  modal_result_ = kModalNone;
  close_agreed_ = false;
  app.PushModal(this);
  Show();
  // The loop ends when the window is hidden or destroyed (Cancel unless a result is set), when a
  // result is set and closing is agreed, or when HandleMessage returns false (Cancel). A result
  // set without Close asks on_close here; a refusal clears the result and the loop goes on.
  while (true) {
    if (!handle_ || !visible_) {
      if (modal_result_ == kModalNone) modal_result_ = kModalCancel;
      break;
    }
    if (modal_result_ != kModalNone) {
      if (close_agreed_ || AgreesToClose()) break;
      modal_result_ = kModalNone;
    }
    if (!app.HandleMessage()) {
      modal_result_ = kModalCancel;
      break;
    }
  }
  const int result = modal_result_;
  // Windows are enabled again in reverse order of disabling, skipping any destroyed meanwhile,
  // before this form is hidden.
  for (auto it = disabled.windows.rbegin(); it != disabled.windows.rend(); ++it)
    if (IsWindow(*it)) EnableWindow(*it, TRUE);
  Hide();
  app.PopModal(this);
  modal_ = false;
  return result;
}

bool Form::AgreesToClose() {
  // Without on_close, closing is agreed; the handler may set None to refuse.
  CloseAction action = CloseAction::Hide;
  if (on_close) {
    const CloseHandler run = on_close;
    Fire([&] { run(action); });
  }
  return action != CloseAction::None;
}

void Form::Close() {
  if (!AgreesToClose()) return;
  // A modal form is not hidden here: it records Cancel and marks the close as agreed, so
  // ShowModal's loop ends without asking on_close again.
  if (modal_) {
    modal_result_ = kModalCancel;
    close_agreed_ = true;
    return;
  }
  Hide();
  // Closing the main form asks the application to terminate with 0.
  if (Application::Instance().main_form() == this) Application::Instance().Terminate(0);
}

void Form::SetRegion(Region region) {
  if (!handle_) throw std::logic_error("form " + name() + " has no window for a region");
  // After a successful SetWindowRgn the system owns the region, so it is released from the wrapper
  // only then.
  if (SetWindowRgn(handle_, region.get(), TRUE)) region.release();
}

void Form::Invalidate(const Bounds& area) const {
  if (!handle_) return;
  RECT r{area.left, area.top, area.left + area.width, area.top + area.height};
  // FALSE skips the background erase; Paint fills the background itself.
  InvalidateRect(handle_, &r, FALSE);
}

void Form::Invalidate() const {
  if (handle_) InvalidateRect(handle_, nullptr, FALSE);
}

void Form::DragBandHitTest(Message& message, int band_height, std::optional<int> column_limit) {
  // The default hit test runs first; its answer, the screen cursor from lparam and the window's
  // top-left go to ui::DragBandHitTest, whose result becomes the answer.
  message.CallDefault();
  RECT r;
  GetWindowRect(handle_, &r);
  const Point cursor{GET_X_LPARAM(message.lparam), GET_Y_LPARAM(message.lparam)};
  message.result = ui::DragBandHitTest(static_cast<int>(message.result), cursor, {r.left, r.top}, band_height,
                                       column_limit);
}

HBRUSH Form::background_brush() const { return Application::Instance().BrushHandle(args_.colour); }

void Form::TimerStateChanged(Timer& timer) {
  if (!handle_) return;
  // The timer is killed first, so a changed interval restarts it and a disabled or zero-interval
  // timer stays stopped.
  KillTimer(handle_, timer.id());
  if (timer.Enabled() && timer.interval() > 0) SetTimer(handle_, timer.id(), timer.interval(), nullptr);
}

void Form::RefreshHints() {
  if (!handle_) return;
  bool any = false;
  for (const auto& component : components_)
    if (auto* control = dynamic_cast<Control*>(component.get()); control && !control->hint().empty()) any = true;
  // No tool tip window is made while no control has a hint.
  if (!any) return;
  if (!tooltip_) {
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0,
                               0, 0, 0, handle_, nullptr, Application::Instance().instance(), nullptr);
    if (!tooltip_) return;
  }
  // Windowless controls are keyed by their position among all controls, so their ids stay stable
  // between refreshes while the component list is unchanged; windowed controls are keyed by their
  // window.
  UINT_PTR id = 1;
  for (const auto& component : components_) {
    auto* control = dynamic_cast<Control*>(component.get());
    if (!control) continue;
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = handle_;
    if (auto* windowed = dynamic_cast<WinControl*>(control)) {
      // TTF_SUBCLASS lets the tool tip watch the mouse messages itself instead of having them
      // relayed.
      tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      tool.uId = reinterpret_cast<UINT_PTR>(windowed->handle());
    } else {
      tool.uFlags = TTF_SUBCLASS;
      tool.uId = id;
      // A hidden windowless control keeps an empty rectangle, so its tip cannot show.
      if (control->Visible())
        tool.rect = {control->Left(), control->Top(), control->Left() + control->Width(),
                     control->Top() + control->Height()};
    }
    ++id;
    // Each tool is deleted and then added again only when it has a hint, so changed text and
    // rectangles replace the old ones and a cleared hint leaves no tool.
    SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (control->hint().empty()) continue;
    std::wstring text = control->hint();
    // The hint is copied into a local string because the tool structure takes a non-const pointer.
    tool.lpszText = text.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

HWND Form::tooltip() const { return tooltip_; }

GraphicControl* Form::GraphicAt(int x, int y) const {
  // One box per graphic control, in graphics_ order, carrying visibility and enabled state;
  // TopBoxAt's index maps back into graphics_, and a negative index means no control.
  std::vector<HitBox> boxes;
  boxes.reserve(graphics_.size());
  for (const GraphicControl* control : graphics_)
    boxes.push_back({control->Left(), control->Top(), control->Width(), control->Height(), control->Visible(),
                     control->Enabled()});
  const int index = TopBoxAt(boxes, {x, y});
  return index < 0 ? nullptr : graphics_[static_cast<std::size_t>(index)];
}

void Form::RouteMouse(UINT id, WPARAM wparam, LPARAM lparam) {
  const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
  GraphicControl* under = GraphicAt(x, y);
  // While the form holds the capture after a press on a control, moves go to that control even
  // outside it.
  GraphicControl* target = (pressed_ && GetCapture() == handle_) ? pressed_ : under;
  MouseEvent event{x, y, (wparam & MK_LBUTTON) != 0, (wparam & MK_RBUTTON) != 0, (wparam & MK_SHIFT) != 0,
                   (wparam & MK_CONTROL) != 0};
  if (target) {
    // Coordinates are made relative to the target; with no target they stay in form coordinates.
    event.x -= target->Left();
    event.y -= target->Top();
  }
  auto fire = [&](const MouseHandler& handler, Component& sender) {
    if (!handler) return;
    const MouseHandler run = handler;
    Fire([&] { run(sender, event); });
  };
  switch (id) {
    case WM_MOUSEMOVE:
      if (target) fire(target->on_mouse_move, *target);
      else fire(on_mouse_move, *this);
      break;
    case WM_LBUTTONDOWN:
      // Capture is taken even over empty space, so the release comes back to the form.
      pressed_ = under;
      SetCapture(handle_);
      if (pressed_) fire(pressed_->on_mouse_down, *pressed_);
      break;
    case WM_LBUTTONUP: {
      GraphicControl* released = pressed_;
      pressed_ = nullptr;
      if (GetCapture() == handle_) ReleaseCapture();
      if (released) {
        fire(released->on_mouse_up, *released);
        // Click fires only when the button goes up over the control that took the press; released
        // elsewhere, only on_mouse_up runs.
        if (under == released) released->Click();
      }
      break;
    }
    default:
      break;
  }
}

bool Form::SetCursorFor(LPARAM) {
  Application& app = Application::Instance();
  // An application-wide cursor other than Default overrides the controls; otherwise the control
  // under the pointer supplies its cursor, or Default when there is none.
  Cursor cursor = app.screen_cursor();
  if (cursor == Cursor::Default) {
    POINT point;
    GetCursorPos(&point);
    ScreenToClient(handle_, &point);
    if (GraphicControl* control = GraphicAt(point.x, point.y)) cursor = control->cursor();
  }
  ::SetCursor(Application::CursorHandle(cursor));
  return true;
}

void Form::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(handle_, &paint);
  // The back buffer is made lazily at client size; SetClientSize drops it so the next paint makes
  // one of the new size.
  if (!back_buffer_) back_buffer_.reset(CreateCompatibleBitmap(dc, args_.client_width, args_.client_height));
  {
    MemoryDc buffer(dc);
    buffer.Select(back_buffer_.get());
    const RECT& area = paint.rcPaint;
    // Only the invalid rectangle is filled and redrawn. Each overlapping control paints clipped to
    // its overlap, in graphics_ order so later controls draw over earlier ones, and the area
    // reaches the screen in one blit.
    FillRect(buffer.get(), &area, background_brush());
    for (const GraphicControl* control : graphics_) {
      if (!control->Visible()) continue;
      const Bounds paints = control->PaintBounds();
      RECT box{paints.left, paints.top, paints.left + paints.width, paints.top + paints.height};
      RECT overlap;
      if (!IntersectRect(&overlap, &box, &area)) continue;
      // SaveDC and RestoreDC undo the clip, so the next control starts unclipped.
      const int saved = SaveDC(buffer.get());
      IntersectClipRect(buffer.get(), overlap.left, overlap.top, overlap.right, overlap.bottom);
      RunGuarded([&] { control->Paint(buffer.get()); });
      RestoreDC(buffer.get(), saved);
    }
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, buffer.get(), area.left,
           area.top, SRCCOPY);
  }
  EndPaint(handle_, &paint);
}

void Form::PaintTo(HDC dc) {
  // The same painting as the screen gets, into any device context (pictures of forms in tests).
  for (const GraphicControl* control : graphics_)
    if (control->Visible()) {
      // Unlike Paint, no background is filled, and each control is clipped to its whole painted
      // area.
      const int saved = SaveDC(dc);
      const Bounds area = control->PaintBounds();
      IntersectClipRect(dc, area.left, area.top, area.left + area.width, area.top + area.height);
      RunGuarded([&] { control->Paint(dc); });
      RestoreDC(dc, saved);
    }
}

LRESULT CALLBACK Form::StaticWindowProc(HWND window, UINT id, WPARAM wparam, LPARAM lparam) {
  Form* form = nullptr;
  // The Form pointer from CreateWindowExW is stored in the window and handle_ is set, which is how
  // Create learns it succeeded; messages before WM_NCCREATE find no Form and get default handling.
  if (id == WM_NCCREATE) {
    form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    form->handle_ = window;
  } else {
    form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  if (!form) return DefWindowProcW(window, id, wparam, lparam);
  if (form->destroying_ && id != WM_NCDESTROY) return DefWindowProcW(window, id, wparam, lparam);
  // On the last message the link is cut both ways and the window state reset, so a later Create
  // makes a new window; the tool tip, owned by this window, is destroyed with it.
  if (id == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    form->handle_ = nullptr;
    form->visible_ = false;
    form->tooltip_ = nullptr;
    return DefWindowProcW(window, id, wparam, lparam);
  }
  // Exceptions must not cross the window procedure into the system; they are reported, and the
  // message gets default handling.
  try {
    return form->WindowProc(id, wparam, lparam);
  } catch (...) {
    Application::Instance().ReportException(std::current_exception());
    return DefWindowProcW(window, id, wparam, lparam);
  }
}

LRESULT Form::WindowProc(UINT id, WPARAM wparam, LPARAM lparam) {
  // A bound message-table entry takes the message whole: its result is returned and nothing else
  // runs, unless the handler calls CallDefault.
  if (auto entry = message_table_.find(id); entry != message_table_.end() && entry->second) {
    Message message{handle_, id, wparam, lparam, 0};
    const MessageHandler run = entry->second;
    Fire([&] { run(message); });
    return message.result;
  }
  LRESULT result = 0;
  // The derived form's HandleMessage comes next; true means result holds the answer.
  if (HandleMessage(id, wparam, lparam, result)) return result;

  auto windowed_by_id = [&](UINT control_id) -> WinControl* {
    for (WinControl* control : windowed_)
      if (control->id() == static_cast<int>(control_id)) return control;
    return nullptr;
  };
  switch (id) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Erasing is skipped because Paint fills the background through the back buffer, and an
      // erase would only flicker.
      return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      RouteMouse(id, wparam, lparam);
      return 0;
    case WM_SETCURSOR:
      // Only the form's own client area is handled here; over children or elsewhere the default
      // handling picks the cursor.
      if (reinterpret_cast<HWND>(wparam) == handle_ && LOWORD(lparam) == HTCLIENT && SetCursorFor(lparam))
        return TRUE;
      break;
    case WM_TIMER:
      // wparam is the timer id; an unknown id falls to the default handling.
      for (Timer* timer : timers_)
        if (timer->id() == wparam) {
          timer->Tick();
          return 0;
        }
      break;
    case WM_COMMAND:
      // lparam is the child window for control notifications; it is null for menus and
      // accelerators, which WinControlFromHandle turns into nullptr.
      if (WinControl* control = WinControlFromHandle(reinterpret_cast<HWND>(lparam))) {
        control->OnCommand(HIWORD(wparam));
        return 0;
      }
      break;
    case WM_NOTIFY:
      if (WinControl* control = WinControlFromHandle(reinterpret_cast<NMHDR*>(lparam)->hwndFrom))
        return control->OnNotify(reinterpret_cast<NMHDR*>(lparam));
      break;
    case WM_DRAWITEM:
      // Owner-draw messages carry the control id rather than a window, so the control is found by
      // the id it got at creation.
      if (WinControl* control = windowed_by_id(static_cast<UINT>(wparam)))
        if (control->OnDrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lparam))) return TRUE;
      break;
    case WM_MEASUREITEM:
      if (WinControl* control = windowed_by_id(static_cast<UINT>(wparam)))
        if (control->OnMeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lparam))) return TRUE;
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // Controls drawn on the form get a transparent text background, their font colour and the
      // form's brush, so they blend into the form.
      if (WinControl* control = WinControlFromHandle(reinterpret_cast<HWND>(lparam)); control && control->OnForm()) {
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ToColorRef(control->font().colour));
        return reinterpret_cast<LRESULT>(background_brush());
      }
      break;
    case WM_CONTEXTMENU:
      if (WinControl* control = WinControlFromHandle(reinterpret_cast<HWND>(wparam)))
        if (control->OnContextMenu(lparam)) return 0;
      break;
    case WM_CLOSE:
      // Close rather than the default destroy, so on_close can refuse and a closed form is only
      // hidden.
      Close();
      return 0;
    case WM_ACTIVATE:
      // on_activate runs when the form is activated, not when it is deactivated; the default
      // handling still runs afterwards.
      if (LOWORD(wparam) != WA_INACTIVE && on_activate) {
        const NotifyHandler run = on_activate;
        Fire([&] { run(*this); });
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(handle_, id, wparam, lparam);
}

Form* FormFromHandle(HWND window) {
  // The class, not the window procedure: something in the process may subclass a form's window
  // (seen under Wine on the startup detail wizard), and it is still ours.
  if (!window || GetClassLongPtrW(window, GCLP_WNDPROC) != reinterpret_cast<ULONG_PTR>(&Form::StaticWindowProc))
    return nullptr;
  // This is the pointer StaticWindowProc stored; it is null once the window has had WM_NCDESTROY.
  return reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace tuvora::ui
