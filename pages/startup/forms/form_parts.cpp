/*
 * Builds a transparent picture control on the form from its name, bounds and an optional resource,
 * hint and click handler, and returns the control the form now holds.
 */
#include "pages/startup/forms/form_parts.h"

namespace tuvora::startup::forms {

ui::Picture& AddPicture(ui::Form& form, const std::string& name, ui::Bounds bounds, const wchar_t* resource,
                        std::string onClick, std::wstring hint) {
  ui::PictureArgs args;
  args.name = name;
  args.bounds = bounds;
  args.transparent = true;
  args.hint = std::move(hint);
  if (resource) args.picture = ui::Bitmap::FromResource(resource);
  // Only a picture that names a click handler gets the hand cursor; an empty name leaves it a
  // plain image.
  if (!onClick.empty()) {
    args.on_click = std::move(onClick);
    args.cursor = ui::Cursor::Hand;
  }
  return form.Add<ui::Picture>(args);
}

}  // namespace tuvora::startup::forms
