/*
 * Builds and drives the parts every skinned window shares. AddSkin, AddTitle and AddImageButton
 * add named pictures and labels that carry handler names, which Form::Create later resolves.
 * LoadSkin then gives them their resource pictures and cuts the window region from the skin, so it
 * only reaches the skin picture and the buttons added before it runs. HighlightButton and
 * ResetButton swap each button's A and B pictures and recolour its caption.
 */
#include "ui/core/skin_form.h"

#include "ui/core/skin_window.h"

namespace tuvora::ui {

SkinForm::SkinForm(FormArgs args, bool captions_change_colour)
    : Form(std::move(args)), captions_change_colour_(captions_change_colour) {}

Picture& SkinForm::AddSkin(const std::string& mouse_move_handler) {
  PictureArgs args;
  args.name = "WndImage";
  args.align_client = true;
  args.on_mouse_move = mouse_move_handler;
  wnd_image_ = &Add<Picture>(args);
  return *wnd_image_;
}

Label& SkinForm::AddTitle(int left, int top, const std::string& name) {
  LabelArgs args;
  args.name = name;
  args.bounds = {left, top, 0, 0};
  args.font = {L"Verdana", 16, true, false, false, kTitleColour};
  return Add<Label>(args);
}

ImageButton& SkinForm::AddImageButton(int number, int left, int top, int width, int height) {
  const std::string n = std::to_string(number);
  ImageButton button;
  PictureArgs picture;
  picture.bounds = {left, top, width, height};
  picture.cursor = Cursor::Hand;
  picture.transparent = true;
  // For number 3 this gives Button3Click and Button3MouseMove, the same for both pictures and the
  // label, so the form must publish both names or Create fails.
  picture.on_click = "Button" + n + "Click";
  picture.on_mouse_move = "Button" + n + "MouseMove";
  picture.name = "Button" + n + "A";
  button.a = &Add<Picture>(picture);
  picture.name = "Button" + n + "B";
  picture.visible = false;
  button.b = &Add<Picture>(picture);
  // The label is added after both pictures, so it paints over them.
  LabelArgs label;
  label.name = "Button" + n + "Label";
  label.bounds = {left, top, width, height};
  label.cursor = Cursor::Hand;
  label.auto_size = false;
  label.alignment = Alignment::Centre;
  label.layout = VerticalLayout::Centre;
  label.font = {L"Verdana", 13, true, false, false, kCaptionRest};
  label.on_click = picture.on_click;
  label.on_mouse_move = picture.on_mouse_move;
  button.label = &Add<Label>(label);
  return buttons_[number] = button;
}

void SkinForm::LoadSkin(const wchar_t* skin, int band, const wchar_t* button_a, const wchar_t* button_b) {
  auto skin_picture = Bitmap::FromResource(skin);
  if (wnd_image_) wnd_image_->SetPicture(skin_picture);
  // Button pictures are loaded only when there are buttons, once, and handed to every button.
  if (!buttons_.empty()) {
    auto a = Bitmap::FromResource(button_a);
    auto b = Bitmap::FromResource(button_b);
    for (auto& [number, button] : buttons_) {
      button.a->SetPicture(a);
      button.b->SetPicture(b);
    }
  }
  SetRegion(RegionFromRects(SkinRegionRects(skin_picture->pixels(), band), skin_picture->width(),
                            skin_picture->height()));
}

void SkinForm::DragLeftOfHelp(Message& message) {
  const Picture* glyph = Find<Picture>("HelpButton");
  if (!glyph) glyph = Find<Picture>("CloseButton");
  // With the Help image at left 454, the drag band stops at column 446.
  DragBandHitTest(message, kDragBand, glyph ? std::optional<int>(glyph->Left() - 8) : std::nullopt);
}

void SkinForm::CloseOnEscape(Component&, KeyEvent& key) {
  if (key.key == VK_ESCAPE) Close();
}

void SkinForm::ResetButtons() {
  for (const auto& entry : buttons_) ResetButton(entry.first);
}

void SkinForm::ResetButton(int number) {
  ImageButton& button = buttons_.at(number);
  // A visible A picture means the button is not highlighted; a number with no button throws
  // std::out_of_range from at.
  if (button.a->Visible()) return;
  button.a->Show();
  button.b->Hide();
  if (captions_change_colour_) button.label->SetFontColour(kCaptionRest);
}

void SkinForm::HighlightButton(int number) {
  ImageButton& target = button(number);
  // Returning here keeps repeated mouse moves over a highlighted button from resetting and
  // recolouring it again.
  if (target.b->Visible()) return;
  ResetButtons();
  target.b->Show();
  target.a->Hide();
  if (captions_change_colour_) target.label->SetFontColour(kCaptionHighlight);
}

}  // namespace tuvora::ui
