// The conventions every skinned window shares: the skin picture filling the
// client area with the window region cut from it, the title label, image
// buttons of an A (rest) and a B (highlighted) picture with a caption label, the
// highlight and reset rules, and the drag band.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "ui/core/form.h"
#include "ui/metrics.h"

namespace tuvora::ui {

struct ImageButton {
  Picture* a = nullptr;
  Picture* b = nullptr;
  Label* label = nullptr;
};

inline constexpr Colour kCaptionRest = Rgb(0, 0, 0);
inline constexpr Colour kCaptionHighlight = kTitleColour;
// Height of the drag band of the boxes, the pages and the schedule dialog.
inline constexpr int kDragBand = 40;

class SkinForm : public Form {
 public:
  // Button number n (from 1) as the form declares it.
  ImageButton& button(int number) { return buttons_.at(number); }
  const std::map<int, ImageButton>& buttons() const { return buttons_; }
  Picture& wnd_image() { return *wnd_image_; }

  // Highlights button n: nothing when its B picture shows already; otherwise every
  // button is reset first, so at most one is highlighted.
  void HighlightButton(int number);
  // Shows every hidden A picture again (the mouse is back on the skin).
  void ResetButtons();
  // The same for button n alone (nothing when it is not highlighted).
  void ResetButton(int number);

  // WndImage: the skin picture over the whole client area.
  Picture& AddSkin(const std::string& mouse_move_handler = "WndImageMouseMove");
  // WndLabel (or another name): the title in bold 16-pixel Verdana.
  Label& AddTitle(int left, int top, const std::string& name = "WndLabel");
  // Loads the skin and the two button pictures from the program's resources (every
  // button takes button 1's pictures) and sets the region with the given band.
  void LoadSkin(const wchar_t* skin, int band = kSkinBand, const wchar_t* button_a = L"Button120x30A",
                const wchar_t* button_b = L"Button120x30B");

 protected:
  explicit SkinForm(FormArgs args, bool captions_change_colour = true);

  // Button n: ButtonnA, ButtonnB (hidden), ButtonnLabel, bound to ButtonnClick and ButtonnMouseMove.
  ImageButton& AddImageButton(int number, int left, int top, int width = 120, int height = 30);

  // Handlers every skinned window may publish as its own: Esc closes the window
  // through its normal close (so a busy window can still refuse); the top 40 pixels drag it.
  void CloseOnEscape(Component& sender, KeyEvent& key);
  void DragByTopBand(Message& message) { DragBandHitTest(message, kDragBand); }
  // The wizard pages' band: the top 40 pixels left of the Help image
  // ("HelpButton") less 8 pixels, so the Help and Close images right of it
  // take their clicks; on a page without a Help image, left of its Close
  // image ("CloseButton") less 8 pixels.
  void DragLeftOfHelp(Message& message);

 private:
  Picture* wnd_image_ = nullptr;
  std::map<int, ImageButton> buttons_;
  bool captions_change_colour_;
};

}  // namespace tuvora::ui
