// Forms: binding by name, creation, modal loops, closing, the message hook, timers,
// mouse routing to windowless controls, regions and the drag band.
#include <windowsx.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "ui/boxes/detail_list.h"
#include "ui/boxes/message_boxes.h"
#include "ui/core/skin_window.h"
#include "ui/core/text.h"
#include "ui/core/timer.h"
#include "ui/gallery/gallery_form.h"
#include "ui/testing/form_driver.h"

namespace tuvora::ui {
namespace {

using testing::FormDriver;

// Binds the key, close, show and activate events to handler names that ProbeForm publishes; every
// ProbeForm gets this 200 x 120 client area.
FormArgs PlainArgs(const wchar_t* caption) {
  FormArgs args;
  args.class_name = L"TuvoraTestForm";
  args.caption = caption;
  args.client_width = 200;
  args.client_height = 120;
  args.on_key_down = "FormKeyDown";
  args.on_close = "CloseForm";
  args.on_show = "ShowForm";
  args.on_activate = "ActivateForm";
  return args;
}

// A small form whose handlers record what happened.
class ProbeForm : public Form {
 public:
  // Adds a client-wide skin picture first, then Button1A, a hidden Button1B with the same bounds
  // and a disabled label over the button; the mouse test relies on later controls lying on top.
  explicit ProbeForm(const wchar_t* caption = L"Probe", FormArgs args = {}) : Form(Merge(caption, std::move(args))) {
    PictureArgs skin;
    skin.name = "WndImage";
    skin.align_client = true;
    skin.on_mouse_move = "WndImageMouseMove";
    skin.on_click = "WndImageClick";
    Add<Picture>(skin);
    PictureArgs button;
    button.name = "Button1A";
    button.bounds = {20, 20, 60, 30};
    button.on_click = "Button1Click";
    button1 = &Add<Picture>(button);
    button.name = "Button1B";
    button.visible = false;
    button.on_click = "Button1BClick";
    hidden = &Add<Picture>(button);
    LabelArgs label;
    label.name = "Label1";
    label.bounds = {25, 25, 20, 10};
    label.auto_size = false;
    label.enabled = false;
    label.on_click = "LabelClick";
    Add<Label>(label);
    // A 20 ms timer that starts disabled; TimerEvent counts its ticks.
    TimerArgs timer{"Timer1", 20, false, "TimerEvent"};
    timer1 = &Add<Timer>(timer);
    Publish("FormKeyDown", &ProbeForm::FormKeyDown);
    Publish("CloseForm", &ProbeForm::CloseForm);
    Publish("WndImageMouseMove", &ProbeForm::WndImageMouseMove);
    Publish("WndImageClick", &ProbeForm::WndImageClick);
    Publish("Button1Click", &ProbeForm::Button1Click);
    Publish("Button1BClick", &ProbeForm::Button1BClick);
    Publish("LabelClick", &ProbeForm::LabelClick);
    Publish("TimerEvent", &ProbeForm::TimerEvent);
    Publish("WMNCHitTest", &ProbeForm::WMNCHitTest);
    Publish("ShowForm", &ProbeForm::ShowForm);
    Publish("ActivateForm", &ProbeForm::ActivateForm);
  }

  // Only messages and on_create are taken from extra; every other field of it gives way to
  // PlainArgs.
  static FormArgs Merge(const wchar_t* caption, FormArgs extra) {
    FormArgs args = PlainArgs(caption);
    args.messages = extra.messages;
    if (!extra.on_create.empty()) args.on_create = extra.on_create;
    return args;
  }

  void FormKeyDown(Component&, KeyEvent& key) {
    keys += std::to_string(key.key) + " ";
    // Escape goes through Close and so through CloseForm, which keeps a busy form open.
    if (key.key == VK_ESCAPE) Close();
  }
  void CloseForm(CloseAction& action) {
    ++close_requests;
    // Setting the action to None refuses the close; close_requests counts refused and accepted
    // requests alike.
    if (busy) action = CloseAction::None;
  }
  void WndImageMouseMove(Component&, const MouseEvent& e) { skin_moves += std::to_string(e.x) + "," + std::to_string(e.y) + " "; }
  void WndImageClick() { clicks += "skin "; }
  void Button1Click(Component& sender) {
    clicks += sender.name() + " ";
    // The name is appended before the throw, so a click that throws still leaves its trace in
    // clicks.
    if (throw_on_click) throw std::runtime_error("disk on fire");
  }
  void Button1BClick() { clicks += "hidden "; }
  void LabelClick() { clicks += "label "; }
  void TimerEvent() { ++ticks; }
  // Records the window's visibility at the moment OnShow runs.
  void ShowForm() { shows += IsWindowVisible(handle()) ? "visible " : "hidden "; }
  void ActivateForm() { ++activations; }
  // Answers HTCAPTION for points above row 40 and left of column 150 of the window, as the drag
  // band test checks.
  void WMNCHitTest(Message& message) { DragBandHitTest(message, 40, 150); }

  Picture* button1 = nullptr;
  Picture* hidden = nullptr;
  Timer* timer1 = nullptr;
  bool busy = false;
  bool throw_on_click = false;
  int close_requests = 0;
  int ticks = 0;
  int activations = 0;
  std::string shows, keys, clicks, skin_moves;
};

class FormTest : public ::testing::Test {
 protected:
  // Lives for the whole test, so an error reported by a handler fails the test unless
  // ExpectErrors(true) was called.
  FormDriver driver;
};

TEST_F(FormTest, CreationFailsForEveryHandlerNameThatDoesNotResolveOrDoesNotFit) {
  class Misspelt : public Form {
   public:
    Misspelt() : Form(PlainArgs(L"Misspelt")) {
      PictureArgs button;
      button.name = "Button1A";
      button.on_click = "Button1Clik";
      Add<Picture>(button);
      Publish("Button1Click", &Misspelt::Button1Click);
      Publish("FormKeyDown", &Misspelt::Button1Click);  // no key parameter: fits any event
      Publish("CloseForm", &Misspelt::Moved);           // a mouse handler cannot close
    }
    void Button1Click() {}
    void Moved(Component&, const MouseEvent&) {}
  } form;
  try {
    // Create checks every binding and reports all failures in one FormError: both the misspelt
    // OnClick name and the mouse handler bound to OnClose appear, while a handler without
    // parameters is accepted for the key event.
    form.Create();
    FAIL() << "creation succeeded";
  } catch (const FormError& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("Button1A.OnClick names 'Button1Clik'"), std::string::npos) << text;
    EXPECT_NE(text.find("OnClose cannot take 'CloseForm'"), std::string::npos) << text;
    EXPECT_EQ(text.find("FormKeyDown"), std::string::npos) << text;
  }
  // A failed creation leaves the form uncreated.
  EXPECT_FALSE(form.created());
}

TEST_F(FormTest, EveryFormOfTheLayerCreatesAndIsFoundByItsCaption) {
  EnglishTexts texts;
  InfoBox info(texts);
  ConfirmBox confirm(texts);
  DetailList detail(texts);
  GalleryForm gallery;
  ProbeForm probe;
  struct Row {
    Form* form;
    const wchar_t* caption;
    int width, height;
  } rows[] = {{&info, L"Information", 330, 170},
              {&confirm, L"Confirmation", 330, 170},
              {&detail, L"Detail info", 500, 500},
              {&gallery, L"Tuvora controls", 500, 500},
              {&probe, L"Probe", 200, 120}};
  // For each form: creation must not throw, its caption must find exactly its window, the client
  // area must have the listed size, and the style must carry neither a caption nor a sizing frame.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.form->name());
    ASSERT_NO_THROW(row.form->Create());
    EXPECT_EQ(FindWindowW(nullptr, row.caption), row.form->handle());
    RECT client;
    GetClientRect(row.form->handle(), &client);
    EXPECT_EQ(client.right, row.width);
    EXPECT_EQ(client.bottom, row.height);
    EXPECT_EQ(GetWindowLongW(row.form->handle(), GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
  }
  EXPECT_TRUE(driver.errors().empty());
}

TEST_F(FormTest, ModalFormsNestAndDisableTheFormsBeneath) {
  ProbeForm outer(L"Outer"), inner(L"Inner");
  std::string order;
  bool outer_enabled_inside = true;
  // The inner expectation is registered only once the outer form shows, so expectations stay in
  // showing order; inner.ShowModal then runs a nested loop inside the outer's act.
  driver.WhenModal(L"Outer", [&](Form&) {
    order += "outer ";
    driver.WhenModal(L"Inner", [&](Form& form) {
      order += "inner ";
      // Read while the inner form is modal: the outer form must be disabled then, and enabled
      // again once the inner loop ends.
      outer_enabled_inside = IsWindowEnabled(outer.handle()) != FALSE;
      form.SetModalResult(7);
    });
    const int inner_result = inner.ShowModal();
    order += "inner=" + std::to_string(inner_result) + " ";
    // Ends the outer loop after the inner result 7 was seen, so the outer ShowModal answers
    // kModalOk.
    outer.SetModalResult(kModalOk);
  });
  EXPECT_EQ(outer.ShowModal(), kModalOk);
  EXPECT_EQ(order, "outer inner inner=7 ");
  EXPECT_FALSE(outer_enabled_inside);
  EXPECT_TRUE(IsWindowEnabled(outer.handle()));
  EXPECT_FALSE(outer.Visible());
  // Both loops have ended, so no form is left among the application's modal forms.
  EXPECT_TRUE(Application::Instance().modal_forms().empty());
}

TEST_F(FormTest, ShowingRunsOnShowBeforeTheWindowAppearsAndOnActivateAfterIt) {
  ProbeForm form;
  form.Create();
  EXPECT_EQ(form.shows, "");
  form.Show();
  form.Show();  // already showing: no second OnShow
  EXPECT_EQ(form.shows, "hidden ");
  EXPECT_TRUE(IsWindowVisible(form.handle()));
  // Activation comes once the window has appeared; at least one OnActivate must have run.
  EXPECT_GE(form.activations, 1);
  // Hiding first lets ShowModal show the form again, which records a second "hidden ".
  form.Hide();
  driver.WhenModal(L"Probe", [&](Form& shown) { shown.SetModalResult(kModalOk); });
  EXPECT_EQ(form.ShowModal(), kModalOk);
  EXPECT_EQ(form.shows, "hidden hidden ");
}

TEST_F(FormTest, TheMainLoopShowsTheMainFormAndEndsWhenItCloses) {
  ProbeForm main_form(L"Main");
  main_form.Create();
  // The timer's handler closes the main form on its first tick, which ends Run with result 0.
  main_form.timer1->on_timer = [&](Component&) { main_form.Close(); };
  main_form.timer1->SetEnabled(true);
  EXPECT_EQ(Application::Instance().Run(main_form), 0);
  EXPECT_FALSE(main_form.Visible());
  // The close passes through CloseForm exactly once.
  EXPECT_EQ(main_form.close_requests, 1);
  // The quit message stays with the main loop: later loops still run.
  ProbeForm after(L"After");
  driver.WhenModal(L"After", [&](Form& form) { form.SetModalResult(kModalOk); });
  EXPECT_EQ(after.ShowModal(), kModalOk);
}

TEST_F(FormTest, EscClosesThroughOnCloseWhichMayRefuse) {
  ProbeForm form;
  // Both Escapes are sent from inside the modal loop: the first, while busy, is refused, and the
  // second closes the form, so ShowModal answers kModalCancel.
  driver.WhenModal(L"Probe", [&](Form&) {
    form.busy = true;
    driver.PressKey(form, VK_ESCAPE);
    EXPECT_TRUE(FormDriver::IsShowing(form));  // refused while busy
    form.busy = false;
    driver.PressKey(form, VK_ESCAPE);
  });
  EXPECT_EQ(form.ShowModal(), kModalCancel);
  EXPECT_EQ(form.close_requests, 2);
  EXPECT_EQ(form.keys, "27 27 ");
  // The system's close request takes the same road.
  driver.WhenModal(L"Probe", [&](Form&) { PostMessageW(form.handle(), WM_CLOSE, 0, 0); });
  // A WM_CLOSE posted from inside the loop reaches CloseForm as well, the third request, and also
  // ends with kModalCancel.
  EXPECT_EQ(form.ShowModal(), kModalCancel);
  EXPECT_EQ(form.close_requests, 3);
}

TEST_F(FormTest, AnExceptionInAHandlerReachesTheErrorReportAndTheFormGoesOn) {
  ProbeForm form;
  form.Create();
  form.Show();
  form.throw_on_click = true;
  // From here errors are recorded without failing the test; the thrown message becomes the error's
  // text.
  driver.ExpectErrors(true);
  driver.Click(*form.button1);
  ASSERT_EQ(driver.errors().size(), 1u);
  EXPECT_EQ(driver.errors()[0], L"disk on fire");
  form.throw_on_click = false;
  // The form keeps handling clicks after the exception, and the second click adds no error.
  driver.Click(*form.button1);
  EXPECT_EQ(form.clicks, "Button1A Button1A ");
  EXPECT_EQ(driver.errors().size(), 1u);
}

TEST_F(FormTest, TheMessageHookSeesTheMessagesOfEveryLoopAndCanDropThem) {
  // A registered message number, so the hook's filter matches only the messages this test posts.
  const UINT restart = RegisterWindowMessageW(L"TuvoraTestRestart");
  ProbeForm form;
  form.Create();
  std::vector<WPARAM> seen;
  Application::Instance().SetMessageHook([&](MSG& message, bool& handled) {
    if (message.message != restart) return;
    seen.push_back(message.wParam);
    // Only wParam 1127 is marked handled, which drops it; wParam 1 is seen too but not dropped.
    handled = message.wParam == 1127;
  });
  PostMessageW(form.handle(), restart, 1, 0);  // through the pump
  driver.Pump();
  driver.WhenModal(L"Probe", [&](Form&) {
    // A thread message has no window to go to, so only the modal loop's hook can see it; PumpUntil
    // waits for the second sighting before closing.
    PostThreadMessageW(GetCurrentThreadId(), restart, 1127, 0);  // through a modal loop, no window
    driver.PumpUntil([&] { return seen.size() == 2; });
    form.Close();
  });
  form.ShowModal();
  // Removes the hook, whose lambda refers to this test's locals, before they go out of scope.
  Application::Instance().SetMessageHook(nullptr);
  EXPECT_EQ(seen, (std::vector<WPARAM>{1, 1127}));
}

TEST_F(FormTest, TimersTickThroughTheirHandlerOnlyWhileEnabled) {
  ProbeForm form;
  form.Create();
  // Fired while still disabled, the tick reaches no handler.
  driver.FireTimer(*form.timer1);
  EXPECT_EQ(form.ticks, 0);
  form.timer1->SetEnabled(true);
  driver.FireTimer(*form.timer1);
  EXPECT_EQ(form.ticks, 1);
  EXPECT_TRUE(driver.PumpUntil([&] { return form.ticks >= 3; }));  // the real 20 ms interval
  // Stops the timer before the form goes away.
  form.timer1->SetEnabled(false);
}

TEST_F(FormTest, MouseEventsGoToTheTopmostVisibleEnabledControl) {
  ProbeForm form;
  form.Create();
  form.Show();
  driver.Click(form, 30, 30);  // the disabled label and the hidden picture let it through to Button1A
  driver.Click(form, 150, 100);
  // (150, 100) lies outside Button1A, which spans x 20 to 80 and y 20 to 50, so the client-wide
  // skin picture takes that click.
  EXPECT_EQ(form.clicks, "Button1A skin ");
  driver.MoveMouse(form, 150, 100);
  // Two moves at (150, 100): one from the click there and one from MoveMouse; the click at (30,
  // 30) went to Button1A, so the skin saw no move there.
  EXPECT_EQ(form.skin_moves, "150,100 150,100 ");
  // A press on one control and a release on another clicks nothing.
  PostMessageW(form.handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 30));
  PostMessageW(form.handle(), WM_LBUTTONUP, 0, MAKELPARAM(150, 100));
  // Press on Button1A, release on the skin: neither runs OnClick, so clicks stays as it was.
  driver.Pump();
  EXPECT_EQ(form.clicks, "Button1A skin ");
}

TEST_F(FormTest, LabelsSizeThemselvesToTheirText) {
  ProbeForm form;
  LabelArgs args;
  args.name = "Right";
  args.bounds = {100, 10, 50, 20};
  args.alignment = Alignment::Right;
  Label& right = form.Add<Label>(args);
  args.name = "Wrapped";
  args.alignment = Alignment::Left;
  args.word_wrap = true;
  args.bounds = {0, 40, 60, 0};
  Label& wrapped = form.Add<Label>(args);
  // A right-aligned label resizes around its right edge: 100 + 50 = 150 stays while the left edge
  // moves.
  right.SetCaption(L"errors found");
  EXPECT_EQ(right.Left() + right.Width(), 150);  // the right edge stays
  // The comma operator sets the caption first and then reads the height of a single line.
  const int one_line = (wrapped.SetCaption(L"one"), wrapped.Height());
  wrapped.SetCaption(L"several words that cannot fit on one line of sixty pixels");
  // A word-wrapping label keeps its width and grows downward, here to more than twice the one-line
  // height.
  EXPECT_EQ(wrapped.Width(), 60);
  EXPECT_GT(wrapped.Height(), 2 * one_line);
  args.name = "HintLabel";
  args.word_wrap = false;
  args.auto_size = false;
  args.bounds = {20, 100, 160, 16};
  Label& hint = form.Add<Label>(args);
  // Shortens the path to fit 160 pixels: the drive stays, the middle folders become "...", and the
  // file name stays whole.
  hint.SetPathCaption(L"C:\\Windows\\System32\\DriverStore\\FileRepository\\display.inf_amd64\\driver.sys");
  EXPECT_EQ(hint.caption().substr(0, 7), L"C:\\...\\");
  EXPECT_LE(hint.TextWidth(hint.caption()), 160);
  EXPECT_EQ(hint.caption().substr(hint.caption().size() - 10), L"driver.sys");
}

// Anti-aliased glyphs may reach a pixel or two past the text's measured
// width (an "n" at the end of an underlined Arial 11 text under Wine): a
// label sized to its text must still show all of its ink.
TEST_F(FormTest, ALabelSizedToItsTextShowsAllOfItsInk) {
  ProbeForm form;
  LabelArgs args;
  args.name = "Link";
  // The label sizes itself to its text, so its width comes from measuring it in this font.
  args.bounds = {20, 60, 0, 16};
  args.font = {L"Arial", 11, false, false, true, Rgb(0, 0, 0)};
  Label& link = form.Add<Label>(args);
  const int width = form.ClientWidth(), height = form.ClientHeight();
  // The columns, counted from the label's left, that differ from the background.
  const auto rightmostInk = [&](const PixelGrid& pixels, const PixelGrid& background) {
    int right = -1;
    for (int y = link.Top(); y < link.Top() + link.Height(); ++y)
      for (int x = link.Left(); x < width; ++x)
        if (pixels.At(x, y) != background.At(x, y)) right = std::max(right, x - link.Left());
    return right;
  };
  for (const wchar_t* text : {L"Alle ausw\u00e4hlen", L"Auswahl aufheben", L"Select all"}) {
    SCOPED_TRACE(Utf8(text));
    link.SetCaption(text);
    // Painting with the label hidden gives the background the label draws over.
    link.Hide();
    const PixelGrid background = FormDriver::PaintedPixels(form);
    link.Show();
    const PixelGrid painted = FormDriver::PaintedPixels(form);
    // The same text drawn over the same background with nothing cut.
    void* bits = nullptr;
    // A top-down DIB stores row 0 first, as the grid copied into it does, so its bits can be read
    // back as a PixelGrid of the same size.
    BitmapHandle target = CreateTopDownDib(width, height, &bits);
    ASSERT_TRUE(target);
    {
      MemoryDc dc;
      dc.Select(target.get());
      // The DIB starts as the same background, so anti-aliased edges blend with the same colours
      // as on the form.
      std::copy(background.pixels().begin(), background.pixels().end(), static_cast<Colour*>(bits));
      HGDIOBJ old = SelectObject(dc.get(), Application::Instance().FontHandle(args.font));
      SetBkMode(dc.get(), TRANSPARENT);
      SetTextColor(dc.get(), ToColorRef(args.font.colour));
      // The rectangle reaches the form's right edge, so DrawTextW cuts nothing off on the right.
      RECT at{link.Left(), link.Top(), width, link.Top() + link.Height()};
      DrawTextW(dc.get(), text, -1, &at, DT_NOPREFIX | DT_EXPANDTABS);
      SelectObject(dc.get(), old);
      // GdiFlush makes GDI finish any batched drawing before the bits are read.
      GdiFlush();
    }
    const Colour* drawn = static_cast<const Colour*>(bits);
    const PixelGrid uncut(width, height, std::vector<Colour>(drawn, drawn + width * height));
    // Equal columns mean the label showed every column of ink that the uncut text has.
    EXPECT_EQ(rightmostInk(painted, background), rightmostInk(uncut, background));
  }
}

TEST_F(FormTest, TheSkinRegionOfAWindowMatchesItsPictureEverywhere) {
  ProbeForm form;
  form.Create();
  auto skin = Bitmap::FromResource(L"Form9");
  // The client area takes the bitmap's size, so each pixel maps to one point of the window.
  form.SetClientSize(skin->width(), skin->height());
  form.SetRegion(SkinRegion(*skin));
  const PixelGrid& pixels = skin->pixels();
  // Pixel (1, 1) sets the transparent colour; only pixels of that colour within 5 pixels of an
  // edge are cut, and the same colour further in stays in the region.
  const Colour transparent = pixels.At(1, 1);
  int mismatches = 0, cut = 0;
  for (int y = 0; y < skin->height(); ++y)
    for (int x = 0; x < skin->width(); ++x) {
      const bool band = x < 5 || y < 5 || x >= skin->width() - 5 || y >= skin->height() - 5;
      const bool kept = !(band && pixels.At(x, y) == transparent);
      cut += kept ? 0 : 1;
      mismatches += FormDriver::RegionContains(form, x, y) == kept ? 0 : 1;
    }
  EXPECT_EQ(mismatches, 0);
  // More than 40 cut pixels, at least 10 for each corner.
  EXPECT_GT(cut, 4 * 10);  // four rounded corners
}

TEST_F(FormTest, TheDragBandAnswersCaptionAboveItsRowAndLeftOfItsColumnLimit) {
  FormArgs extra;
  extra.messages = {{WM_NCHITTEST, "WMNCHitTest"}};
  ProbeForm form(L"Probe", extra);
  form.Create();
  // WM_NCHITTEST takes screen coordinates, so hit adds the form's position (100, 50) to offsets
  // from its top left.
  form.SetPosition(100, 50);
  auto hit = [&](int x, int y) {
    return SendMessageW(form.handle(), WM_NCHITTEST, 0, MAKELPARAM(100 + x, 50 + y));
  };
  EXPECT_EQ(hit(10, 0), HTCAPTION);
  // (149, 39) is the last point inside both limits; column 150 and row 40 already answer HTCLIENT.
  EXPECT_EQ(hit(149, 39), HTCAPTION);
  EXPECT_EQ(hit(150, 10), HTCLIENT);  // right of the column limit: the help and close images
  EXPECT_EQ(hit(10, 40), HTCLIENT);
}

}  // namespace
}  // namespace tuvora::ui
