// The Windows tweaks page TForm5: six Windows settings, each a row with its
// On/Off picture read from the registry. A click on a row's picture toggles
// it on the page only; "Click here" sets every row On; Apply writes all six
// rows through the fix script and the registry editor, reads them back and
// says which rows the registry does not hold as written. The page keeps no
// undo journal.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/win32/journal/fix_script.h"
#include "pages/kit/wizard_page_form.h"
#include "pages/tweaks/tweak_rules.h"

namespace tuvora::pages {

// What the registry holds under each row's value now.
tweaks::TweakReadings ReadTweaks();

class TweaksPage final : public kit::WizardPageForm {
 public:
  explicit TweaksPage(const kit::PageContext& context);

  // The rows' states as the page shows them (index 0 is row 1).
  const tweaks::TweakStates& states() const { return tweakStates_; }
  ui::Timer& timer() { return *blinkTimer_; }
  bool applying() const { return applying_; }

 private:
  void CreateForm() override;
  void ShowForm() override;
  bool Busy() const override { return applying_; }
  void PageClosed() override;
  // Each button lights when it is not lit yet, after what a move over the skin does.
  void Hover(int number) override;
  void WndImageMouseMove() override;
  // The timer blinks the "Click here" link, not a button.
  void Blink(bool lit) override;
  // Reads the six values and shows their states; answers what it read.
  tweaks::TweakReadings RefreshTweaks();
  void ImageAClick(ui::Component& sender);  // an On picture: the row Off
  void ImageBClick(ui::Component& sender);  // an Off picture: the row On
  void Label7aClick();                      // "Click here": every row On
  void Button2Click();                      // Apply
  void LabelMouseMove(ui::Component& sender, const ui::MouseEvent& event);

  void SetRow(int row, bool on);
  // The row (0 to 5) whose control sender is among controls; -1 for none.
  template <typename T>
  static int RowOf(const ui::Component& sender, const std::array<T*, tweaks::kTweakCount>& controls);

  FixScript tweakScript_;
  tweaks::TweakStates tweakStates_{};
  std::array<ui::Picture*, tweaks::kTweakCount> onPictures_{}, offPictures_{}, attentionPictures_{};
  std::array<ui::Label*, tweaks::kTweakCount> stateLabels_{}, captionLabels_{};
  ui::Label* link_ = nullptr;
  // While Apply waits for the registry editor the page handles messages but
  // takes no click and does not close.
  bool applying_ = false;
};

}  // namespace tuvora::pages
