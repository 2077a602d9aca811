// The undo manager TForm3b: the undo files of the undo folder with tick
// boxes, the selected file's text, and Apply, Delete, Save as and Open folder.
#pragma once

#include <string>
#include <vector>

#include "pages/kit/page_window.h"
#include "pages/undo/undo_list.h"
#include "ui/controls/common_controls.h"

namespace tuvora::pages {

class UndoPage final : public kit::PageWindow {
 public:
  explicit UndoPage(const kit::PageContext& context);

  ui::CheckListBox& list() { return *flist_; }
  ui::Memo& preview() { return *preview_; }
  bool busy() const { return busy_; }
  // Save as asks the file dialog for a name; tests answer in its place.
  std::function<std::wstring()> chooseSaveFile;

 private:
  void CreateForm();
  void ShowForm();
  void RefreshUndoList();
  void FListClick();
  void FListCheck();
  void CheckOnClick() { TickAll(true); }
  void CheckOffClick() { TickAll(false); }
  void Label3Click();
  void Button1Click();  // Save as
  void Button2Click();  // Apply
  void Button3Click();  // Delete
  void Button4Click() { Close(); }
  void CloseForm(ui::CloseAction& action);
  void WMNCHitTest(ui::Message& message) { DragBandHitTest(message, 32); }

  void TickAll(bool on);
  void EnableFileButtons(bool enabled);
  bool AskAbout(const wchar_t* key, const wchar_t* english);
  // The report after Apply or Delete: done and the text of key, then the
  // failure text when some failed.
  void Report(int done, const wchar_t* key, const wchar_t* english, int failed, const std::wstring& failure);
  std::wstring AskSaveFile();
  std::wstring Text(const wchar_t* section, const wchar_t* key, const wchar_t* english) const {
    return context_.Text(section, key, english);
  }

  ui::CheckListBox* flist_ = nullptr;
  ui::Memo* preview_ = nullptr;
  undo::UndoList model_;
  std::vector<std::wstring> shown_;  // the preview's lines
  bool busy_ = false;
};

}  // namespace tuvora::pages
