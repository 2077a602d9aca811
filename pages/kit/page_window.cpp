/*
 * Wires a page window's handlers by string name: the constructor publishes the skin's mouse-move
 * and key handlers, and each added button gets Click and MouseMove handlers named from its number.
 */
#include "pages/kit/page_window.h"

namespace tuvora::kit {

PageWindow::PageWindow(const PageContext& context, ui::FormArgs args, bool captionsChangeColour)
    : SkinForm(std::move(args), captionsChangeColour), context_(context) {
  Publish("WndImageMouseMove", &PageWindow::WndImageMouseMove);
  Publish("FormKeyDown", &PageWindow::FormKeyDown);
}

std::string PageWindow::ButtonHandlerName(int number, const char* event) {
  // For example, 3 and "Click" give "Button3Click".
  return "Button" + std::to_string(number) + event;
}

void PageWindow::PublishHover(int number) {
  PublishHandler(ButtonHandlerName(number, "MouseMove"), ui::PlainHandler([this, number] { Hover(number); }));
}

ui::ImageButton& PageWindow::AddPageButton(int number, int left, int top, std::function<void()> onClick, int width,
                                           int height) {
  ui::ImageButton& added = AddImageButton(number, left, top, width, height);
  PublishHandler(ButtonHandlerName(number, "Click"), ui::PlainHandler(std::move(onClick)));
  PublishHover(number);
  return added;
}

}  // namespace tuvora::kit
