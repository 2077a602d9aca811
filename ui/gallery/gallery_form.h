// A window showing every control of the layer over the suite's skin: the picture
// of the layer in the screenshots, and one more form that the form test creates.
#pragma once

#include <memory>

#include "ui/controls/common_controls.h"
#include "ui/core/skin_form.h"

namespace tuvora::ui {

class GalleryForm final : public SkinForm {
 public:
  GalleryForm();

 private:
  void CreateForm();
  void ButtonMouseMove(Component& sender, const MouseEvent& event);
  void ButtonClick() {}
  void WndImageMouseMove() { ResetButtons(); }
  void ModeChange() {}
  void DrawMode(Component& sender, const DrawItemEvent& item);
  void CloseButtonClick() { Close(); }
  void MenuItemClick() {}

  ImageList marks_{16, 16};
  PopupMenu menu_;
  ListView* list_ = nullptr;
  ComboBox* modes_ = nullptr;
  Gauge* gauge_ = nullptr;
};

}  // namespace tuvora::ui
