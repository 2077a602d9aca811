/*
 * Builds the detail form: a skinned window with a title, one memo and a Close button, whose named
 * events are published to the member handlers that run them. The title and button captions are
 * read from the language texts when the form is created, each with an English default. AddLines
 * creates the window first because the memo appends only once it has a window.
 */
#include "ui/boxes/detail_list.h"

namespace tuvora::ui {
namespace {

FormArgs DetailArgs() {
  FormArgs args;
  args.class_name = L"TForm4b";
  args.caption = L"Detail info";
  args.client_width = 500;
  args.client_height = 500;
  args.on_create = "CreateForm";
  args.on_key_down = "FormKeyDown";
  args.messages = {{WM_NCHITTEST, "WMNCHitTest"}};
  return args;
}

}  // namespace

DetailList::DetailList(const Texts& texts) : SkinForm(DetailArgs()), texts_(texts) {
  AddSkin();
  AddTitle(16, 3);
  MemoArgs list;
  list.name = "DetailList";
  list.bounds = {16, 32, 470, 410};
  list.font = {L"Arial", 11, false, false, false, Rgb(0, 0, 0)};
  // The memo routes its key presses to the form's FormKeyDown handler, so keys typed while the
  // list has focus reach it too.
  list.on_key_down = "FormKeyDown";
  detail_list_ = &Add<Memo>(list);
  AddImageButton(2, 368, 458);  // the Close button; the form has no button 1
  Publish("CreateForm", &DetailList::CreateForm);
  Publish("WMNCHitTest", &DetailList::DragByTopBand);
  Publish("FormKeyDown", &DetailList::CloseOnEscape);
  Publish("Button2Click", &DetailList::Button2Click);
  Publish("Button2MouseMove", &DetailList::Button2MouseMove);
  Publish("WndImageMouseMove", &DetailList::WndImageMouseMove);
}

void DetailList::CreateForm() {
  LoadSkin(L"Form1");
  Find<Label>("WndLabel")->SetCaption(texts_.Read(L"Page3", L"DetailInfo", L"Detail info"));
  button(2).label->SetCaption(texts_.Read(L"Buttons", L"Close", L"Close"));
}

void DetailList::AddLines(const std::vector<std::wstring>& lines) {
  if (!created()) Create();
  detail_list_->AppendLines(lines);
}

}  // namespace tuvora::ui
