// The common controls through their wrappers, driven with real messages.
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/controls/common_controls.h"
#include "ui/core/form.h"
#include "ui/core/text.h"
#include "ui/testing/form_driver.h"
#include "ui/testing/avi_fixture.h"

namespace tuvora::ui {
namespace {

using testing::FormDriver;

// Only class name, caption and client size are set; every other setting keeps FormArgs' defaults.
FormArgs PlainFormArgs(const wchar_t* class_name, const wchar_t* caption, int width, int height) {
  FormArgs args;
  args.class_name = class_name;
  args.caption = caption;
  args.client_width = width;
  args.client_height = height;
  return args;
}

// A form with one control of each kind and handlers that log their events.
class ControlsForm : public Form {
 public:
  // Adds the controls before the window exists and in this order, which the tab test below
  // follows: list, check box, combo box. Handlers are named here and found among the Publish calls
  // at the end.
  ControlsForm() : Form(Args()) {
    ListViewArgs list;
    list.name = "InfoList";
    list.bounds = {0, 0, 300, 120};
    list.columns = {{L"", 30}, {L"User", 70}, {L"Program", 150}};
    list.small_images = &images;
    list.on_click = "ListClick";
    list.on_select_item = "ListSelect";
    list.on_key_down = "FormKeyDown";
    // The menu's item indexes follow the order of the menu.Add calls below, so index 1 is the item
    // bound to "Launch".
    list.popup_menu = &menu;
    list_view = &Add<ListView>(list);
    menu.Add(Add<MenuItem>(MenuItemArgs{"MenuItem1", L"Open folder", "OpenFolder"}));
    menu.Add(Add<MenuItem>(MenuItemArgs{"MenuItem2", L"Launch software", "Launch"}));
    CheckBoxArgs check;
    check.name = "Check1";
    check.bounds = {0, 130, 150, 17};
    check.caption = L"Enable schedule";
    check.on_click = "CheckClick";
    check_box = &Add<CheckBox>(check);
    ComboBoxArgs combo;
    combo.name = "ScheduleBox";
    combo.bounds = {0, 150, 150, 22};
    combo.items = {L"System startup", L"Once", L"Daily", L"Weekly"};
    combo.on_change = "ComboChange";
    combo.on_draw_item = "ComboDraw";
    combo_box = &Add<ComboBox>(combo);
    DateTimePickerArgs date;
    date.name = "DateBox";
    date.bounds = {0, 180, 200, 22};
    date_box = &Add<DateTimePicker>(date);
    // Reuses the date's args with only the name and time changed, so the time box gets the same
    // bounds.
    date.name = "TimeBox";
    date.time = true;
    time_box = &Add<DateTimePicker>(date);
    CheckListBoxArgs ticks;
    ticks.name = "FList";
    ticks.bounds = {0, 210, 150, 80};
    ticks.on_click_check = "TickChange";
    tick_list = &Add<CheckListBox>(ticks);
    PictureArgs hinted;
    hinted.name = "Image1a";
    hinted.bounds = {250, 250, 16, 16};
    hinted.hint = L"On";
    Add<Picture>(hinted);
    Publish("ListClick", &ControlsForm::Log<'L'>);
    Publish("ListSelect", &ControlsForm::Log<'S'>);
    Publish("CheckClick", &ControlsForm::Log<'C'>);
    Publish("ComboChange", &ControlsForm::Log<'M'>);
    Publish("TickChange", &ControlsForm::Log<'T'>);
    Publish("FormKeyDown", &ControlsForm::FormKeyDown);
    Publish("ComboDraw", &ControlsForm::ComboDraw);
    Publish("OpenFolder", &ControlsForm::Log<'O'>);
    Publish("Launch", &ControlsForm::Log<'R'>);
  }

  static FormArgs Args() { return PlainFormArgs(L"TuvoraControlsTest", L"Controls", 320, 300); }
  // Each instantiation appends its letter to log, so a run of events reads as a string such as
  // "SL".
  template <char Event>
  void Log() {
    log += Event;
  }
  void ComboDraw(Component&, const DrawItemEvent& item) { drawn_items.push_back(item.index); }
  // Appends the sender's name and the virtual key code, e.g. "InfoList:27" for Escape pressed in
  // the list.
  void FormKeyDown(Component& sender, KeyEvent& key) { log += sender.name() + ":" + std::to_string(key.key); }

  ImageList images{16, 16};
  PopupMenu menu;
  ListView* list_view = nullptr;
  CheckBox* check_box = nullptr;
  ComboBox* combo_box = nullptr;
  DateTimePicker* date_box = nullptr;
  DateTimePicker* time_box = nullptr;
  CheckListBox* tick_list = nullptr;
  std::string log;
  std::vector<int> drawn_items;
};

// The driver is declared before the form, so it is built first and destroyed last, and still
// records errors raised while the form is torn down.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three bitmaps go into the list's image list before creation; the first test expects a count
    // of 3.
    for (const wchar_t* mark : {L"MarkSystem", L"MarkUserChoice", L"MarkVirus"})
      form.images.Add(*Bitmap::FromResource(mark));
    form.Create();
    form.Show();
  }
  FormDriver driver;
  ControlsForm form;
};

TEST_F(ControlsTest, TheListViewHoldsRowsWithPicturesAndAClickSelectsTheRow) {
  EXPECT_EQ(form.images.Count(), 3);
  ListView& list = *form.list_view;
  for (int i = 0; i < 3; ++i) {
    const int row = list.AddItem(L"");
    list.SetSubItem(row, 1, L"user" + std::to_wstring(i));
    list.SetSubItem(row, 2, L"program" + std::to_wstring(i));
  }
  EXPECT_EQ(list.ImageIndex(1), -1);  // no picture until the row is judged
  list.SetImageIndex(1, 2);
  EXPECT_EQ(list.ImageIndex(1), 2);
  EXPECT_EQ(list.ItemCount(), 3);
  EXPECT_EQ(list.SubItem(2, 2), L"program2");
  // Selecting the row runs OnSelectItem before OnClick, so the log gains "S" then "L".
  driver.ClickListItem(list, 1);
  EXPECT_EQ(list.Selected(), 1);
  EXPECT_EQ(form.log, "SL");
  driver.PressKey(list, VK_ESCAPE);  // the list's keys go to the handler bound to it
  EXPECT_EQ(form.log, "SLInfoList:27");
  driver.ChooseContextMenuItem(list, 1);  // "Launch software"
  EXPECT_EQ(form.log, "SLInfoList:27R");
  // Deleting row 0 moves the later rows up one, so the former row 1 with "user1" is now row 0, and
  // clearing afterwards also drops the selection.
  list.DeleteItem(0);
  EXPECT_EQ(list.SubItem(0, 1), L"user1");
  list.Clear();
  EXPECT_EQ(list.Selected(), -1);
}

TEST_F(ControlsTest, ACheckBoxClickTogglesAndSettingTheStateRunsOnClickOnlyOnAChange) {
  CheckBox& check = *form.check_box;
  driver.Click(check);
  EXPECT_TRUE(check.Checked());
  EXPECT_EQ(form.log, "C");
  // Already checked, so there is no change and no OnClick; SetChecked(false) does change the state
  // and logs a second "C".
  check.SetChecked(true);
  EXPECT_EQ(form.log, "C");
  check.SetChecked(false);
  EXPECT_FALSE(check.Checked());
  EXPECT_EQ(form.log, "CC");
}

TEST_F(ControlsTest, OnlyTheUsersChoiceInTheComboBoxRunsOnChangeAndItsOwnerDrawsTheItems) {
  ComboBox& combo = *form.combo_box;
  // Setting the index from code changes the selection without running OnChange; only the driver's
  // user selection logs "M".
  combo.SetItemIndex(1);
  EXPECT_EQ(combo.ItemIndex(), 1);
  EXPECT_EQ(form.log, "");
  driver.SelectComboItem(combo, 3);
  EXPECT_EQ(combo.ItemIndex(), 3);
  EXPECT_EQ(form.log, "M");
  form.drawn_items.clear();
  // RDW_UPDATENOW paints before RedrawWindow returns, so by the next line the owner-draw handler
  // has recorded the indexes it drew, including the selected 3.
  RedrawWindow(combo.handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_NE(std::find(form.drawn_items.begin(), form.drawn_items.end(), 3), form.drawn_items.end());
  EXPECT_EQ(SendMessageW(combo.handle(), CB_GETITEMHEIGHT, 0, 0), 16);
}

TEST_F(ControlsTest, TheScreenCursorOverridesEveryControlsCursorUntilReset) {
  // WM_SETCURSOR takes the hit-test code in the low word and the mouse message in the high word;
  // SendMessageW runs the handler at once, so GetCursor shows what it set.
  const LPARAM over_client = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  Application::Instance().SetScreenCursor(Cursor::HourGlass);
  SendMessageW(form.handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form.handle()), over_client);
  EXPECT_EQ(GetCursor(), Application::CursorHandle(Cursor::HourGlass));
  Application::Instance().SetScreenCursor(Cursor::Default);
  SendMessageW(form.handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(form.handle()), over_client);
  EXPECT_NE(GetCursor(), Application::CursorHandle(Cursor::HourGlass));
}

TEST_F(ControlsTest, PickersKeepDatesAndTimesOfDayAsDayCountsAndFractions) {
  form.date_box->SetValue(46371.0);  // 15 December 2026
  EXPECT_DOUBLE_EQ(form.date_box->Value(), 46371.0);
  // 0.75 is three quarters of a day; the tolerance 1/86400 allows one second of error.
  form.time_box->SetValue(46371.75);
  EXPECT_NEAR(form.time_box->Value() - 46371.0, 0.75, 1.0 / 86400);
}

TEST_F(ControlsTest, TheCheckListTicksOnItsBoxOrSpaceButNotOnTheText) {
  CheckListBox& ticks = *form.tick_list;
  ticks.Add(L"Tuvora-0001.reg");
  ticks.Add(L"Tuvora-0002.reg");
  // The press and release at (5, 19) land on the tick box of the second row, as the asserts below
  // require; posted messages wait in the queue until Pump handles them.
  PostMessageW(ticks.handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 14 + 5));
  PostMessageW(ticks.handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 14 + 5));
  driver.Pump();
  EXPECT_FALSE(ticks.Checked(0));
  EXPECT_TRUE(ticks.Checked(1));
  // At x 80 the same clicks land on the first row's text, which selects row 0 without ticking it.
  PostMessageW(ticks.handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(80, 5));
  PostMessageW(ticks.handle(), WM_LBUTTONUP, 0, MAKELPARAM(80, 5));
  driver.Pump();
  EXPECT_FALSE(ticks.Checked(0));
  EXPECT_EQ(ticks.ItemIndex(), 0);
  // Space ticks the selected row 0; with the earlier tick of row 1 the log holds two "T".
  driver.PressKey(ticks, VK_SPACE);
  EXPECT_TRUE(ticks.Checked(0));
  EXPECT_EQ(form.log, "TT");
}

TEST_F(ControlsTest, TheVideoPlayerPlaysAFileIntoItsPanelAndRewinds) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"tuvora-ui-test.avi";
  {
    std::ofstream file(Utf8(path), std::ios::binary);
    file << testing::MakeAvi(32, 24, 8);
  }
  PanelArgs panel_args;
  panel_args.name = "AviPanel";
  panel_args.bounds = {10, 10, 64, 48};
  AviPlayer player(form.Add<Panel>(panel_args));
  ASSERT_TRUE(player.Open(path));
  EXPECT_EQ(player.Position(), 0);
  player.Play();
  // PumpUntil handles messages while it waits, so the player can advance; it answers false if the
  // 5-second default time-out passes first.
  EXPECT_TRUE(driver.PumpUntil([&] { return player.Position() == 7; }));  // the last frame
  player.Rewind();
  EXPECT_EQ(player.Position(), 0);
  player.Close();
  // A closed player reports position -1, as one that failed to open does in the test below.
  EXPECT_EQ(player.Position(), -1);
  DeleteFileW(path.c_str());
}

TEST_F(ControlsTest, TabMovesTheKeyboardThroughTheControlsInOrder) {
  form.list_view->SetFocus();
  // Tab moves focus to the next control in the order the controls were added.
  driver.PressKey(*form.list_view, VK_TAB);
  EXPECT_EQ(GetFocus(), form.check_box->handle());
  driver.PressKey(*form.check_box, VK_TAB);
  EXPECT_EQ(GetFocus(), form.combo_box->handle());
}

TEST_F(ControlsTest, TheGaugeFillsItsShareAndClampsItsProgress) {
  GaugeArgs args;
  args.name = "ProgressBar";
  args.bounds = {10, 10, 102, 12};
  args.show_text = false;
  Gauge& gauge = form.Add<Gauge>(args);
  // Values above 100 clamp to 100; at the end, values below 0 clamp to 0.
  gauge.SetProgress(150);
  EXPECT_EQ(gauge.progress(), 100);
  gauge.SetProgress(50);
  // The fill has 100 pixels inside the frame from x 11, and row 16 lies within the rows 10 to 21;
  // at 50 it reaches x 60, so x 21 shows the fore colour and x 101 the back colour.
  const PixelGrid painted = FormDriver::PaintedPixels(form);
  EXPECT_EQ(painted.At(11 + 10, 16), args.fore_colour);  // inside the frame, left half
  EXPECT_EQ(painted.At(11 + 90, 16), args.back_colour);
  gauge.SetProgress(-5);
  EXPECT_EQ(gauge.progress(), 0);
}

TEST_F(ControlsTest, HintedControlsGetToolTipsAndAMissingVideoDoesNotOpen) {
  ASSERT_NE(form.tooltip(), nullptr);
  // Only Image1a has a hint, so the form's tooltip holds exactly one tool.
  EXPECT_EQ(SendMessageW(form.tooltip(), TTM_GETTOOLCOUNT, 0, 0), 1);
  PanelArgs panel_args;
  panel_args.name = "AviPanel";
  panel_args.bounds = {10, 10, 100, 50};
  Panel& panel = form.Add<Panel>(panel_args);
  AviPlayer player(panel);
  // A path that does not exist makes Open fail and leaves the player at position -1.
  EXPECT_FALSE(player.Open(L"C:\\no such folder\\Tuvora.avi"));
  EXPECT_EQ(player.Position(), -1);
}

// What a windowed control finds of its window when it is itself destroyed, after
// its form: a handle it still holds is one ~WinControl would call on.
struct HandleAtDestruction {
  // Set by the probe's destructor, so the test can tell that the destructor really ran.
  bool destroyed = false;
  // The handle the probe still held when destroyed; null means the control had already forgotten
  // its window.
  HWND handle = nullptr;
};

class HandleProbe : public WinControl {
 public:
  HandleProbe(Form& form, const ControlArgs& args) : WinControl(form, args, TextFont{}) {}
  ~HandleProbe() override {
    if (!seen) return;
    seen->destroyed = true;
    seen->handle = handle();
  }
  HandleAtDestruction* seen = nullptr;

 protected:
  // A plain STATIC child window gives the probe a real handle to track.
  HWND CreateWindowFor(HWND parent, int id) override { return CreateChild(L"STATIC", 0, 0, L"", parent, id); }
};

class HandleForm : public Form {
 public:
  HandleForm() : Form(Args()) {
    ControlArgs args;
    args.name = "Probe";
    args.bounds = {0, 0, 50, 20};
    probe = &Add<HandleProbe>(args);
  }
  static FormArgs Args() { return PlainFormArgs(L"TuvoraHandleTest", L"Handles", 100, 50); }
  HandleProbe* probe = nullptr;
};

TEST(WinControlHandleTest, AControlForgetsItsWindowHoweverTheWindowGoes) {
  FormDriver driver;
  // FormDestructor leaves the window to the form's destructor, FormDestroy destroys it first
  // through the form, and ControlWindowAlone destroys only the control's own window while form and
  // wrapper live on.
  enum class Ending { FormDestructor, FormDestroy, ControlWindowAlone };
  for (Ending ending : {Ending::FormDestructor, Ending::FormDestroy, Ending::ControlWindowAlone}) {
    SCOPED_TRACE(static_cast<int>(ending));
    HandleAtDestruction seen;
    auto form = std::make_unique<HandleForm>();
    form->probe->seen = &seen;
    form->Create();
    const HWND window = form->probe->handle();
    ASSERT_TRUE(IsWindow(window));
    ASSERT_EQ(WinControlFromHandle(window), form->probe);
    if (ending == Ending::FormDestroy) form->Destroy();
    if (ending == Ending::ControlWindowAlone) DestroyWindow(window);
    // In the two early endings the wrapper must drop its handle as soon as the window is gone,
    // before the form itself is destroyed.
    if (ending != Ending::FormDestructor) {
      EXPECT_FALSE(IsWindow(window));
      EXPECT_EQ(form->probe->handle(), nullptr);
    }
    // Destroying the form destroys the probe, whose destructor fills seen; with every ending the
    // handle it held must be null.
    form.reset();
    ASSERT_TRUE(seen.destroyed);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(seen.handle, nullptr) << "the control kept the handle of a destroyed window";
  }
}

}  // namespace
}  // namespace tuvora::ui
