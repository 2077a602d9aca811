/*
 * Implements native Win32 controls for the form framework. Most controls keep their settings in
 * fields while they have no window; CreateWindowFor makes the child window and copies those
 * settings in, and from then on most getters and setters go to the window. Handlers bound by name
 * in the constructors are copied before they run through RunGuarded. The owner-drawn combo box and
 * check list box answer measure and draw requests from item_height_, and the file also holds an
 * image list, a popup menu that runs the chosen item, and a video player driven by MCI string
 * commands.
 */
#include "ui/controls/common_controls.h"

#include <windowsx.h>
#include <mmsystem.h>
#include <oleauto.h>

#include <algorithm>

#include "common/win32/owned_handle.h"
#include "ui/core/application.h"
#include "ui/core/form.h"

namespace tuvora::ui {

// Check box -------------------------------------------------------------------

CheckBox::CheckBox(Form& form, const CheckBoxArgs& args)
    : WinControl(form, args, args.font), caption_(args.caption), checked_(args.checked) {}

// The stored checked_ state is applied only after the window exists.
HWND CheckBox::CreateWindowFor(HWND parent, int id) {
  HWND handle = CreateChild(L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0, caption_.c_str(), parent, id);
  if (handle) SendMessageW(handle, BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
  return handle;
}

// Once there is a window its state wins; before that the stored value is answered.
bool CheckBox::Checked() const {
  if (handle()) return SendMessageW(handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
  return checked_;
}

// Comparing with Checked() first means setting the current value fires no Click; a real change
// fires Click even when it comes from code.
void CheckBox::SetChecked(bool checked) {
  if (checked == Checked()) return;
  checked_ = checked;
  if (handle()) SendMessageW(handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  Click();
}

void CheckBox::SetCaption(const std::wstring& caption) {
  caption_ = caption;
  if (handle()) SetWindowTextW(handle(), caption_.c_str());
}

// An auto check box has already toggled itself on BN_CLICKED, so checked_ is refreshed from the
// window before Click runs.
void CheckBox::OnCommand(WORD code) {
  if (code != BN_CLICKED) return;
  checked_ = Checked();
  Click();
}

// Combo box -------------------------------------------------------------------

ComboBox::ComboBox(Form& form, const ComboBoxArgs& args)
    : WinControl(form, args, args.font),
      items_(args.items),
      item_height_(args.item_height),
      dropped_width_(args.dropped_width) {
  Bind("OnChange", args.on_change, on_change);
  Bind("OnDrawItem", args.on_draw_item, on_draw_item);
}

// Example: with Height() 21 and item_height_ 16 the window is 21 + 160 = 181 pixels tall, room for
// about ten items when dropped.
HWND ComboBox::CreateWindowFor(HWND parent, int id) {
  // The window's height is the height of the open list.
  HWND handle = CreateWindowExW(0, L"COMBOBOX", nullptr,
                                WS_CHILD | (Visible() ? WS_VISIBLE : 0) | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST |
                                    CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                                Left(), Top(), Width(), Height() + item_height_ * 10, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                Application::Instance().instance(), nullptr);
  // Items, dropped width and selection are copied in only after the window was made.
  if (!handle) return nullptr;
  for (const std::wstring& item : items_)
    SendMessageW(handle, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  if (dropped_width_ > 0) SendMessageW(handle, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(dropped_width_), 0);
  // initial_index_ carries any index set before creation into the new window.
  SendMessageW(handle, CB_SETCURSEL, static_cast<WPARAM>(initial_index_), 0);
  return handle;
}

// CB_RESETCONTENT also clears the selection, so ItemIndex answers -1 after new items are set on a
// live window.
void ComboBox::SetItems(const std::vector<std::wstring>& items) {
  items_ = items;
  if (!handle()) return;
  SendMessageW(handle(), CB_RESETCONTENT, 0, 0);
  for (const std::wstring& item : items_)
    SendMessageW(handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

// Before creation the stored index is answered; afterwards CB_GETCURSEL, which is -1 when nothing
// is selected.
int ComboBox::ItemIndex() const {
  if (!handle()) return initial_index_;
  return static_cast<int>(SendMessageW(handle(), CB_GETCURSEL, 0, 0));
}

void ComboBox::SetItemIndex(int index) {
  initial_index_ = index;
  if (handle()) SendMessageW(handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void ComboBox::SetDroppedWidth(int width) {
  dropped_width_ = width;
  if (handle()) SendMessageW(handle(), CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

// The handler is copied so the call runs on a value that stays valid even if the handler rebinds
// on_change.
void ComboBox::OnCommand(WORD code) {
  if (code != CBN_SELCHANGE || !on_change) return;
  const NotifyHandler run = on_change;
  RunGuarded([&] { run(*this); });
}

// Every item gets the same height.
bool ComboBox::OnMeasureItem(MEASUREITEMSTRUCT& item) {
  item.itemHeight = static_cast<UINT>(item_height_);
  return true;
}

// A bound on_draw_item draws the whole item; otherwise the item is filled in highlight or window
// colour, its text drawn 2 pixels in and a focus rectangle added when focused.
bool ComboBox::OnDrawItem(const DRAWITEMSTRUCT& item) {
  DrawItemEvent event{item.hDC, item.rcItem, static_cast<int>(item.itemID), (item.itemState & ODS_SELECTED) != 0,
                      (item.itemState & ODS_FOCUS) != 0};
  if (on_draw_item) {
    const DrawItemHandler run = on_draw_item;
    RunGuarded([&] { run(*this, event); });
    return true;
  }
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(event.selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // The range check skips the text when itemID is not a valid item, as for an empty combo box,
  // leaving only the fill.
  if (event.index >= 0 && event.index < static_cast<int>(items_.size())) {
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, event.selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ToColorRef(font().colour));
    RECT text = item.rcItem;
    text.left += 2;
    const std::wstring& caption = items_[static_cast<std::size_t>(event.index)];
    DrawTextW(item.hDC, caption.c_str(), static_cast<int>(caption.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if (event.focused) DrawFocusRect(item.hDC, &item.rcItem);
  return true;
}

// Date and time picker ----------------------------------------------------------

DateTimePicker::DateTimePicker(Form& form, const DateTimePickerArgs& args)
    : WinControl(form, args, args.font), time_(args.time), initial_(args.value) {
  Bind("OnChange", args.on_change, on_change);
}

// Time pickers show the time format, the others the long date format.
HWND DateTimePicker::CreateWindowFor(HWND parent, int id) {
  HWND handle = CreateChild(DATETIMEPICK_CLASSW, WS_TABSTOP | (time_ ? DTS_TIMEFORMAT : DTS_LONGDATEFORMAT), 0,
                            nullptr, parent, id);
  // An initial value of 0 counts as unset and leaves the picker's own starting value.
  if (handle && initial_ != 0) {
    SYSTEMTIME value{};
    if (VariantTimeToSystemTime(initial_, &value))
      SendMessageW(handle, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value));
  }
  return handle;
}

// The value is an OLE automation date; before creation the stored value is answered.
DateTime DateTimePicker::Value() const {
  if (!handle()) return initial_;
  SYSTEMTIME value{};
  // A picker without a valid time answers 0, the same value CreateWindowFor treats as unset;
  // milliseconds are cleared so the result holds whole seconds.
  if (SendMessageW(handle(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&value)) != GDT_VALID) return 0;
  value.wMilliseconds = 0;
  double result = 0;
  SystemTimeToVariantTime(&value, &result);
  return result;
}

void DateTimePicker::SetValue(DateTime value) {
  initial_ = value;
  if (!handle()) return;
  SYSTEMTIME time{};
  if (VariantTimeToSystemTime(value, &time))
    SendMessageW(handle(), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
}

LRESULT DateTimePicker::OnNotify(NMHDR* header) {
  if (header->code == DTN_DATETIMECHANGE && on_change) {
    const NotifyHandler run = on_change;
    RunGuarded([&] { run(*this); });
  }
  return 0;
}

// Check list box ------------------------------------------------------------------

CheckListBox::CheckListBox(Form& form, const CheckListBoxArgs& args)
    : WinControl(form, args, args.font), item_height_(args.item_height) {
  Bind("OnClickCheck", args.on_click_check, on_click_check);
}

// Check marks are kept in checked_ and drawn by OnDrawItem, not held by the window;
// LBS_NOINTEGRALHEIGHT keeps the exact height given.
HWND CheckListBox::CreateWindowFor(HWND parent, int id) {
  HWND handle = CreateChild(L"LISTBOX",
                            WS_TABSTOP | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY |
                                LBS_NOINTEGRALHEIGHT,
                            WS_EX_CLIENTEDGE, nullptr, parent, id);
  if (handle)
    for (const std::wstring& item : items_) SendMessageW(handle, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  return handle;
}

// items_ and checked_ run in parallel and are cleared together.
void CheckListBox::Clear() {
  items_.clear();
  checked_.clear();
  if (handle()) SendMessageW(handle(), LB_RESETCONTENT, 0, 0);
}

// Each add extends both vectors so they stay the same length.
int CheckListBox::Add(const std::wstring& text) {
  items_.push_back(text);
  checked_.push_back(false);
  if (handle()) SendMessageW(handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  return Count() - 1;
}

// at() throws std::out_of_range for a bad index; the whole list is repainted without erasing.
void CheckListBox::SetChecked(int index, bool checked) {
  checked_.at(static_cast<std::size_t>(index)) = checked;
  if (handle()) InvalidateRect(handle(), nullptr, FALSE);
}

// -1 before creation, and LB_GETCURSEL answers -1 when nothing is selected.
int CheckListBox::ItemIndex() const {
  return handle() ? static_cast<int>(SendMessageW(handle(), LB_GETCURSEL, 0, 0)) : -1;
}

void CheckListBox::SetItemIndex(int index) {
  if (handle()) SendMessageW(handle(), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// An index out of range, such as the -1 of an empty selection, is ignored; on_click_check runs
// after the mark has changed.
void CheckListBox::Toggle(int index) {
  if (index < 0 || index >= Count()) return;
  SetChecked(index, !Checked(index));
  if (on_click_check) {
    const NotifyHandler run = on_click_check;
    RunGuarded([&] { run(*this); });
  }
}

void CheckListBox::OnCommand(WORD code) {
  if (code == LBN_SELCHANGE) Click();
}

// A disabled list neither ticks nor handles Space. The left click answers false so the list still
// selects the row, while Space answers true and is used up here.
bool CheckListBox::PreviewMessage(const MSG& message) {
  if (!Enabled()) return false;
  if (message.message == WM_LBUTTONDOWN) {
    const int x = GET_X_LPARAM(message.lParam), y = GET_Y_LPARAM(message.lParam);
    // LB_ITEMFROMPOINT puts a nonzero high word in its answer when the point lies outside the
    // client area, so such clicks tick nothing. Example: with item_height_ 16 a click at x 10
    // ticks the row and at x 20 only selects it.
    const LRESULT hit = SendMessageW(handle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(x, y));
    // Only a click on the tick box itself ticks; a click on the text selects.
    if (HIWORD(hit) == 0 && x < item_height_) Toggle(LOWORD(hit));
  } else if (message.message == WM_KEYDOWN && message.wParam == VK_SPACE) {
    Toggle(ItemIndex());
    return true;
  }
  return false;
}

bool CheckListBox::OnMeasureItem(MEASUREITEMSTRUCT& item) {
  item.itemHeight = static_cast<UINT>(item_height_);
  return true;
}

// Layout example: item_height_ 18 gives a 16 by 16 tick box from x 1 to 17 and text starting at x
// 20.
bool CheckListBox::OnDrawItem(const DRAWITEMSTRUCT& item) {
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const int index = static_cast<int>(item.itemID);
  // The background is always filled; an index outside the items stops before the box and text.
  if (index < 0 || index >= Count()) return true;
  const int box = item_height_ - 2;
  RECT check{item.rcItem.left + 1, item.rcItem.top + 1, item.rcItem.left + 1 + box, item.rcItem.top + 1 + box};
  FillRect(item.hDC, &check, GetSysColorBrush(COLOR_WINDOW));
  DrawFrameControl(item.hDC, &check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (Checked(index) ? DFCS_CHECKED : 0));
  RECT text = item.rcItem;
  text.left += item_height_ + 2;
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ToColorRef(font().colour));
  const std::wstring& caption = Item(index);
  DrawTextW(item.hDC, caption.c_str(), static_cast<int>(caption.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
  return true;
}

// Memo ------------------------------------------------------------------------------

Memo::Memo(Form& form, const MemoArgs& args)
    : WinControl(form, args, args.font), read_only_(args.read_only), word_wrap_(args.word_wrap) {}

// Without word wrap each line stays on one row and scrolls sideways.
HWND Memo::CreateWindowFor(HWND parent, int id) {
  DWORD style = WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL;
  if (!word_wrap_) style |= WS_HSCROLL | ES_AUTOHSCROLL;
  if (read_only_) style |= ES_READONLY;
  HWND handle = CreateChild(L"EDIT", style, WS_EX_CLIENTEDGE, nullptr, parent, id);
  // No limit of the text size (the control's default stops at a few ten thousand characters).
  if (handle) SendMessageW(handle, EM_SETLIMITTEXT, 0, 0);
  return handle;
}

namespace {

// Two extra characters per line are reserved for the CRLF separators. Example: {ab, c} gives ab
// CRLF c, 5 characters, with 7 reserved.
std::wstring JoinLines(const std::vector<std::wstring>& lines) {
  std::size_t size = 0;
  for (const std::wstring& line : lines) size += line.size() + 2;
  std::wstring text;
  text.reserve(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += L"\r\n";
    text += lines[i];
  }
  return text;
}

}  // namespace

// Without a window the lines are not kept.
void Memo::SetLines(const std::vector<std::wstring>& lines) {
  if (handle()) SetWindowTextW(handle(), JoinLines(lines).c_str());
}

// An empty list or a missing window does nothing. A CRLF goes in front when text already exists so
// the new lines start on their own row; the caret is moved to the end, the text inserted there,
// then the caret is put back at the start and scrolled into view.
void Memo::AppendLines(const std::vector<std::wstring>& lines) {
  if (!handle() || lines.empty()) return;
  std::wstring text = JoinLines(lines);
  if (GetWindowTextLengthW(handle()) > 0) text.insert(0, L"\r\n");
  const LRESULT end = GetWindowTextLengthW(handle());
  SendMessageW(handle(), EM_SETSEL, static_cast<WPARAM>(end), end);
  SendMessageW(handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(handle(), EM_SETSEL, 0, 0);
  SendMessageW(handle(), EM_SCROLLCARET, 0, 0);
}

void Memo::Clear() {
  if (handle()) SetWindowTextW(handle(), L"");
}

std::wstring Memo::Text() const {
  if (!handle()) return {};
  // One extra character leaves room for the terminating null; the string is then cut to the count
  // actually copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(handle())) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(handle(), text.data(), static_cast<int>(text.size()))));
  return text;
}

int Memo::LineCount() const {
  return handle() ? static_cast<int>(SendMessageW(handle(), EM_GETLINECOUNT, 0, 0)) : 0;
}

// EM_LINEINDEX answers -1 for a line past the end, and EM_LINELENGTH takes that character index,
// not the line number. The buffer holds at least one character so the size can be written even for
// an empty line; the min then drops it. Example: for abc, length 3, buffer 3, copied 3, result
// abc.
std::wstring Memo::Line(int index) const {
  if (!handle()) return {};
  const LRESULT start = SendMessageW(handle(), EM_LINEINDEX, static_cast<WPARAM>(index), 0);
  if (start < 0) return {};
  const LRESULT length = SendMessageW(handle(), EM_LINELENGTH, static_cast<WPARAM>(start), 0);
  std::wstring line(static_cast<std::size_t>(std::max<LRESULT>(length, 1)), L'\0');
  line[0] = static_cast<wchar_t>(line.size());  // EM_GETLINE reads the buffer size from the first character
  const LRESULT copied = SendMessageW(handle(), EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line.data()));
  line.resize(static_cast<std::size_t>(std::min(copied, length)));
  return line;
}

// Image list ----------------------------------------------------------------------

ImageList::ImageList(int width, int height) : handle_(ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 4, 4)) {}

// The list handle is owned and destroyed with the object.
ImageList::~ImageList() {
  if (handle_) ImageList_Destroy(handle_);
}

int ImageList::Add(const Bitmap& picture) {
  // The list masks a copy: masking changes the bitmap it is given.
  BitmapHandle copy(static_cast<HBITMAP>(CopyImage(picture.handle(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  if (!copy) return -1;
  return ImageList_AddMasked(handle_, copy.get(), ToColorRef(picture.transparent_colour()));
}

int ImageList::Count() const { return ImageList_GetImageCount(handle_); }

// Menus -----------------------------------------------------------------------------

MenuItem::MenuItem(Form& form, const MenuItemArgs& args) : Component(form, args.name), caption_(args.caption) {
  Bind("OnClick", args.on_click, on_click);
}

// The handler is copied before it runs, as for the other controls.
void MenuItem::Click() {
  if (!on_click) return;
  const NotifyHandler run = on_click;
  RunGuarded([&] { run(*this); });
}

// Command ids are the item position plus 1 because TrackPopupMenu with TPM_RETURNCMD answers 0
// when nothing is chosen; TPM_NONOTIFY keeps WM_COMMAND away from the owner. Example: the third
// item has id 3 and runs items_[2].
void PopupMenu::Popup(HWND owner, int x, int y) {
  int chosen = 0;
  {
    const win32::Menu menu(CreatePopupMenu());
    if (!menu) return;
    for (std::size_t i = 0; i < items_.size(); ++i)
      AppendMenuW(menu.get(), MF_STRING, i + 1, items_[i]->caption().c_str());
    chosen = static_cast<int>(
        TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, 0, owner, nullptr));
  }  // the menu goes before the chosen item runs, as it did
  if (chosen > 0 && chosen <= static_cast<int>(items_.size())) items_[static_cast<std::size_t>(chosen - 1)]->Click();
}

// List view -------------------------------------------------------------------------

ListView::ListView(Form& form, const ListViewArgs& args)
    : WinControl(form, args, args.font),
      columns_(args.columns),
      grid_lines_(args.grid_lines),
      row_select_(args.row_select),
      colour_(args.colour),
      small_images_(args.small_images),
      popup_menu_(args.popup_menu) {
  Bind("OnSelectItem", args.on_select_item, on_select_item);
  Bind("OnDblClick", args.on_dbl_click, on_dbl_click);
}

// A report view with single selection; background and text background both use colour_, the text
// the font colour.
HWND ListView::CreateWindowFor(HWND parent, int id) {
  HWND handle = CreateChild(WC_LISTVIEWW, WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                            WS_EX_CLIENTEDGE, nullptr, parent, id);
  if (!handle) return nullptr;
  DWORD extended = 0;
  if (grid_lines_) extended |= LVS_EX_GRIDLINES;
  if (row_select_) extended |= LVS_EX_FULLROWSELECT;
  SendMessageW(handle, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = columns_[i].width;
    column.pszText = columns_[i].caption.data();
    SendMessageW(handle, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  if (small_images_)
    SendMessageW(handle, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small_images_->handle()));
  SendMessageW(handle, LVM_SETBKCOLOR, 0, ToColorRef(colour_));
  SendMessageW(handle, LVM_SETTEXTBKCOLOR, 0, ToColorRef(colour_));
  SendMessageW(handle, LVM_SETTEXTCOLOR, 0, ToColorRef(font().colour));
  return handle;
}

// at() throws for a bad column; the caption is stored so a later creation uses it too.
void ListView::SetColumnCaption(int column, const std::wstring& caption) {
  columns_.at(static_cast<std::size_t>(column)).caption = caption;
  if (!handle()) return;
  LVCOLUMNW header{};
  header.mask = LVCF_TEXT;
  header.pszText = columns_[static_cast<std::size_t>(column)].caption.data();
  SendMessageW(handle(), LVM_SETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&header));
}

// The new row goes at the end, after ItemCount() existing rows; the caption is copied because
// pszText needs a writable buffer. Answers the new row's index, or -1 when the insert fails.
int ListView::AddItem(const std::wstring& caption) {
  std::wstring text = caption;
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = ItemCount();
  item.iImage = -1;  // no picture until one is set
  item.pszText = text.data();
  return static_cast<int>(SendMessageW(handle(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

// Column 0 is the row's own caption.
void ListView::SetSubItem(int item, int column, const std::wstring& text) {
  std::wstring copy = text;
  LVITEMW sub{};
  sub.iSubItem = column;
  sub.pszText = copy.data();
  SendMessageW(handle(), LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&sub));
}

// The buffer holds 1024 characters, so a longer text comes back cut; LVM_GETITEMTEXTW answers the
// count copied.
std::wstring ListView::SubItem(int item, int column) const {
  std::wstring text(1024, L'\0');
  LVITEMW sub{};
  sub.iSubItem = column;
  sub.pszText = text.data();
  sub.cchTextMax = static_cast<int>(text.size());
  const LRESULT length =
      SendMessageW(handle(), LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&sub));
  text.resize(static_cast<std::size_t>(std::max<LRESULT>(length, 0)));
  return text;
}

void ListView::SetImageIndex(int item, int image) {
  LVITEMW entry{};
  entry.mask = LVIF_IMAGE;
  entry.iItem = item;
  entry.iImage = image;
  SendMessageW(handle(), LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&entry));
}

// -1 when the row does not exist.
int ListView::ImageIndex(int item) const {
  LVITEMW entry{};
  entry.mask = LVIF_IMAGE;
  entry.iItem = item;
  if (!SendMessageW(handle(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&entry))) return -1;
  return entry.iImage;
}

int ListView::ItemCount() const {
  return handle() ? static_cast<int>(SendMessageW(handle(), LVM_GETITEMCOUNT, 0, 0)) : 0;
}

void ListView::DeleteItem(int item) { SendMessageW(handle(), LVM_DELETEITEM, static_cast<WPARAM>(item), 0); }

void ListView::Clear() {
  if (handle()) SendMessageW(handle(), LVM_DELETEALLITEMS, 0, 0);
}

// Searching from -1 finds the first selected row; -1 when none is selected.
int ListView::Selected() const {
  if (!handle()) return -1;
  return static_cast<int>(SendMessageW(handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Index -1 clears selection and focus on every row first; a negative item then leaves no row
// selected.
void ListView::SetSelected(int item) {
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = 0;
  SendMessageW(handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  if (item < 0) return;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
}

// LVM_GETITEMRECT reads which part to measure from left on input; LVIR_BOUNDS asks for the whole
// row.
RECT ListView::ItemRect(int item) const {
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageW(handle(), LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
  return r;
}

// LVN_ITEMCHANGED arrives for many kinds of change; on_select_item runs only when a row goes from
// unselected to selected.
LRESULT ListView::OnNotify(NMHDR* header) {
  auto fire = [&](const NotifyHandler& handler) {
    if (!handler) return;
    const NotifyHandler run = handler;
    RunGuarded([&] { run(*this); });
  };
  switch (header->code) {
    case LVN_ITEMCHANGED: {
      auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED))
        fire(on_select_item);
      break;
    }
    case NM_CLICK:
      fire(on_click);
      break;
    case NM_DBLCLK:
      fire(on_dbl_click);
      break;
    default:
      break;
  }
  return 0;
}

// Answers false when no popup menu is attached.
bool ListView::OnContextMenu(LPARAM position) {
  if (!popup_menu_) return false;
  int x = GET_X_LPARAM(position), y = GET_Y_LPARAM(position);
  // WM_CONTEXTMENU gives -1 as the position when the menu key or Shift+F10 opened it.
  if (position == -1) {
    // From the keyboard: under the selected row, or the list's corner.
    RECT r = Selected() >= 0 ? ItemRect(Selected()) : RECT{0, 0, 0, 0};
    // The menu opens 8 pixels in from the row's left edge, at its bottom.
    POINT corner{r.left + 8, r.bottom};
    ClientToScreen(handle(), &corner);
    x = corner.x;
    y = corner.y;
  }
  popup_menu_->Popup(form().handle(), x, y);
  return true;
}

// Panel -----------------------------------------------------------------------------

namespace {

const wchar_t kPanelClass[] = L"TuvoraPanel";

// The background is filled with the colour kept in the window's user data; answering 1 tells
// Windows it is erased.
LRESULT CALLBACK PanelProc(HWND window, UINT id, WPARAM wparam, LPARAM lparam) {
  if (id == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(window, &r);
    const auto colour = static_cast<Colour>(GetWindowLongPtrW(window, GWLP_USERDATA));
    FillRect(reinterpret_cast<HDC>(wparam), &r, Application::Instance().BrushHandle(colour));
    return 1;
  }
  return DefWindowProcW(window, id, wparam, lparam);
}

}  // namespace

Panel::Panel(Form& form, const PanelArgs& args) : WinControl(form, args, TextFont{}), colour_(args.colour) {}

// The class is registered once per process; later panels find it through GetClassInfoExW.
HWND Panel::CreateWindowFor(HWND parent, int id) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  if (!GetClassInfoExW(Application::Instance().instance(), kPanelClass, &window_class)) {
    window_class = {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = PanelProc;
    window_class.hInstance = Application::Instance().instance();
    window_class.lpszClassName = kPanelClass;
    RegisterClassExW(&window_class);
  }
  HWND handle = CreateChild(kPanelClass, WS_CLIPCHILDREN, 0, nullptr, parent, id);
  // The colour is stored in the window's user data for PanelProc to read.
  if (handle) SetWindowLongPtrW(handle, GWLP_USERDATA, static_cast<LONG_PTR>(colour_));
  return handle;
}

// Video player ----------------------------------------------------------------------

AviPlayer::~AviPlayer() { Close(); }

// Sends one MCI string command; the answer holds at most 127 characters, and success means error
// code 0.
bool AviPlayer::Command(const std::wstring& command, std::wstring* answer) const {
  wchar_t buffer[128] = {};
  const MCIERROR error = mciSendStringW(command.c_str(), buffer, 128, nullptr);
  if (answer) *answer = buffer;
  return error == 0;
}

// Any earlier clip is closed first. Paths with a quote are refused because the path goes inside
// quotes in the command. Each open takes a new alias from a counter shared by all players, the
// first being tuvora_avi1; the display's handle is passed in decimal as the parent, and the video
// is sized to fill the display.
bool AviPlayer::Open(const std::wstring& path) {
  Close();
  if (!display_.handle() || path.find(L'"') != std::wstring::npos) return false;
  static int next_alias = 0;
  alias_ = L"tuvora_avi" + std::to_wstring(++next_alias);
  const std::wstring parent = std::to_wstring(reinterpret_cast<UINT_PTR>(display_.handle()));
  open_ = Command(L"open \"" + path + L"\" type avivideo alias " + alias_ + L" parent " + parent + L" style child");
  if (open_) Command(L"put " + alias_ + L" window at 0 0 " + std::to_wstring(display_.Width()) + L" " +
                     std::to_wstring(display_.Height()));
  return open_;
}

void AviPlayer::Play() {
  if (open_) Command(L"play " + alias_);
}

void AviPlayer::Stop() {
  if (open_) Command(L"stop " + alias_);
}

void AviPlayer::Rewind() {
  if (open_) Command(L"seek " + alias_ + L" to start");
}

// -1 when no clip is open or the status command fails; the answer is read as a base-10 number.
long AviPlayer::Position() const {
  std::wstring answer;
  if (!open_ || !Command(L"status " + alias_ + L" position", &answer)) return -1;
  return std::wcstol(answer.c_str(), nullptr, 10);
}

// open_ is cleared even if the close command fails.
void AviPlayer::Close() {
  if (open_) Command(L"close " + alias_);
  open_ = false;
}

}  // namespace tuvora::ui
