/*
 * Implements the controls a form holds: windowless ones that the form paints itself, and the base
 * of windowed child controls. Control's setters store the new value and call the virtual
 * BoundsChanged or StateChanged hooks only on a real change. GraphicControl answers those hooks by
 * invalidating its painted area on the form; WinControl answers them by moving, showing or
 * enabling its child window. Picture, Label and Gauge draw through Paint into the device context
 * the form passes in. A WinControl's window is made by CreateHandle, tagged with a property so
 * WinControlFromHandle finds the control, and subclassed so the control drops the handle when the
 * window dies.
 */
#include "ui/core/control.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "ui/core/application.h"
#include "ui/core/form.h"
#include "ui/text/minimize_name.h"

namespace tuvora::ui {
namespace {

// Window property holding the owning WinControl pointer on each child window: CreateHandle sets
// it, the destructor and ForgetOnDestroy remove it, WinControlFromHandle reads it.
const wchar_t kControlProperty[] = L"TuvoraControl";
// Subclass id paired with ForgetOnDestroy; RemoveWindowSubclass must pass the same id to undo
// SetWindowSubclass.
constexpr UINT_PTR kForgetSubclassId = 1;

}  // namespace

Control::Control(Form& form, const ControlArgs& args)
    : Component(form, args.name),
      bounds_(args.bounds),
      visible_(args.visible),
      enabled_(args.enabled),
      cursor_(args.cursor),
      hint_(args.hint) {
  // Each Bind pairs an event name with the handler name from the arguments and the member to fill;
  // the form's BindAll later looks the names up among its published handlers.
  Bind("OnClick", args.on_click, on_click);
  Bind("OnMouseMove", args.on_mouse_move, on_mouse_move);
  Bind("OnMouseDown", args.on_mouse_down, on_mouse_down);
  Bind("OnMouseUp", args.on_mouse_up, on_mouse_up);
  Bind("OnKeyDown", args.on_key_down, on_key_down);
}

void Control::SetBounds(Bounds bounds) {
  const Bounds old = bounds_;
  bounds_ = bounds;
  // The old bounds are kept so a graphic control can invalidate where it was; the hook runs only
  // when some field differs, so setting equal bounds does nothing more.
  if (old.left != bounds.left || old.top != bounds.top || old.width != bounds.width || old.height != bounds.height)
    BoundsChanged(old);
}

void Control::SetVisible(bool visible) {
  // Equal values return early, so StateChanged, which repaints or touches the window, runs only on
  // a change.
  if (visible == visible_) return;
  visible_ = visible;
  StateChanged();
}

void Control::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  StateChanged();
}

void Control::SetHint(std::wstring hint) {
  hint_ = std::move(hint);
  // The form re-registers the tool tips of all its controls, which is how the new text reaches the
  // tip.
  form().RefreshHints();
}

void Control::Click() {
  // A disabled control ignores clicks as it would the mouse; the handler is copied first so it
  // stays alive even if it rebinds or clears on_click while running.
  if (!enabled_ || !on_click) return;
  const NotifyHandler run = on_click;
  RunGuarded([&] { run(*this); });
}

// The base hooks do nothing; subclasses override them to follow changes of position, size,
// visibility or enabled state.
void Control::BoundsChanged(const Bounds&) {}
void Control::StateChanged() {}

// Invalidates the painted area with the ink overhang, not just the bounds.
void GraphicControl::Invalidate() const { form().Invalidate(PaintBounds()); }

void GraphicControl::BoundsChanged(const Bounds& old_bounds) {
  // Both areas are invalidated: the old one so the form repaints its background where the control
  // was, the new one so the control draws there. A control with a hint also refreshes the tips,
  // since a windowless tool's rectangle follows the bounds.
  form().Invalidate(PaintBoundsOf(old_bounds));
  Invalidate();
  if (!hint().empty()) form().RefreshHints();
}

// Hiding or disabling needs a repaint, and a hidden windowless control is registered with an empty
// tool rectangle, so the hints are refreshed too.
void GraphicControl::StateChanged() {
  Invalidate();
  if (!hint().empty()) form().RefreshHints();
}

// Picture -------------------------------------------------------------------

Picture::Picture(Form& form, const PictureArgs& args)
    : GraphicControl(form, args),
      picture_(args.picture),
      auto_size_(args.auto_size),
      stretch_(args.stretch),
      transparent_(args.transparent) {
  // Align-client takes the form's client size first; auto-size then takes the picture's size at
  // the same origin, so with both set the control sits at 0,0 with the picture's size.
  if (args.align_client) SetBounds({0, 0, form.ClientWidth(), form.ClientHeight()});
  if (auto_size_ && picture_) SetBounds({Left(), Top(), picture_->width(), picture_->height()});
}

void Picture::SetPicture(std::shared_ptr<const Bitmap> picture) {
  picture_ = std::move(picture);
  // Auto-size follows the new picture; the Invalidate covers a new picture of the same size, where
  // SetBounds would not repaint.
  if (auto_size_ && picture_) SetBounds({Left(), Top(), picture_->width(), picture_->height()});
  Invalidate();
}

void Picture::Paint(HDC dc) const {
  // Without a picture or bitmap handle nothing is drawn, and the form's background shows.
  if (!picture_ || !picture_->handle()) return;
  MemoryDc source(dc);
  source.Select(picture_->handle());
  // Without stretching, the source is cropped to the control: a 200 by 50 bitmap in a 120 by 80
  // control copies 120 by 50 pixels. With stretching, the whole bitmap is scaled to the control's
  // size.
  const int width = stretch_ ? picture_->width() : std::min(Width(), picture_->width());
  const int height = stretch_ ? picture_->height() : std::min(Height(), picture_->height());
  const int dest_width = stretch_ ? Width() : width;
  const int dest_height = stretch_ ? Height() : height;
  // Transparent takes precedence over the stretch branch: TransparentBlt scales on its own when
  // source and destination sizes differ, and skips pixels of the bitmap's transparent colour.
  if (transparent_) {
    TransparentBlt(dc, Left(), Top(), dest_width, dest_height, source.get(), 0, 0, width, height,
                   ToColorRef(picture_->transparent_colour()));
  } else if (stretch_) {
    // HALFTONE gives smoother results than the default mode when an image is shrunk or enlarged.
    SetStretchBltMode(dc, HALFTONE);
    StretchBlt(dc, Left(), Top(), dest_width, dest_height, source.get(), 0, 0, width, height, SRCCOPY);
  } else {
    BitBlt(dc, Left(), Top(), width, height, source.get(), 0, 0, SRCCOPY);
  }
}

// Label ---------------------------------------------------------------------

Label::Label(Form& form, const LabelArgs& args)
    : GraphicControl(form, args),
      caption_(args.caption),
      font_(args.font),
      alignment_(args.alignment),
      layout_(args.layout),
      word_wrap_(args.word_wrap),
      auto_size_(args.auto_size),
      transparent_(args.transparent),
      colour_(args.colour) {
  // With auto-size on, the width and height from the arguments are replaced by the measured text
  // size.
  AdjustSize();
}

void Label::SetCaption(std::wstring caption) {
  // An unchanged caption returns before measuring and repainting.
  if (caption == caption_) return;
  caption_ = std::move(caption);
  AdjustSize();
  Invalidate();
}

// A new font can change the text's extent, so the size is recomputed before the repaint.
void Label::SetFont(const TextFont& font) {
  font_ = font;
  AdjustSize();
  Invalidate();
}

// Colour alone leaves the text's size unchanged, so only a repaint follows.
void Label::SetFontColour(Colour colour) {
  if (font_.colour == colour) return;
  font_.colour = colour;
  Invalidate();
}

int Label::TextWidth(std::wstring_view text) const {
  // Measures in the application's shared measuring DC, selecting the label's font and putting the
  // previous object back so the shared DC is left as found.
  HDC dc = Application::Instance().MeasureDc();
  HGDIOBJ old = SelectObject(dc, Application::Instance().FontHandle(font_));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  return size.cx;
}

void Label::SetPathCaption(std::wstring_view path) {
  // MinimizeName gets the current width and measures candidates in this label's font; the result
  // goes through SetCaption, so auto-size and the repaint follow.
  SetCaption(MinimizeName(path, Width(), [this](std::wstring_view text) { return TextWidth(text); }));
}

UINT Label::DrawFlags() const {
  // DT_NOPREFIX keeps ampersands literal instead of treating them as accelerator marks; measuring
  // and painting share these flags, so the measured size matches what is drawn.
  UINT flags = DT_NOPREFIX | DT_EXPANDTABS;
  if (word_wrap_) flags |= DT_WORDBREAK;
  if (alignment_ == Alignment::Centre) flags |= DT_CENTER;
  if (alignment_ == Alignment::Right) flags |= DT_RIGHT;
  return flags;
}

// Auto-size: without word wrap the label takes its text's width and height (a
// right-aligned one keeps its right edge); with word wrap it keeps its width.
void Label::AdjustSize() {
  if (!auto_size_) return;
  HDC dc = Application::Instance().MeasureDc();
  HGDIOBJ old = SelectObject(dc, Application::Instance().FontHandle(font_));
  // With word wrap, DrawTextW wraps at the current width (floored at 1) and reports the height;
  // without it, the rectangle grows to the widest line.
  RECT r{0, 0, word_wrap_ ? std::max(Width(), 1) : 0, 0};
  // An empty caption is measured as one space, so the label keeps one line's height instead of
  // collapsing to zero.
  const std::wstring text = caption_.empty() ? L" " : caption_;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DrawFlags() | DT_CALCRECT);
  SelectObject(dc, old);
  if (word_wrap_) {
    SetBounds({Left(), Top(), Width(), r.bottom});
  } else if (alignment_ == Alignment::Right) {
    // A right-aligned label moves its left edge to keep its right edge: at left 100 and width 80,
    // new text 50 wide gives left 130 and width 50.
    SetBounds({Left() + Width() - r.right, Top(), r.right, r.bottom});
  } else {
    SetBounds({Left(), Top(), r.right, r.bottom});
  }
}

void Label::Paint(HDC dc) const {
  RECT r{Left(), Top(), Left() + Width(), Top() + Height()};
  if (!transparent_) FillRect(dc, &r, Application::Instance().BrushHandle(colour_));
  HGDIOBJ old = SelectObject(dc, Application::Instance().FontHandle(font_));
  SetBkMode(dc, TRANSPARENT);
  UINT flags = DrawFlags();
  // For Centre or Bottom, the wrapped text height is measured at the label's width and the spare
  // height moves the top down: a 40-high label with 16-high text starts 12 lower when centred and
  // 24 lower at the bottom. Text taller than the label stays at the top.
  if (layout_ != VerticalLayout::Top) {
    RECT measure{0, 0, Width(), 0};
    DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &measure, flags | DT_CALCRECT);
    const int spare = Height() - measure.bottom;
    if (spare > 0) r.top += layout_ == VerticalLayout::Centre ? spare / 2 : spare;
  }
  // The form's clip bounds the ink (the overhang included), not the text's box.
  flags |= DT_NOCLIP;
  if (Enabled()) {
    SetTextColor(dc, ToColorRef(font_.colour));
    DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &r, flags);
  } else {
    // The disabled look: a light copy one pixel down and right, the grey text over it.
    RECT shadow = r;
    OffsetRect(&shadow, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &shadow, flags);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &r, flags);
  }
  SelectObject(dc, old);
}

// Gauge ---------------------------------------------------------------------

Gauge::Gauge(Form& form, const GaugeArgs& args)
    : GraphicControl(form, args),
      max_value_(std::max(args.max_value, 1)),
      font_(args.font),
      fore_colour_(args.fore_colour),
      back_colour_(args.back_colour),
      show_text_(args.show_text) {}

void Gauge::SetProgress(int progress) {
  // Progress is clamped to 0..max_value_, so values out of range show an empty or full bar; an
  // unchanged value skips the repaint.
  progress = std::clamp(progress, 0, max_value_);
  if (progress == progress_) return;
  progress_ = progress;
  Invalidate();
}

void Gauge::Paint(HDC dc) const {
  Application& app = Application::Instance();
  RECT r{Left(), Top(), Left() + Width(), Top() + Height()};
  // A one-pixel frame is drawn, then the inside is filled with the back colour.
  FrameRect(dc, &r, app.BrushHandle(Rgb(128, 128, 128)));
  InflateRect(&r, -1, -1);
  FillRect(dc, &r, app.BrushHandle(back_colour_));
  RECT done = r;
  // The filled width is scaled in 64-bit arithmetic so width times progress cannot overflow: an
  // inner width of 98 at 25 of 100 fills 24 pixels. max_value_ is at least 1, so the division is
  // defined.
  done.right = r.left + static_cast<int>(static_cast<long long>(r.right - r.left) * progress_ / max_value_);
  FillRect(dc, &done, app.BrushHandle(fore_colour_));
  if (!show_text_) return;
  // An integer percentage rounded down: 2 of 3 shows 66%.
  const std::wstring text = std::to_wstring(progress_ * 100 / max_value_) + L"%";
  HGDIOBJ old = SelectObject(dc, app.FontHandle(font_));
  SetBkMode(dc, TRANSPARENT);
  // The text reads in the fill's contrast colour over the done part, in the fill colour elsewhere.
  SetTextColor(dc, ToColorRef(fore_colour_));
  DrawTextW(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The clip is saved and narrowed to the filled part for the second drawing, then restored so
  // later painting keeps the form's clip.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, done.left, done.top, done.right, done.bottom);
  SetTextColor(dc, ToColorRef(back_colour_));
  DrawTextW(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  RestoreDC(dc, saved);
  SelectObject(dc, old);
}

// WinControl ----------------------------------------------------------------

WinControl::WinControl(Form& form, const ControlArgs& args, TextFont font) : Control(form, args), font_(std::move(font)) {}

WinControl::~WinControl() {
  // The property is removed before DestroyWindow, so lookups during destruction no longer find
  // this control; if the window is already gone, ForgetOnDestroy has cleared handle_ and nothing
  // happens here.
  if (handle_) {
    RemovePropW(handle_, kControlProperty);
    DestroyWindow(handle_);
  }
}

void WinControl::CreateHandle(HWND parent, int id) {
  // A second call keeps the first window.
  if (handle_) return;
  id_ = id;
  // The subclass builds the window, usually through CreateChild; on failure this throws with
  // handle_ still null.
  handle_ = CreateWindowFor(parent, id);
  if (!handle_) throw FormError("cannot create the window of control " + name());
  SetPropW(handle_, kControlProperty, this);
  SetWindowSubclass(handle_, &WinControl::ForgetOnDestroy, kForgetSubclassId, reinterpret_cast<DWORD_PTR>(this));
  // The font is set without a redraw. A control made disabled is disabled here, because
  // CreateChild never adds a disabled style.
  SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Application::Instance().FontHandle(font_)), FALSE);
  if (!Enabled()) EnableWindow(handle_, FALSE);
}

LRESULT CALLBACK WinControl::ForgetOnDestroy(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                             DWORD_PTR control) {
  // WM_NCDESTROY is the last message a window gets, so the subclass and the property are removed
  // there; handle_ is cleared only if it still names this window.
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, &WinControl::ForgetOnDestroy, kForgetSubclassId);
    RemovePropW(window, kControlProperty);
    auto* owner = reinterpret_cast<WinControl*>(control);
    if (owner->handle_ == window) owner->handle_ = nullptr;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

HWND WinControl::CreateChild(const wchar_t* window_class, DWORD style, DWORD ex_style, const wchar_t* text,
                             HWND parent, int id) const {
  // Visibility is taken from the control's state at creation, and the position from its bounds in
  // the parent's client area; the id travels in the menu parameter, as child windows take it.
  style |= WS_CHILD | (Visible() ? WS_VISIBLE : 0);
  return CreateWindowExW(ex_style, window_class, text, style, Left(), Top(), Width(), Height(), parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Application::Instance().instance(),
                         nullptr);
}

void WinControl::SetFocus() const {
  if (handle_) ::SetFocus(handle_);
}

void WinControl::BoundsChanged(const Bounds&) {
  // A windowed control leaves nothing to invalidate on the form; MoveWindow with TRUE repaints the
  // window itself.
  if (handle_) MoveWindow(handle_, Left(), Top(), Width(), Height(), TRUE);
}

void WinControl::StateChanged() {
  if (!handle_) return;
  // SW_SHOWNA shows the window without activating it.
  ShowWindow(handle_, Visible() ? SW_SHOWNA : SW_HIDE);
  EnableWindow(handle_, Enabled());
}

WinControl* WinControlFromHandle(HWND window) {
  // A null window and a window without the property both give nullptr, so child windows not made
  // by a WinControl are ignored.
  if (!window) return nullptr;
  return static_cast<WinControl*>(GetPropW(window, kControlProperty));
}

}  // namespace tuvora::ui
