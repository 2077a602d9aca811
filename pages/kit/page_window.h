// The window of a page or of one of its dialogs: a skinned form lent the
// page context, whose image buttons light as the mouse comes over them and
// go back when it is over the skin again, and which Esc closes. It publishes
// those moves and FormKeyDown; a window adds its buttons with the click each
// one runs.
#pragma once

#include <functional>
#include <string>

#include "pages/kit/page_kit.h"
#include "ui/core/skin_form.h"

namespace tuvora::kit {

class PageWindow : public ui::SkinForm {
 protected:
  PageWindow(const PageContext& context, ui::FormArgs args, bool captionsChangeColour = true);

  // Image button n (AddImageButton), its moves going to Hover(n) and its
  // clicks to onClick.
  template <typename Window>
  ui::ImageButton& AddPageButton(int number, int left, int top, void (Window::*onClick)(), int width = 120,
                                 int height = 30) {
    ui::ImageButton& added = AddImageButton(number, left, top, width, height);
    Publish(ButtonHandlerName(number, "Click"), onClick);
    PublishHover(number);
    return added;
  }
  // The same with a click that is no member of the window.
  ui::ImageButton& AddPageButton(int number, int left, int top, std::function<void()> onClick, int width = 120,
                                 int height = 30);

  // The mouse over image button n: it lights.
  virtual void Hover(int number) { HighlightButton(number); }
  // The mouse back on the skin: every lit button goes back.
  virtual void WndImageMouseMove() { ResetButtons(); }
  // A key on the window or one of its controls: Esc closes it through its
  // normal close.
  virtual void FormKeyDown(ui::Component& sender, ui::KeyEvent& key) { CloseOnEscape(sender, key); }

  PageContext context_;

 private:
  static std::string ButtonHandlerName(int number, const char* event);
  void PublishHover(int number);
};

}  // namespace tuvora::kit
