// Controls placed on a form: windowless ones (pictures, labels, a gauge) that the
// form paints into its back buffer, and the base of the windowed common controls.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "ui/core/bitmap.h"
#include "ui/core/component.h"
#include "ui/metrics.h"

namespace tuvora::ui {

struct Bounds {
  int left = 0, top = 0, width = 0, height = 0;
};

// Fields every control's arguments share; the event fields name published handlers.
struct ControlArgs {
  std::string name;
  Bounds bounds;
  bool visible = true;
  bool enabled = true;
  Cursor cursor = Cursor::Default;
  std::wstring hint;  // tool tip, shown when not empty
  std::string on_click, on_mouse_move, on_mouse_down, on_mouse_up, on_key_down;
};

class Control : public Component {
 public:
  Control(Form& form, const ControlArgs& args);

  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.width; }
  int Height() const { return bounds_.height; }
  const Bounds& bounds() const { return bounds_; }
  void SetBounds(Bounds bounds);
  void SetLeft(int left) { SetBounds({left, bounds_.top, bounds_.width, bounds_.height}); }
  void SetTop(int top) { SetBounds({bounds_.left, top, bounds_.width, bounds_.height}); }
  void SetWidth(int width) { SetBounds({bounds_.left, bounds_.top, width, bounds_.height}); }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  Cursor cursor() const { return cursor_; }
  void SetCursor(Cursor cursor) { cursor_ = cursor; }
  const std::wstring& hint() const { return hint_; }
  void SetHint(std::wstring hint);

  // The events, callable by the form and by tests.
  NotifyHandler on_click;
  MouseHandler on_mouse_move, on_mouse_down, on_mouse_up;
  KeyHandler on_key_down;

  // Runs on_click as a click of the user would (nothing when unbound or disabled).
  void Click();

 protected:
  virtual void BoundsChanged(const Bounds& old_bounds);
  virtual void StateChanged();  // visible or enabled changed

 private:
  Bounds bounds_;
  bool visible_;
  bool enabled_;
  Cursor cursor_;
  std::wstring hint_;
};

// A control without a window: the form paints it, in creation order, into its back buffer.
class GraphicControl : public Control {
 public:
  using Control::Control;
  virtual void Paint(HDC dc) const = 0;
  void Invalidate() const;
  // Pixels right of the bounds the control's painting may reach (glyph ink).
  virtual int InkOverhang() const { return 0; }
  // The bounds with that overhang: what the form paints and invalidates.
  Bounds PaintBounds() const { return PaintBoundsOf(bounds()); }
  Bounds PaintBoundsOf(Bounds area) const { return {area.left, area.top, area.width + InkOverhang(), area.height}; }

 protected:
  void BoundsChanged(const Bounds& old_bounds) override;
  void StateChanged() override;
};

struct PictureArgs : ControlArgs {
  std::shared_ptr<const Bitmap> picture;
  bool align_client = false;  // fills the form's client area (the skin)
  bool auto_size = false;     // takes the picture's size
  bool stretch = false;
  bool transparent = false;   // pixels of the transparent colour show what lies beneath
};

class Picture : public GraphicControl {
 public:
  Picture(Form& form, const PictureArgs& args);
  const std::shared_ptr<const Bitmap>& picture() const { return picture_; }
  void SetPicture(std::shared_ptr<const Bitmap> picture);
  void Paint(HDC dc) const override;

 private:
  std::shared_ptr<const Bitmap> picture_;
  bool auto_size_, stretch_, transparent_;
};

struct LabelArgs : ControlArgs {
  std::wstring caption;
  TextFont font;
  Alignment alignment = Alignment::Left;
  VerticalLayout layout = VerticalLayout::Top;
  bool word_wrap = false;
  bool auto_size = true;
  bool transparent = true;
  Colour colour = kFormColour;  // background when not transparent
};

class Label : public GraphicControl {
 public:
  Label(Form& form, const LabelArgs& args);
  const std::wstring& caption() const { return caption_; }
  void SetCaption(std::wstring caption);
  const TextFont& font() const { return font_; }
  void SetFont(const TextFont& font);
  void SetFontColour(Colour colour);
  Colour font_colour() const { return font_.colour; }
  // Width of text in the label's font, in pixels.
  int TextWidth(std::wstring_view text) const;
  // Shows a path shortened to the label's width (folders dropped from the left).
  void SetPathCaption(std::wstring_view path);
  void Paint(HDC dc) const override;
  int InkOverhang() const override { return kLabelInkOverhang; }

 private:
  void AdjustSize();
  UINT DrawFlags() const;

  std::wstring caption_;
  TextFont font_;
  Alignment alignment_;
  VerticalLayout layout_;
  bool word_wrap_, auto_size_, transparent_;
  Colour colour_;
};

struct GaugeArgs : ControlArgs {
  int max_value = 100;
  TextFont font;
  Colour fore_colour = Rgb(57, 108, 129);
  Colour back_colour = Rgb(255, 255, 255);
  bool show_text = true;
};

// A percentage bar with its percentage written in the middle.
class Gauge : public GraphicControl {
 public:
  Gauge(Form& form, const GaugeArgs& args);
  int progress() const { return progress_; }
  void SetProgress(int progress);
  void Paint(HDC dc) const override;

 private:
  int progress_ = 0;
  int max_value_;
  TextFont font_;
  Colour fore_colour_, back_colour_;
  bool show_text_;
};

// Base of the common controls: a child window of the form, created with the form's window.
class WinControl : public Control {
 public:
  WinControl(Form& form, const ControlArgs& args, TextFont font);
  ~WinControl() override;

  HWND handle() const { return handle_; }
  int id() const { return id_; }
  const TextFont& font() const { return font_; }
  void SetFocus() const;

  // Called by the form once its own window exists.
  void CreateHandle(HWND parent, int id);

  // Notifications the form passes on; each answers what the window procedure returns.
  virtual void OnCommand(WORD /*code*/) {}
  virtual LRESULT OnNotify(NMHDR* /*header*/) { return 0; }
  virtual bool OnDrawItem(const DRAWITEMSTRUCT& /*item*/) { return false; }
  virtual bool OnMeasureItem(MEASUREITEMSTRUCT& /*item*/) { return false; }
  // A message taken from the queue for this control before it is dispatched;
  // true swallows it.
  virtual bool PreviewMessage(const MSG& /*message*/) { return false; }
  // The context-menu request (screen position in lparam, -1 from the keyboard).
  virtual bool OnContextMenu(LPARAM /*position*/) { return false; }
  // Takes the keyboard when its form is shown.
  virtual bool TakesFocus() const { return true; }
  // Drawn over the form's background (a check box's caption over the skin).
  virtual bool OnForm() const { return false; }

 protected:
  virtual HWND CreateWindowFor(HWND parent, int id) = 0;
  HWND CreateChild(const wchar_t* window_class, DWORD style, DWORD ex_style, const wchar_t* text, HWND parent,
                   int id) const;
  void BoundsChanged(const Bounds& old_bounds) override;
  void StateChanged() override;

 private:
  // Forgets the handle when the control's window is destroyed, by whoever destroys it
  // (its form's window going first takes every child with it).
  static LRESULT CALLBACK ForgetOnDestroy(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                          DWORD_PTR control);

  TextFont font_;
  HWND handle_ = nullptr;
  int id_ = 0;
};

// The control that owns a child window, or nullptr.
WinControl* WinControlFromHandle(HWND window);

}  // namespace tuvora::ui
