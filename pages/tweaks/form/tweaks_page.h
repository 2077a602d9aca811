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

#include "common/win32/fix_script.h"
#include "pages/kit/page_kit.h"
#include "pages/tweaks/tweak_rules.h"
#include "ui/core/skin_form.h"
#include "ui/core/timer.h"

namespace tuvora::pages {

// What the registry holds under each row's value now.
tweaks::TweakReadings ReadTweaks();

class TweaksPage final : public ui::SkinForm, public kit::WizardPage {
 public:
  explicit TweaksPage(const kit::PageContext& context);

  void ShowModal() override { ui::SkinForm::ShowModal(); }
  std::int32_t StepResult() const override { return stepResult_; }

  // The rows' states as the page shows them (index 0 is row 1).
  const tweaks::TweakStates& states() const { return tweakStates_; }
  ui::Timer& timer() { return *timer1_; }
  bool applying() const { return applying_; }

 private:
  void CreateForm();
  void ShowForm();
  // Reads the six values and shows their states; answers what it read.
  tweaks::TweakReadings RefreshTweaks();
  void ImageAClick(ui::Component& sender);  // an On picture: the row Off
  void ImageBClick(ui::Component& sender);  // an Off picture: the row On
  void Label7aClick();                      // "Click here": every row On
  void Button1Click();                      // Back
  void Button2Click();                      // Apply
  void Button3Click();                      // Next
  void TimerEvent();
  void LabelMouseMove(ui::Component& sender, const ui::MouseEvent& event);
  void CloseButtonClick();
  void HelpButtonClick();
  void FormKeyDown(ui::Component& sender, ui::KeyEvent& key);
  void CloseForm(ui::CloseAction& action);
  void Button1MouseMove() { Hover(1); }
  void Button2MouseMove() { Hover(2); }
  void Button3MouseMove() { Hover(3); }
  void WndImageMouseMove();

  void SetRow(int row, bool on);
  // The row (0 to 5) whose control sender is among controls; -1 for none.
  template <typename T>
  static int RowOf(const ui::Component& sender, const std::array<T*, tweaks::kTweakCount>& controls);
  void Hover(int number);
  void Leave(int stepResult);

  std::wstring Text(const wchar_t* section, const wchar_t* key, const wchar_t* english) const {
    return context_.Text(section, key, english);
  }

  kit::PageContext context_;
  FixScript tweakScript_;
  tweaks::TweakStates tweakStates_{};
  std::array<ui::Picture*, tweaks::kTweakCount> onPictures_{}, offPictures_{}, attentionPictures_{};
  std::array<ui::Label*, tweaks::kTweakCount> stateLabels_{}, captionLabels_{};
  ui::Label* link_ = nullptr;
  ui::Timer* timer1_ = nullptr;
  int blinkTick_ = 0;
  std::int32_t stepResult_ = 0;
  // While Apply waits for the registry editor the page handles messages but
  // takes no click and does not close.
  bool applying_ = false;
};

}  // namespace tuvora::pages
