/*
 * Builds the two message boxes on one shared layout: MessageBoxForm sets up the skinned form, the
 * title and the centred, word-wrapped message label, and publishes the handlers both boxes use;
 * each subclass adds its buttons and publishes its own. On creation a box loads skin Form9 and
 * reads its title and button captions from the language texts. ConfirmBox alone names a show
 * handler, which resets the answer to kNo each time the box is shown, so a reused box does not
 * keep an earlier Yes; only Button1Click sets kYes.
 */
#include "ui/boxes/message_boxes.h"

namespace tuvora::ui {
namespace {

// InfoBox passes an empty show handler name and ConfirmBox passes ShowForm; size, key handler and
// WM_NCHITTEST handler are the same for both.
FormArgs BoxArgs(const wchar_t* class_name, const wchar_t* caption, std::string show_handler) {
  FormArgs args;
  args.class_name = class_name;
  args.caption = caption;
  args.client_width = 330;
  args.client_height = 170;
  args.on_create = "CreateForm";
  args.on_show = std::move(show_handler);
  args.on_key_down = "FormKeyDown";
  args.messages = {{WM_NCHITTEST, "WMNCHitTest"}};
  return args;
}

}  // namespace

MessageBoxForm::MessageBoxForm(const wchar_t* class_name, const wchar_t* caption, const Texts& texts,
                               std::string show_handler)
    : SkinForm(BoxArgs(class_name, caption, std::move(show_handler))), texts_(texts) {
  AddSkin();
  AddTitle(16, 3);
  LabelArgs info;
  info.name = "InfoLabel";
  info.bounds = {12, 34, 300, 80};
  info.alignment = Alignment::Centre;
  info.layout = VerticalLayout::Centre;
  info.word_wrap = true;
  info.auto_size = false;  // a long message is cut at the label's edge; the box does not grow
  info.font = {L"Arial", 13, true, false, false, kTextGrey};
  info_label_ = &Add<Label>(info);
  Publish("WMNCHitTest", &MessageBoxForm::DragByTopBand);
  Publish("FormKeyDown", &MessageBoxForm::CloseOnEscape);
  Publish("WndImageMouseMove", &MessageBoxForm::WndImageMouseMove);
  Publish("Button1MouseMove", &MessageBoxForm::Button1MouseMove);
}

void MessageBoxForm::LoadSkinAndTitle(const wchar_t* title_key, const wchar_t* title_default) {
  LoadSkin(L"Form9");
  Find<Label>("WndLabel")->SetCaption(texts_.Read(L"Messages", title_key, title_default));
}

InfoBox::InfoBox(const Texts& texts) : MessageBoxForm(L"TForm9a", L"Information", texts, "") {
  AddImageButton(1, 110, 130);
  Publish("CreateForm", &InfoBox::CreateForm);
  Publish("Button1Click", &InfoBox::Button1Click);
}

void InfoBox::CreateForm() {
  LoadSkinAndTitle(L"Information", L"Information");
  button(1).label->SetCaption(texts_.Read(L"Buttons", L"Ok", L"Ok"));
}

ConfirmBox::ConfirmBox(const Texts& texts, const wchar_t* class_name, ButtonText yes, ButtonText no)
    : MessageBoxForm(class_name, L"Confirmation", texts, "ShowForm"), yes_(yes), no_(no) {
  // The Yes button sits at x 40 and the No button at x 168, both 130 down.
  AddImageButton(1, 40, 130);
  AddImageButton(2, 168, 130);
  Publish("CreateForm", &ConfirmBox::CreateForm);
  Publish("ShowForm", &ConfirmBox::ShowForm);
  Publish("Button1Click", &ConfirmBox::Button1Click);
  Publish("Button2Click", &ConfirmBox::Button2Click);
  Publish("Button2MouseMove", &ConfirmBox::Button2MouseMove);
}

void ConfirmBox::CreateForm() {
  LoadSkinAndTitle(L"Confirmation", L"Confirmation");
  // Captions come from the Buttons section under the keys held in yes_ and no_, so callers relabel
  // the buttons by passing other ButtonText values.
  button(1).label->SetCaption(texts_.Read(L"Buttons", yes_.key, yes_.english));
  button(2).label->SetCaption(texts_.Read(L"Buttons", no_.key, no_.english));
}

void ConfirmBox::Button1Click() {
  // The answer is set before Close so that a caller reading Answer after the box closes sees kYes.
  answer_ = kYes;
  Close();
}

}  // namespace tuvora::ui
