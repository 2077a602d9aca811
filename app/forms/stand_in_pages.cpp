/*
 * Builds a 500 by 500 skinned wizard page with a heading, a Close glyph and two image buttons,
 * Back and Next, and binds each handler by the name the form arguments and controls use. Every
 * exit records a step result first: Back gives kStepBack and Next gives kStepNext. A close that
 * goes through neither, such as Esc or the self-posted close, leaves the kStepShown set when the
 * page was shown, because stepResult_ is private to this class. The Close glyph either acts as
 * Next or, once the caller confirms, sets the quit flag it was handed by reference and closes.
 */
#include "app/forms/stand_in_pages.h"

#include "app/forms/shared.h"

namespace tuvora::app {

// The form arguments are built in a lambda so the base class gets them before any member exists;
// the lambda reads the parameter args, not args_.
StandInPage::StandInPage(Args args, const ui::Texts& texts, bool& quitWizard, std::function<bool()> confirmQuit)
    : SkinForm([&] {
        ui::FormArgs f;
        f.class_name = args.className;
        f.caption = args.caption;
        f.client_width = 500;
        f.client_height = 500;
        f.on_create = "CreateForm";
        f.on_show = "ShowForm";
        f.on_key_down = "FormKeyDown";
        f.messages = {{WM_NCHITTEST, "WMNCHitTest"}};
        return f;
      }()),
      args_(args),
      texts_(texts),
      quitWizard_(quitWizard),
      confirmQuit_(std::move(confirmQuit)) {
  AddSkin();
  AddTitle(16, 2).SetCaption(L"Tuvora");
  AddTextLabel(*this, "TopLabel", {8, 32, 480, 16}, {L"Arial", 13, true, false, false, ui::Rgb(0, 128, 128)},
               ui::Alignment::Centre)
      .SetCaption(args.caption);
  AddClickablePicture(*this, "CloseButton", {470, 4, 15, 15}, "CloseButtonClick");
  AddImageButton(1, 24, 458);
  AddImageButton(2, 360, 458);
  Publish("CreateForm", &StandInPage::CreateForm);
  Publish("ShowForm", &StandInPage::ShowForm);
  Publish("Button1Click", &StandInPage::Button1Click);
  Publish("Button2Click", &StandInPage::Button2Click);
  Publish("CloseButtonClick", &StandInPage::CloseButtonClick);
  // WM_NCHITTEST goes to DragLeftOfHelp, which this class inherits rather than declares.
  Publish("WMNCHitTest", &StandInPage::DragLeftOfHelp);
  Publish("FormKeyDown", &StandInPage::FormKeyDown);
  Publish("Button1MouseMove", &StandInPage::Button1MouseMove);
  Publish("Button2MouseMove", &StandInPage::Button2MouseMove);
  Publish("WndImageMouseMove", &StandInPage::WndImageMouseMove);
}

void StandInPage::CreateForm() {
  LoadSkin(L"Form1");
  Find<ui::Picture>("CloseButton")->SetPicture(ui::Bitmap::FromResource(L"CloseGlyph"));
  button(1).label->SetCaption(texts_.Read(L"Buttons", L"Back", L"Back"));
  button(2).label->SetCaption(texts_.Read(L"Buttons", L"Next", L"Next"));
  // Hiding both the highlight picture and the caption of button 1 leaves no visible Back, and
  // Button1Click also ignores clicks, so kStepBack never comes from such a page.
  if (!args_.canGoBack) {
    button(1).a->Hide();
    button(1).label->Hide();
  }
}

void StandInPage::ShowForm() {
  stepResult_ = kStepShown;
  // Not built yet: leave at once, as Esc would, once the modal loop runs.
  if (closesItself_) PostMessageW(handle(), WM_CLOSE, 0, 0);
}

void StandInPage::Button1Click() {
  if (!args_.canGoBack) return;
  stepResult_ = kStepBack;
  Close();
}

void StandInPage::Button2Click() {
  stepResult_ = kStepNext;
  Close();
}

void StandInPage::CloseButtonClick() {
  // Pages that do not ask before quitting treat Close as Next, so the wizard moves on instead of
  // quitting.
  if (!args_.asksBeforeQuit) {
    Button2Click();
    return;
  }
  // With no callback, or when it answers false, the page stays open and the quit flag is left as
  // it was.
  if (confirmQuit_ && confirmQuit_()) {
    quitWizard_ = true;
    Close();
  }
}

}  // namespace tuvora::app
