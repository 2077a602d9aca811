/*
 * Builds a 500 by 500 skinned window that holds one of each control of the window layer, for
 * pictures of it. The constructor only adds components with their handler names and publishes the
 * matching member functions. Form::Create then binds them and runs CreateForm, which loads the
 * resource pictures, cuts the region and fills the lists, boxes and buttons with sample content.
 * The four image buttons share one click handler and one mouse-move handler and tell themselves
 * apart by the sender's name. Escape closes the window, and the band left of the Help image drags
 * it.
 */
#include "ui/gallery/gallery_form.h"

#include "ui/core/timer.h"

namespace tuvora::ui {
namespace {

FormArgs GalleryArgs() {
  FormArgs args;
  args.class_name = L"TuvoraGallery";
  args.caption = L"Tuvora controls";
  args.client_width = 500;
  args.client_height = 500;
  args.font = {L"Arial", 13, false, false, false, kTextGrey};
  // Each name here must be published in the constructor, or Create throws FormError.
  args.on_create = "CreateForm";
  args.on_key_down = "FormKeyDown";
  args.messages = {{WM_NCHITTEST, "WMNCHitTest"}};
  return args;
}

LabelArgs Text(std::string name, Bounds bounds, std::wstring caption) {
  LabelArgs args;
  args.name = std::move(name);
  args.bounds = bounds;
  args.caption = std::move(caption);
  args.font = {L"Arial", 13, false, false, false, kTextGrey};
  return args;
}

PictureArgs Glyph(std::string name, int left, int top, std::wstring hint = L"") {
  PictureArgs args;
  args.name = std::move(name);
  // Zero width and height with auto_size: the size comes from the picture set in CreateForm.
  args.bounds = {left, top, 0, 0};
  args.auto_size = true;
  args.transparent = true;
  args.hint = std::move(hint);
  return args;
}

}  // namespace

GalleryForm::GalleryForm() : SkinForm(GalleryArgs()) {
  AddSkin();
  AddTitle(16, 3);
  // DragLeftOfHelp looks these two up by name to place the end of the drag band.
  Add<Picture>(Glyph("HelpButton", 454, 6, L"Help"));
  PictureArgs close = Glyph("CloseButton", 472, 6, L"Close");
  close.cursor = Cursor::Hand;
  close.on_click = "CloseButtonClick";
  Add<Picture>(close);

  LabelArgs heading = Text("TopLabel", {8, 32, 484, 16}, L"Every control of the window layer");
  heading.alignment = Alignment::Centre;
  heading.auto_size = false;
  heading.font = {L"Arial", 13, true, false, false, Rgb(0, 128, 128)};
  Add<Label>(heading);

  // Marks and states.
  const char* marks[] = {"MarkSystem", "MarkUserChoice", "MarkVirus", "TweakOn", "TweakOff", "Attention"};
  const wchar_t* hints[] = {L"System", L"User choice", L"Virus", L"On", L"Off", L"Attention"};
  // Six marks, 34 pixels apart: the last starts at 20 + 5 * 34 = 190.
  for (int i = 0; i < 6; ++i) Add<Picture>(Glyph(marks[i], 20 + i * 34, 58, hints[i]));
  LabelArgs wrapped = Text("WrapLabel", {230, 54, 250, 34},
                           L"Labels and pictures are painted over the skin, without windows.");
  wrapped.word_wrap = true;
  wrapped.alignment = Alignment::Centre;
  wrapped.font.bold = true;
  Add<Label>(wrapped);

  ListViewArgs list;
  list.name = "InfoList";
  list.bounds = {8, 96, 484, 112};
  list.columns = {{L"", 30}, {L"User", 70}, {L"Program name", 110}, {L"Location", 250}};
  list.font = {L"Arial", 11, true, false, false, kTextGrey};
  list.colour = kFormColour;
  // The image list is still empty here; CreateForm fills it once the window exists.
  list.small_images = &marks_;
  list.popup_menu = &menu_;
  list.on_key_down = "FormKeyDown";
  list_ = &Add<ListView>(list);
  MenuItemArgs item{"MenuItem1", L"Open folder", "MenuItemClick"};
  menu_.Add(Add<MenuItem>(item));

  CheckBoxArgs check;
  check.name = "Check1";
  check.bounds = {16, 216, 200, 17};
  check.caption = L"Enable schedule";
  check.checked = true;
  check.font = {L"Arial", 11, false, false, false, kTextGrey};
  Add<CheckBox>(check);

  ComboBoxArgs combo;
  combo.name = "ScheduleBox";
  combo.bounds = {16, 240, 149, 22};
  combo.items = {L"System startup", L"Once", L"Daily", L"Weekly"};
  combo.dropped_width = 150;
  combo.font = {L"Arial", 11, false, false, false, kTextGrey};
  combo.on_change = "ModeChange";
  combo.on_draw_item = "DrawMode";
  modes_ = &Add<ComboBox>(combo);

  DateTimePickerArgs time;
  time.name = "TimeBox";
  time.bounds = {176, 240, 90, 22};
  time.time = true;
  time.value = 0.75;
  time.font = combo.font;
  Add<DateTimePicker>(time);
  // The date picker starts as a copy of the time picker, so it keeps that picker's font.
  DateTimePickerArgs date = time;
  date.name = "DateBox";
  date.bounds = {16, 270, 250, 22};
  date.time = false;
  date.value = 46371.0;
  Add<DateTimePicker>(date);

  CheckListBoxArgs ticks;
  ticks.name = "FList";
  ticks.bounds = {280, 216, 212, 76};
  ticks.font = {L"Arial", 11, false, false, false, Rgb(0, 0, 0)};
  Add<CheckListBox>(ticks);

  MemoArgs memo;
  memo.name = "PreViewList";
  memo.bounds = {16, 300, 476, 50};
  memo.font = {L"Arial", 11, false, false, false, Rgb(0, 0, 0)};
  Add<Memo>(memo);

  GaugeArgs gauge;
  gauge.name = "ProgressBar";
  gauge.bounds = {16, 358, 200, 17};
  gauge.font = {L"Arial", 11, true, false, false, Rgb(57, 108, 129)};
  gauge_ = &Add<Gauge>(gauge);
  PictureArgs bar_empty = Glyph("ProgressBar1A", 230, 356);
  bar_empty.auto_size = false;
  bar_empty.transparent = false;
  bar_empty.bounds = {230, 356, 262, 23};
  Add<Picture>(bar_empty);
  PictureArgs bar_full = bar_empty;
  bar_full.name = "ProgressBar1B";
  bar_full.bounds = {230, 356, 170, 23};
  // The full bar is added after the empty one, so it paints over the empty bar's left 170 pixels.
  Add<Picture>(bar_full);

  LabelArgs disabled = Text("DisabledLabel", {16, 388, 0, 0}, L"An unavailable label");
  disabled.enabled = false;
  Add<Label>(disabled);
  LabelArgs link = Text("LinkLabel", {0, 388, 0, 0}, L"click here");
  link.alignment = Alignment::Right;
  link.bounds = {392, 388, 100, 0};
  link.cursor = Cursor::Hand;
  link.font = {L"Arial", 12, true, false, true, Rgb(0, 0, 255)};
  Add<Label>(link);

  AddImageButton(1, 24, 418);
  AddImageButton(2, 190, 418);
  AddImageButton(3, 356, 418);
  AddImageButton(4, 190, 458);
  TimerArgs timer{"Timer1", 200, false, ""};
  Add<Timer>(timer);

  // Publishing must happen before Create, because Create resolves every handler name at once.
  Publish("CreateForm", &GalleryForm::CreateForm);
  Publish("WMNCHitTest", &GalleryForm::DragLeftOfHelp);
  Publish("FormKeyDown", &GalleryForm::CloseOnEscape);
  Publish("WndImageMouseMove", &GalleryForm::WndImageMouseMove);
  Publish("CloseButtonClick", &GalleryForm::CloseButtonClick);
  Publish("ModeChange", &GalleryForm::ModeChange);
  Publish("DrawMode", &GalleryForm::DrawMode);
  Publish("MenuItemClick", &GalleryForm::MenuItemClick);
  // All four buttons publish the same two members under their own names.
  for (int n = 1; n <= 4; ++n) {
    Publish("Button" + std::to_string(n) + "Click", &GalleryForm::ButtonClick);
    Publish("Button" + std::to_string(n) + "MouseMove", &GalleryForm::ButtonMouseMove);
  }
}

void GalleryForm::CreateForm() {
  // The buttons already exist, so each one receives the default button pictures here; the band is
  // kSkinBand.
  LoadSkin(L"Form1");
  Find<Label>("WndLabel")->SetCaption(L"Tuvora");
  Find<Picture>("HelpButton")->SetPicture(Bitmap::FromResource(L"HelpGlyph"));
  Find<Picture>("CloseButton")->SetPicture(Bitmap::FromResource(L"CloseGlyph"));
  const char* marks[] = {"MarkSystem", "MarkUserChoice", "MarkVirus", "TweakOn", "TweakOff", "Attention"};
  for (const char* mark : marks) {
    // The ASCII control name is widened char by char to form the resource name.
    const std::wstring resource(mark, mark + std::char_traits<char>::length(mark));
    Find<Picture>(mark)->SetPicture(Bitmap::FromResource(resource.c_str()));
  }
  // Only the first three marks enter the image list, at indices 0 to 2, which the images array
  // below refers to.
  for (const wchar_t* mark : {L"MarkSystem", L"MarkUserChoice", L"MarkVirus"}) marks_.Add(*Bitmap::FromResource(mark));
  Find<Picture>("ProgressBar1A")->SetPicture(Bitmap::FromResource(L"BarEmpty"));
  Find<Picture>("ProgressBar1B")->SetPicture(Bitmap::FromResource(L"BarFull"));

  const wchar_t* rows[][3] = {{L"tester", L"Backup agent", L"C:\\PROGRAM FILES\\BACKUP\\AGENT.EXE /TRAY"},
                              {L"All users", L"SoundMixer", L"RUNDLL32.EXE C:\\WINDOWS\\SYSTEM32\\MIXER.DLL"},
                              {L"tester", L"Updater", L"C:\\USERS\\TESTER\\APPDATA\\UPD.EXE"},
                              {L"All users", L"Toolbar helper", L"C:\\PROGRAM FILES\\TB\\HELPER.EXE"}};
  // Row 0 shows MarkUserChoice, row 1 MarkSystem, row 2 MarkVirus and row 3 MarkUserChoice.
  const int images[] = {1, 0, 2, 1};
  for (int i = 0; i < 4; ++i) {
    // Column 0 keeps an empty caption and shows only the image; columns 1 to 3 take the texts.
    const int row = list_->AddItem(L"");
    for (int column = 0; column < 3; ++column) list_->SetSubItem(row, column + 1, rows[i][column]);
    list_->SetImageIndex(row, images[i]);
  }
  list_->SetSelected(2);
  // Index 2 of the schedule items is Daily.
  modes_->SetItemIndex(2);
  auto& ticks = *Find<CheckListBox>("FList");
  for (const wchar_t* name : {L"Tuvora-0001.reg", L"Tuvora-0002.reg", L"Tuvora-0003.reg", L"Tuvora-0004.reg"})
    ticks.Add(name);
  // Items 0 and 2 are ticked; item 1 is the current one.
  ticks.SetChecked(0, true);
  ticks.SetChecked(2, true);
  ticks.SetItemIndex(1);
  Find<Memo>("PreViewList")
      ->SetLines({L"REGEDIT4", L"", L"[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]",
                  L"\"Backup agent\"=\"C:\\\\PROGRAM FILES\\\\BACKUP\\\\AGENT.EXE /TRAY\""});
  gauge_->SetProgress(60);
  const wchar_t* captions[] = {L"Back", L"Scan", L"Next", L"Close"};
  for (int n = 1; n <= 4; ++n) button(n).label->SetCaption(captions[n - 1]);
  // Button 3's grey caption lasts until the mouse highlights that button and then resets it, when
  // ResetButton paints it kCaptionRest.
  button(3).label->SetFontColour(kUnavailableGrey);
  // The gallery opens with button 2 highlighted and no other.
  HighlightButton(2);
}

void GalleryForm::ButtonMouseMove(Component& sender, const MouseEvent&) {
  const std::string& name = sender.name();  // "ButtonNA", "ButtonNB" or "ButtonNLabel"
  // Character 6 is the digit after Button, so Button4Label gives 4; only one digit is read.
  HighlightButton(name[6] - '0');
}

void GalleryForm::DrawMode(Component&, const DrawItemEvent& item) {
  const auto& items = modes_->items();
  // Every item's background is filled first, even for an index outside the list, which then gets
  // no text.
  FillRect(item.dc, &item.rect, Application::Instance().BrushHandle(item.selected ? kTitleColour : Rgb(255, 255, 255)));
  if (item.index < 0 || item.index >= static_cast<int>(items.size())) return;
  SetBkMode(item.dc, TRANSPARENT);
  // Selected items draw white text on the title colour; others draw grey text on white.
  SetTextColor(item.dc, item.selected ? RGB(255, 255, 255) : ToColorRef(kTextGrey));
  RECT text = item.rect;
  // The text starts 4 pixels in from the item's left edge.
  text.left += 4;
  const std::wstring& caption = items[static_cast<std::size_t>(item.index)];
  DrawTextW(item.dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_SINGLELINE | DT_VCENTER);
}

}  // namespace tuvora::ui
