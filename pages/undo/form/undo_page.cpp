/*
 * Drives the undo manager window: a tick list of undo files on the left, the selected file's text
 * on the right, and Save as, Apply, Delete and Close buttons below. The constructor builds the
 * controls and publishes their handlers by name. CreateForm sets the translated captions and
 * ShowForm lists the folder. The UndoList model holds names, ticks and selection, and the list box
 * is kept in step with it. While a listing, apply or delete pumps messages, busy_ makes the list
 * click, tick-all, Save as, Apply and Delete handlers return at once, and CloseForm refuses to
 * close.
 */
#include "pages/undo/form/undo_page.h"

#include <commdlg.h>

#include "pages/undo/undo_manager.h"
#include "ui/boxes/message_boxes.h"

namespace tuvora::pages {

namespace {

constexpr ui::Colour kText = ui::Rgb(102, 102, 102);

// Passed to the undo functions as their pump, so the window keeps handling messages during long
// listings, imports and deletes. Handlers can therefore run in the middle of one of these, which
// is why busy_ exists.
void Pump() { ui::Application::Instance().ProcessMessages(); }

}  // namespace

UndoPage::UndoPage(const kit::PageContext& context)
    : PageWindow(context, [] {
        ui::FormArgs f = kit::WindowArgs(L"TForm3b", L" Tuvora Undo", 500, 492);
        f.font = {L"Arial", 11, false, false, false, kText};
        f.position = ui::FormPosition::MainFormCentre;
        return f;
      }(), /*captionsChangeColour=*/false) {
  AddSkin();
  kit::AddTextLabel(*this, "ActionLabel", {20, 32, 0, 20}, {L"Arial", 16, true, false, false, ui::kTitleColour});
  kit::AddTextLabel(*this, "Label1", {20, 56, 0, 16}, {L"Arial", 11, false, false, false, kText});
  kit::AddTextLabel(*this, "Label2", {20, 72, 461, 36}, {L"Arial", 11, false, false, false, kText},
                    ui::Alignment::Left, true);
  // Label3 opens the undo folder when clicked. CreateForm moves it once its translated caption,
  // and so its width, is known.
  kit::AddTextLabel(*this, "Label3", {476, 96, 0, 16}, {L"Arial", 11, false, false, true, kText}, ui::Alignment::Right,
                    false, "Label3Click");
  ui::CheckListBoxArgs list;
  list.name = "FList";
  list.bounds = {16, 120, 140, 260};
  list.font = {L"Arial", 11, false, false, false, kText};
  list.item_height = 14;
  list.on_click = "FListClick";
  list.on_click_check = "FListCheck";
  list.on_key_down = "FormKeyDown";
  flist_ = &Add<ui::CheckListBox>(list);
  ui::MemoArgs memo;
  memo.name = "PreViewList";
  memo.bounds = {160, 120, 321, 260};
  memo.font = {L"Arial", 11, false, false, false, kText};
  memo.on_key_down = "FormKeyDown";
  preview_ = &Add<ui::Memo>(memo);
  kit::AddTextLabel(*this, "CheckLabel", {20, 384, 0, 16}, {L"Arial", 11, false, false, true, kText},
                    ui::Alignment::Left, false, "CheckOnClick");
  kit::AddTextLabel(*this, "UnCheckLabel", {120, 384, 0, 16}, {L"Arial", 11, false, false, true, kText},
                    ui::Alignment::Left, false, "CheckOffClick");
  // Buttons are numbered like their handlers: 1 Save as, 2 Apply, 3 Delete, 4 Close.
  // EnableFileButtons switches only 1 to 3, so Close always stays usable.
  AddPageButton(2, 136, 404, &UndoPage::Button2Click);
  AddPageButton(3, 264, 404, &UndoPage::Button3Click);
  AddPageButton(1, 24, 446, &UndoPage::Button1Click);
  AddPageButton(4, 360, 446, &UndoPage::Button4Click);

  // The names given here are the ones the control args refer to, such as on_click "FListClick", so
  // a renamed handler must be renamed in both places.
  Publish("CreateForm", &UndoPage::CreateForm);
  Publish("ShowForm", &UndoPage::ShowForm);
  Publish("FListClick", &UndoPage::FListClick);
  Publish("FListCheck", &UndoPage::FListCheck);
  Publish("CheckOnClick", &UndoPage::CheckOnClick);
  Publish("CheckOffClick", &UndoPage::CheckOffClick);
  Publish("Label3Click", &UndoPage::Label3Click);
  Publish("CloseForm", &UndoPage::CloseForm);
  Publish("WMNCHitTest", &UndoPage::WMNCHitTest);
}

void UndoPage::CreateForm() {
  LoadSkin(L"Form1");
  Find<ui::Label>("ActionLabel")->SetCaption(Text(L"Buttons", L"Undo", L"Undo"));
  Find<ui::Label>("Label1")->SetCaption(Text(L"Undo", L"Location", L"Undo files location"));
  ui::Label* open = Find<ui::Label>("Label3");
  open->SetCaption(Text(L"Page1", L"OpenFolder", L"Open folder"));
  // Right alignment by hand: a caption 60 wide gets left 416, so it ends at 476.
  open->SetLeft(476 - open->bounds().width);  // right edge at 476
  button(1).label->SetCaption(Text(L"Undo", L"SaveAs", L"Save as"));
  button(2).label->SetCaption(Text(L"Buttons", L"Apply", L"Apply"));
  button(3).label->SetCaption(Text(L"Buttons", L"Delete", L"Delete"));
  button(4).label->SetCaption(Text(L"Buttons", L"Close", L"Close"));
  ui::Label* tick = Find<ui::Label>("CheckLabel");
  tick->SetCaption(Text(L"Buttons", L"Check all", L"Select all"));
  ui::Label* untick = Find<ui::Label>("UnCheckLabel");
  untick->SetCaption(Text(L"Buttons", L"Clear check", L"Deselect all"));
  // The translated text may be longer.
  untick->SetLeft(tick->bounds().left + tick->bounds().width + 10);
}

void UndoPage::ShowForm() {
  // The folder path is shown on every show, and busy_ is reset before the listing starts.
  Find<ui::Label>("Label2")->SetCaption(context_.folders.undoDir);
  busy_ = false;
  RefreshUndoList();
}

void UndoPage::RefreshUndoList() {
  // Set for the length of the listing, because ListUndoFolder pumps messages; the guarded handlers
  // ignore clicks that arrive while the folder is read.
  busy_ = true;
  flist_->Clear();
  preview_->Clear();
  shown_.clear();
  model_.Fill(undo::ListUndoFolder(context_.folders.undoDir, Pump));
  for (const std::wstring& name : model_.names()) flist_->Add(name);
  // Cleared before FListClick below, which would otherwise return at once and leave the preview
  // empty.
  busy_ = false;
  if (model_.empty()) {
    EnableFileButtons(false);
    return;
  }
  // Row 0 matches Fill, which selects the first name, so the list box and the model agree on the
  // selection.
  flist_->SetItemIndex(0);
  FListClick();
  EnableFileButtons(true);
}

void UndoPage::EnableFileButtons(bool enabled) {
  // Each page button has three parts (a, b and label), and all three are switched together.
  for (int number : {1, 2, 3}) {
    button(number).a->SetEnabled(enabled);
    button(number).b->SetEnabled(enabled);
    button(number).label->SetEnabled(enabled);
  }
}

void UndoPage::FListClick() {
  if (busy_) return;
  // ItemIndex is -1 when no row is selected; the model and the preview then stay as they are.
  const int row = flist_->ItemIndex();
  if (row < 0) return;
  model_.Select(row);
  preview_->Clear();
  // A file that cannot be loaded gives an empty preview, and shown_, which Save as writes, is then
  // empty too.
  shown_ = undo::LoadUndoFile(context_.folders.undoDir, model_.names()[row]).value_or(std::vector<std::wstring>());
  preview_->SetLines(shown_);
}

void UndoPage::FListCheck() {
  // Every row's check state is copied from the control rather than only the clicked row, so the
  // model and the list box cannot drift apart.
  for (int row = 0; row < flist_->Count(); ++row) model_.SetTick(row, flist_->Checked(row));
}

void UndoPage::TickAll(bool on) {
  if (busy_ || model_.empty()) return;
  model_.TickAll(on);
  for (int row = 0; row < flist_->Count(); ++row) flist_->SetChecked(row, on);
}

void UndoPage::Label3Click() { kit::OpenLink(handle(), context_.folders.undoDir); }

std::wstring UndoPage::AskSaveFile() {
  // The test hook, when set, takes the place of the common dialog.
  if (chooseSaveFile) return chooseSaveFile();
  // The dialog writes into file, up to MAX_PATH characters. lpstrDefExt adds .txt when no
  // extension is typed, and OFN_NOCHANGEDIR leaves the process's current folder as it was. A
  // cancel gives an empty name, which Button1Click treats as nothing to do.
  wchar_t file[MAX_PATH] = {};
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = handle();
  dialog.lpstrFile = file;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrDefExt = L"txt";
  dialog.Flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  return GetSaveFileNameW(&dialog) ? std::wstring(file) : std::wstring();
}

void UndoPage::Button1Click() {
  // Save as needs a selected file, and shown_ holds that file's loaded lines.
  if (busy_ || model_.selected() < 0) return;
  const std::wstring path = AskSaveFile();
  if (!path.empty()) undo::SaveUndoText(path, shown_);
}

bool UndoPage::AskAbout(const wchar_t* key, const wchar_t* english) {
  return context_.Confirm(Text(L"Undo", key, english));
}

void UndoPage::Report(int done, const wchar_t* key, const wchar_t* english, int failed, const std::wstring& failure) {
  // Only what really happened: the count done, then what failed.
  std::wstring text;
  // Worked cases: 3 done and 0 failed gives "3 " plus the text. 0 done and 2 failed gives only the
  // failure text. 1 done and 1 failed gives both, joined by a space. 0 done and 0 failed still
  // shows "0 " plus the text.
  if (done > 0 || failed == 0) text = std::to_wstring(done) + L" " + Text(L"Undo", key, english);
  if (failed > 0) text += (text.empty() ? L"" : L" ") + failure;
  context_.Inform(text);
}

void UndoPage::Button2Click() {
  if (busy_ || model_.empty()) return;
  // Ticks the selected row when none is ticked and returns the count to apply. The list box check
  // is then set to match, and it stays even when the user answers No.
  const int count = model_.TickSelectedIfNone();
  flist_->SetChecked(model_.selected(), model_.ticked(model_.selected()));
  if (!AskAbout(L"Message1", L"Are you sure to apply checked undo ?")) return;
  busy_ = true;
  // 0 when the lock was not had; an editor that failed or hung is not counted.
  const int applied = undo::ApplyUndoFiles(context_.folders, model_.TickedNames(), Pump);
  busy_ = false;
  // count - applied is the number not applied: with 2 ticked and 0 applied, the report is only "2
  // " plus the NotApplied text.
  Report(applied, L"Message2", L"undo applyed !", count - applied,
         std::to_wstring(count - applied) + L" " +
             Text(L"Undo", L"NotApplied", L"undo file(s) could not be applied !"));
}

void UndoPage::Button3Click() {
  if (busy_ || model_.empty()) return;
  const int count = model_.TickSelectedIfNone();
  flist_->SetChecked(model_.selected(), model_.ticked(model_.selected()));
  if (!AskAbout(L"Message3", L"Are you sure to delete checked undo ?")) return;
  busy_ = true;
  // The list is refreshed before the report box opens, so the files still left are already shown
  // when it appears.
  const int deleted = undo::DeleteUndoFiles(context_.folders.undoDir, model_.TickedNames(), Pump);
  busy_ = false;
  RefreshUndoList();
  // Unlike Apply's failure text, this one carries no count.
  Report(deleted, L"Message4", L"undo-files deleted !", count - deleted,
         Text(L"Page3", L"NotCleaned", L"Some items could not be removed."));
}

void UndoPage::CloseForm(ui::CloseAction& action) {
  // Closing is refused while an apply or delete is pumping messages, because the handler still
  // uses the page's state after the pump returns.
  if (busy_) action = ui::CloseAction::None;
}

}  // namespace tuvora::pages
