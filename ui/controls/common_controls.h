// Thin wrappers of the common controls the pages use. Each is created from an
// arguments struct; its events are named handlers like every other event.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/core/control.h"

namespace tuvora::ui {

// Check box -------------------------------------------------------------------

struct CheckBoxArgs : ControlArgs {
  std::wstring caption;
  TextFont font;
  bool checked = false;
};

class CheckBox : public WinControl {
 public:
  CheckBox(Form& form, const CheckBoxArgs& args);
  bool Checked() const;
  // Like a click of the user, a change of state runs OnClick.
  void SetChecked(bool checked);
  void SetCaption(const std::wstring& caption);
  void OnCommand(WORD code) override;
  bool OnForm() const override { return true; }

 protected:
  HWND CreateWindowFor(HWND parent, int id) override;

 private:
  std::wstring caption_;
  bool checked_;
};

// Drop-down list, owner-drawn with fixed item height -------------------------

struct ComboBoxArgs : ControlArgs {
  TextFont font;
  std::vector<std::wstring> items;
  int item_height = 16;
  int dropped_width = 0;  // 0: the control's width
  std::string on_change, on_draw_item;
};

class ComboBox : public WinControl {
 public:
  ComboBox(Form& form, const ComboBoxArgs& args);
  void SetItems(const std::vector<std::wstring>& items);
  const std::vector<std::wstring>& items() const { return items_; }
  int ItemIndex() const;
  // Sets the selection without OnChange (only the user's choice runs it).
  void SetItemIndex(int index);
  void SetDroppedWidth(int width);
  NotifyHandler on_change;
  DrawItemHandler on_draw_item;  // unset: the item's text is drawn
  void OnCommand(WORD code) override;
  bool OnDrawItem(const DRAWITEMSTRUCT& item) override;
  bool OnMeasureItem(MEASUREITEMSTRUCT& item) override;

 protected:
  HWND CreateWindowFor(HWND parent, int id) override;

 private:
  std::vector<std::wstring> items_;
  int item_height_;
  int dropped_width_;
  int initial_index_ = -1;
};

// Date or time picker ---------------------------------------------------------

// Date-time as the settings store it: days since 30 December 1899, the time of day as the fraction.
using DateTime = double;

struct DateTimePickerArgs : ControlArgs {
  TextFont font;
  bool time = false;  // a time of day; otherwise a date in the long format
  DateTime value = 0;
  std::string on_change;
};

class DateTimePicker : public WinControl {
 public:
  DateTimePicker(Form& form, const DateTimePickerArgs& args);
  DateTime Value() const;
  void SetValue(DateTime value);
  NotifyHandler on_change;
  LRESULT OnNotify(NMHDR* header) override;

 protected:
  HWND CreateWindowFor(HWND parent, int id) override;

 private:
  bool time_;
  DateTime initial_;
};

// List box with a tick box per item -------------------------------------------

struct CheckListBoxArgs : ControlArgs {
  TextFont font;
  int item_height = 14;
  std::string on_click_check;  // a tick changed
};

class CheckListBox : public WinControl {
 public:
  CheckListBox(Form& form, const CheckListBoxArgs& args);
  void Clear();
  int Add(const std::wstring& text);
  int Count() const { return static_cast<int>(items_.size()); }
  const std::wstring& Item(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  bool Checked(int index) const { return checked_.at(static_cast<std::size_t>(index)); }
  void SetChecked(int index, bool checked);
  int ItemIndex() const;
  void SetItemIndex(int index);
  NotifyHandler on_click_check;
  void OnCommand(WORD code) override;
  bool OnDrawItem(const DRAWITEMSTRUCT& item) override;
  bool OnMeasureItem(MEASUREITEMSTRUCT& item) override;
  bool PreviewMessage(const MSG& message) override;

 protected:
  HWND CreateWindowFor(HWND parent, int id) override;

 private:
  void Toggle(int index);
  int item_height_;
  std::vector<std::wstring> items_;
  std::vector<bool> checked_;
};

// Read-only multi-line text box without the edit control's default size limit --

struct MemoArgs : ControlArgs {
  TextFont font;
  bool read_only = true;
  bool word_wrap = false;
};

class Memo : public WinControl {
 public:
  Memo(Form& form, const MemoArgs& args);
  void SetLines(const std::vector<std::wstring>& lines);
  void AppendLines(const std::vector<std::wstring>& lines);
  void Clear();
  std::wstring Text() const;
  int LineCount() const;
  std::wstring Line(int index) const;

 protected:
  HWND CreateWindowFor(HWND parent, int id) override;

 private:
  bool read_only_, word_wrap_;
};

// Image list --------------------------------------------------------------------

class ImageList {
 public:
  ImageList(int width, int height);
  ImageList(const ImageList&) = delete;
  ImageList& operator=(const ImageList&) = delete;
  ~ImageList();
  // Adds a picture (its transparent colour as the mask); answers its index.
  int Add(const Bitmap& picture);
  HIMAGELIST handle() const { return handle_; }
  int Count() const;

 private:
  HIMAGELIST handle_;
};

// Pop-up menu -------------------------------------------------------------------

struct MenuItemArgs {
  std::string name;
  std::wstring caption;
  std::string on_click;
};

class MenuItem : public Component {
 public:
  MenuItem(Form& form, const MenuItemArgs& args);
  const std::wstring& caption() const { return caption_; }
  void SetCaption(std::wstring caption) { caption_ = std::move(caption); }
  NotifyHandler on_click;
  void Click();

 private:
  std::wstring caption_;
};

class PopupMenu {
 public:
  void Add(MenuItem& item) { items_.push_back(&item); }
  const std::vector<MenuItem*>& items() const { return items_; }
  // Shows the menu at a screen position and runs the chosen item (the menu's own modal loop).
  void Popup(HWND owner, int x, int y);

 private:
  std::vector<MenuItem*> items_;
};

// List view in report style -------------------------------------------------------

struct ListColumn {
  std::wstring caption;
  int width = 50;
};

struct ListViewArgs : ControlArgs {
  TextFont font;
  std::vector<ListColumn> columns;
  bool grid_lines = true;
  bool row_select = true;
  Colour colour = Rgb(255, 255, 255);
  ImageList* small_images = nullptr;
  PopupMenu* popup_menu = nullptr;
  std::string on_select_item, on_dbl_click;
};

class ListView : public WinControl {
 public:
  ListView(Form& form, const ListViewArgs& args);
  void SetColumnCaption(int column, const std::wstring& caption);
  int AddItem(const std::wstring& caption);
  void SetSubItem(int item, int column, const std::wstring& text);  // column 1 is the first sub-item
  std::wstring SubItem(int item, int column) const;
  void SetImageIndex(int item, int image);
  int ImageIndex(int item) const;
  int ItemCount() const;
  void DeleteItem(int item);
  void Clear();
  int Selected() const;  // -1: none
  void SetSelected(int item);
  RECT ItemRect(int item) const;

  NotifyHandler on_select_item, on_dbl_click;
  LRESULT OnNotify(NMHDR* header) override;
  bool OnContextMenu(LPARAM position) override;

 protected:
  HWND CreateWindowFor(HWND parent, int id) override;

 private:
  std::vector<ListColumn> columns_;
  bool grid_lines_, row_select_;
  Colour colour_;
  ImageList* small_images_;
  PopupMenu* popup_menu_;
};

// Panel: a plain child window (the animation plays into one) -------------------

struct PanelArgs : ControlArgs {
  Colour colour = kFormColour;
};

class Panel : public WinControl {
 public:
  Panel(Form& form, const PanelArgs& args);
  bool TakesFocus() const override { return false; }

 protected:
  HWND CreateWindowFor(HWND parent, int id) override;

 private:
  Colour colour_;
};

// Video-file player (the system's media control interface) playing into a panel.
class AviPlayer {
 public:
  explicit AviPlayer(Panel& display) : display_(display) {}
  AviPlayer(const AviPlayer&) = delete;
  AviPlayer& operator=(const AviPlayer&) = delete;
  ~AviPlayer();
  // Opens the file for playing into the panel; false when it cannot be played.
  bool Open(const std::wstring& path);
  bool IsOpen() const { return open_; }
  void Play();
  void Stop();
  void Rewind();
  // Position in frames; -1 when nothing is open.
  long Position() const;
  void Close();

 private:
  bool Command(const std::wstring& command, std::wstring* answer = nullptr) const;
  Panel& display_;
  std::wstring alias_;
  bool open_ = false;
};

}  // namespace tuvora::ui
