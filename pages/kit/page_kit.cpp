/*
 * Implements the wizard pages' shared kit. PageContext looks up localised texts and shows the
 * info, confirm and detail-list boxes modally. Free functions build labels, pictures and window
 * arguments, and the page header is built in two steps. AddPageHeader creates the named controls,
 * and LoadPageHeader later finds them by those same names, so it must run after. Help and links go
 * through the shell's open verb.
 */
#include "pages/kit/page_kit.h"

#include <shellapi.h>

#include "common/win32/files/text_file.h"
#include "ui/boxes/detail_list.h"
#include "ui/core/bitmap.h"

namespace tuvora::kit {

std::wstring PageContext::Text(std::wstring_view section, std::wstring_view key,
                               std::wstring_view englishDefault) const {
  // Each view is copied into a wstring because Read takes C strings, and a string_view need not
  // end in a null.
  return texts.Read(std::wstring(section).c_str(), std::wstring(key).c_str(), std::wstring(englishDefault).c_str());
}

void PageContext::Inform(const std::wstring& text) const {
  infoBox.SetMessage(text);
  infoBox.ShowModal();
}

bool PageContext::Confirm(const std::wstring& text) const {
  confirmBox.SetMessage(text);
  confirmBox.ShowModal();
  // The answer is read after the modal box closes, and any answer other than kYes counts as No.
  return confirmBox.Answer() == ui::ConfirmBox::kYes;
}

bool PageContext::ConfirmQuitWizard() const {
  if (!Confirm(Text(L"Messages", L"CloseProgram", L"Are you sure to skip other steps ?"))) return false;
  // The quit flag is set only on Yes; on No the flag is left alone and the page stays open.
  wizard.quitWizard = true;
  return true;
}

void PageContext::ShowHelp(HWND owner, const wchar_t* notFoundEnglish) const {
  // When the help file is missing, the HelpNotFound text falls back to the caller's English
  // default.
  if (!OpenHelpFile(owner, folders.appDir)) Inform(Text(L"Messages", L"HelpNotFound", notFoundEnglish));
}

void PageContext::ShowDetailList(const std::vector<std::wstring>& lines) const {
  // The list lives on the stack and is released when the modal call returns.
  ui::DetailList list(texts);
  list.Create();
  list.AddLines(lines);
  list.ShowModal();
}

ui::Label& AddTextLabel(ui::Form& form, const std::string& name, ui::Bounds bounds, ui::TextFont font,
                        ui::Alignment alignment, bool wrap, std::string onClick) {
  ui::LabelArgs args;
  args.name = name;
  args.bounds = bounds;
  args.font = std::move(font);
  args.alignment = alignment;
  args.word_wrap = wrap;
  // Only a width of 0 sizes the label to its caption, for example bounds {8, 32, 0, 16}.
  args.auto_size = bounds.width == 0;
  // An empty onClick leaves a plain label with the default cursor.
  if (!onClick.empty()) {
    args.on_click = std::move(onClick);
    args.cursor = ui::Cursor::Hand;
  }
  return form.Add<ui::Label>(args);
}

void PlaceRightEdge(ui::Form& form, const char* label, int right) {
  ui::Label* found = form.Find<ui::Label>(label);
  // The left edge is right minus the current width, for example 480 - 100 = 380; the caption must
  // be set first because the width comes from it.
  found->SetLeft(right - found->Width());
}

ui::Picture& AddClickablePicture(ui::Form& form, const std::string& name, ui::Bounds bounds, std::string onClick,
                                 std::string onMouseMove) {
  ui::PictureArgs args;
  args.name = name;
  args.bounds = bounds;
  args.cursor = ui::Cursor::Hand;
  args.transparent = true;
  args.on_click = std::move(onClick);
  args.on_mouse_move = std::move(onMouseMove);
  return form.Add<ui::Picture>(args);
}

ui::FormArgs WindowArgs(const wchar_t* className, const wchar_t* caption, int clientWidth, int clientHeight) {
  ui::FormArgs f;
  f.class_name = className;
  f.caption = caption;
  f.client_width = clientWidth;
  f.client_height = clientHeight;
  // The handler names are strings, and the window must publish them under exactly these names to
  // receive the events.
  f.on_create = "CreateForm";
  f.on_show = "ShowForm";
  f.on_close = "CloseForm";
  f.on_key_down = "FormKeyDown";
  f.messages = {{WM_NCHITTEST, "WMNCHitTest"}};
  return f;
}

ui::FormArgs WizardPageArgs(const wchar_t* className, const wchar_t* caption, ui::TextFont font) {
  // A fixed 500 by 500 client area for every wizard page.
  ui::FormArgs f = WindowArgs(className, caption, 500, 500);
  f.font = std::move(font);
  return f;
}

void AddPageHeader(ui::SkinForm& page, ui::Colour text) {
  page.AddSkin();
  page.AddTitle(16, 2).SetCaption(L"Tuvora");
  // Help spans x 454 to 468 and Close 470 to 484, near the right edge of the 500-wide page.
  AddClickablePicture(page, "HelpButton", {454, 4, 15, 15}, "HelpButtonClick");
  AddClickablePicture(page, "CloseButton", {470, 4, 15, 15}, "CloseButtonClick");
  // These control names are the ones LoadPageHeader looks up, so renaming one here breaks it
  // there.
  AddTextLabel(page, "TopLabel", {8, 32, 480, 16}, {L"Arial", 13, true, false, false, ui::Rgb(0, 128, 128)},
               ui::Alignment::Centre);
  ui::PictureArgs icon;
  icon.name = "ActionIcon";
  icon.bounds = {8, 64, 64, 64};
  icon.transparent = true;
  page.Add<ui::Picture>(icon);
  AddTextLabel(page, "ActionHint", {88, 64, 400, 64}, {L"Arial", 13, true, false, false, text}, ui::Alignment::Centre,
               true);
}

void LoadPageHeader(ui::SkinForm& page, const std::wstring& topText, const std::wstring& hintText) {
  page.LoadSkin(L"Form1");
  page.Find<ui::Picture>("HelpButton")->SetPicture(ui::Bitmap::FromResource(L"HelpGlyph"));
  page.Find<ui::Picture>("CloseButton")->SetPicture(ui::Bitmap::FromResource(L"CloseGlyph"));
  page.Find<ui::Picture>("ActionIcon")->SetPicture(ui::Bitmap::FromResource(L"InfoGlyph"));
  page.Find<ui::Label>("TopLabel")->SetCaption(topText);
  page.Find<ui::Label>("ActionHint")->SetCaption(hintText);
}

void AnswerPageKey(ui::Form& page, ui::KeyEvent& key, const std::function<void()>& help) {
  // F1's key code is set to 0 so that no later handler acts on it.
  if (key.key == VK_F1) {
    key.key = 0;
    help();
  } else if (key.key == VK_ESCAPE) {
    page.Close();
  }
}

void OpenLink(HWND owner, const std::wstring& address) {
  ShellExecuteW(owner, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool OpenHelpFile(HWND owner, const std::wstring& programFolder) {
  // The name is appended directly, so programFolder must end in a separator, for example "C:\App\"
  // becomes "C:\App\Tuvora.chm".
  const std::wstring help = programFolder + L"Tuvora.chm";
  if (!FileExists(help)) return false;
  OpenLink(owner, help);
  return true;
}

}  // namespace tuvora::kit
