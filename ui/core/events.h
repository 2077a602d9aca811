// The event kinds a form's published handlers take, and the font of texts.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <variant>

#include "ui/skin/pixel_grid.h"

namespace tuvora::ui {

class Component;

struct MouseEvent {
  int x = 0, y = 0;  // relative to the control that takes the event
  bool left = false, right = false, shift = false, ctrl = false;
};

struct KeyEvent {
  unsigned key = 0;  // virtual-key code; a handler that sets it to 0 swallows the key
  bool shift = false, ctrl = false, alt = false;
};

// What closing does: None refuses, Hide hides the window (a modal loop then ends).
enum class CloseAction { None, Hide };

// A window message handed to a message-table handler. result is what the window
// procedure answers; CallDefault runs the default handling and stores its answer.
struct Message {
  HWND window = nullptr;
  UINT id = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  LRESULT result = 0;
  LRESULT CallDefault() { return result = DefWindowProcW(window, id, wparam, lparam); }
};

struct DrawItemEvent {
  HDC dc = nullptr;
  RECT rect{};
  int index = -1;
  bool selected = false;
  bool focused = false;
};

using PlainHandler = std::function<void()>;  // fits every event; ignores what the event carries
using NotifyHandler = std::function<void(Component& sender)>;
using MouseHandler = std::function<void(Component& sender, const MouseEvent&)>;
using KeyHandler = std::function<void(Component& sender, KeyEvent&)>;
using CloseHandler = std::function<void(CloseAction&)>;
using MessageHandler = std::function<void(Message&)>;
using DrawItemHandler = std::function<void(Component& sender, const DrawItemEvent&)>;

// A published handler of any kind; binding checks that the kind fits the event.
using Handler = std::variant<PlainHandler, NotifyHandler, MouseHandler, KeyHandler, CloseHandler, MessageHandler, DrawItemHandler>;

enum class Cursor { Default, Arrow, Hand, HourGlass };

struct TextFont {
  std::wstring face = L"Arial";
  int height = 13;  // pixels
  bool bold = false;
  bool italic = false;
  bool underline = false;
  Colour colour = Rgb(0, 0, 0);
};

enum class Alignment { Left, Centre, Right };
enum class VerticalLayout { Top, Centre, Bottom };

// Colours the suite's windows share.
inline constexpr Colour kFormColour = Rgb(240, 240, 240);
inline constexpr Colour kTitleColour = Rgb(102, 51, 102);
inline constexpr Colour kTextGrey = Rgb(102, 102, 102);
inline constexpr Colour kUnavailableGrey = Rgb(128, 128, 128);

}  // namespace tuvora::ui
