// The Windows tweaks page driven as a user would, over the prefix's own six
// tweak values: each test starts with none of them (as in a fresh prefix)
// and puts back what was there.
#include "pages/tweaks/form/tweaks_page.h"

#include <gtest/gtest.h>

#include <aclapi.h>

#include <optional>
#include <string>
#include <vector>

#include "common/limits.h"
#include "common/tests/test_registry.h"
#include "common/win32/files/text_file.h"
#include "common/win32/journal/fix_script.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "common/win32/registry/regedit.h"
#include "pages/kit/testing/test_kit.h"
#include "ui/boxes/message_boxes.h"
#include "ui/testing/form_driver.h"

namespace tuvora::pages {
namespace {

using tweaks::kTweakCount;
using tweaks::TweakStates;
using tweaks::TweakTable;
using ui::testing::FormDriver;

// Whole message texts the page's boxes must show; tests compare them exactly.
constexpr wchar_t kApplyQuestion[] = L"Apply these settings?";
constexpr wchar_t kSaved[] = L"Settings are saved!";
constexpr wchar_t kNotSaved[] =
    L"Some settings could not be saved; administrator rights may be needed. Rows from the top:";
// The link's two blink colours, in the order the blink test expects: blue on the first tick, grey
// on the next.
constexpr ui::Colour kGrey = ui::Rgb(102, 102, 102);
constexpr ui::Colour kBlue = ui::Rgb(0, 0, 255);
// Button numbers as passed to page_->button().
constexpr int kBack = 1, kApply = 2, kNext = 3;

// Row index r addresses TweakTable()[r]; index 0 is the row shown as row 1.
HKEY Root(int row) { return RootKey(TweakTable()[row].root); }
std::wstring Key(int row) { return TweakTable()[row].keyPath; }
std::wstring Value(int row) { return TweakTable()[row].valueName; }
// Control names count rows from 1: RowName("Image", 2, "b") gives "Image3b".
std::string RowName(const char* prefix, int row, const char* suffix) {
  return prefix + std::to_string(row + 1) + suffix;
}

// The six values and their keys as the prefix had them, put back at the end;
// meanwhile none of the values exists.
class KeptTweakValues {
 public:
  // For each row, records whether the key existed and the raw value, up to kMaxRegValueBytes, then
  // deletes the value so every test starts with none.
  KeptTweakValues() {
    for (int row = 0; row < kTweakCount; ++row) {
      keyExisted_[row] = RegKeyExists(Root(row), Key(row));
      saved_[row] = RegReadRaw(Root(row), Key(row), Value(row), limits::kMaxRegValueBytes);
      RegDeleteValue(Root(row), Key(row), Value(row));
    }
  }
  ~KeptTweakValues() {
    // Rows are restored last to first. A saved value is rewritten with its own type and bytes,
    // creating the key if needed.
    for (int row = kTweakCount - 1; row >= 0; --row) {
      if (saved_[row]) {
        const win32::RegKey key = CreateRegKey(Root(row), Key(row));
        RegSetValueExW(key.get(), Value(row).c_str(), 0, saved_[row]->type, saved_[row]->data.data(),
                       static_cast<DWORD>(saved_[row]->data.size()));
      } else {
        RegDeleteValue(Root(row), Key(row), Value(row));
      }
      // A key that did not exist before the test is removed together with its values and sub-keys.
      if (!keyExisted_[row]) {
        RegDeleteTreeW(Root(row), RegApiPath(Key(row)).c_str());
        RegDeleteKeyW(Root(row), RegApiPath(Key(row)).c_str());
      }
    }
  }
  KeptTweakValues(const KeptTweakValues&) = delete;
  KeptTweakValues& operator=(const KeptTweakValues&) = delete;

 private:
  // Indexed by row; saved_ is nullopt for a value that did not exist.
  std::array<bool, kTweakCount> keyExisted_{};
  std::array<std::optional<RegRawValue>, kTweakCount> saved_{};
};

// While it lives, nobody may set a value in or make a sub-key of the key (it
// is made when missing): a deny entry before an allow-all one, as an
// administrator would lock a key. The key's own access list comes back after.
class ValueWritesDenied {
 public:
  // CreateRegKey makes the key when it is missing. READ_CONTROL | WRITE_DAC is enough to read and
  // replace the key's access list, and the handle keeps that access after the deny is set.
  ValueWritesDenied(HKEY root, const std::wstring& keyPath) {
    CreateRegKey(root, keyPath);
    key_ = OpenRegKey(root, keyPath, READ_CONTROL | WRITE_DAC);
    if (!key_) return;
    DWORD size = 0;
    // The first call with a null buffer only asks for the size; the second reads the list into
    // saved_. Any failure leaves denied_ false, so the destructor restores nothing and the test's
    // ASSERT on denied() fails.
    RegGetKeySecurity(key_.get(), DACL_SECURITY_INFORMATION, nullptr, &size);
    saved_.resize(size);
    if (size == 0 || RegGetKeySecurity(key_.get(), DACL_SECURITY_INFORMATION, saved_.data(), &size) != ERROR_SUCCESS) {
      return;
    }
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    // Both entries name Everyone. The deny entry comes first, so setting values and creating
    // sub-keys is refused while everything else is granted.
    if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) return;
    EXPLICIT_ACCESSW entries[2] = {};
    entries[0].grfAccessPermissions = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
    entries[0].grfAccessMode = DENY_ACCESS;
    entries[1].grfAccessPermissions = KEY_ALL_ACCESS;
    entries[1].grfAccessMode = GRANT_ACCESS;
    for (EXPLICIT_ACCESSW& entry : entries) {
      entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
      entry.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
    }
    PACL acl = nullptr;
    // With no old list given, the new list holds just these two entries; it is placed in a fresh
    // absolute descriptor and freed with LocalFree as SetEntriesInAclW requires.
    if (SetEntriesInAclW(2, entries, nullptr, &acl) == ERROR_SUCCESS) {
      SECURITY_DESCRIPTOR descriptor;
      InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
      SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
      denied_ = RegSetKeySecurity(key_.get(), DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
      LocalFree(acl);
    }
    FreeSid(everyone);
  }
  ~ValueWritesDenied() {
    // Writes back the saved list through the handle opened before the deny took effect.
    if (denied_) RegSetKeySecurity(key_.get(), DACL_SECURITY_INFORMATION, saved_.data());
  }
  ValueWritesDenied(const ValueWritesDenied&) = delete;
  ValueWritesDenied& operator=(const ValueWritesDenied&) = delete;
  bool denied() const { return denied_; }

 private:
  win32::RegKey key_;
  std::vector<BYTE> saved_;
  bool denied_ = false;
};

// The fix script bytes Apply writes for these states.
std::string ScriptBytes(const TweakStates& states) {
  // Builds "REGEDIT4" and a blank line, then for each row a key line and one value line, with a
  // blank line between rows and CRLF throughout. Both arrays must follow TweakTable's row order
  // for the comparison with the fix file to hold.
  const char* const keyLines[kTweakCount] = {
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer]",
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\CrashControl]",
      "[HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer]",
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management]",
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon]",
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control]"};
  const char* const names[kTweakCount] = {"AlwaysUnloadDLL", "AutoReboot", "NoInstrumentation",
                                           "DisablePagingExecutive", "AutoRestartShell", "AutoRestartShell"};
  std::string bytes = "REGEDIT4\r\n\r\n";
  for (int row = 0; row < kTweakCount; ++row) {
    if (row > 0) bytes += "\r\n";
    bytes += std::string(keyLines[row]) + "\r\n\"" + names[row] + "\"=";
    // Rows 1 to 5 are DWORDs, 1 for On and 0 for Off; for example, row 1 Off ends in
    // "\"AlwaysUnloadDLL\"=dword:00000000\r\n".
    if (row < 5) {
      bytes += states[row] ? "dword:00000001" : "dword:00000000";
    } else {
      // Row 6 is a string: "3000" when On and "20000" when Off.
      bytes += states[row] ? "\"3000\"" : "\"20000\"";
    }
    bytes += "\r\n";
  }
  return bytes;
}

class TweaksPageTest : public ::testing::Test {
 protected:
  // Both the undo folder and appDir, with a trailing backslash, point into the scratch folder. The
  // page is created here but shown by each test.
  void SetUp() override {
    kit_.folders() = test::FoldersWithUndo(folder_.path());
    kit_.folders().appDir = folder_.path() + L"\\";
    page_ = std::make_unique<TweaksPage>(kit_.context());
    page_->Create();
  }
  // The page goes first. Members are destroyed in reverse order, so kept_, which was built before
  // anything else, restores the registry last.
  void TearDown() override { page_.reset(); }

  // The fix script the page writes and imports.
  std::wstring FixFile() const { return kit_.context().folders.undoDir + L"\\Tuvora.reg"; }
  // Per row, picture "a" shows while the row is On, "b" while Off, and "c" is the attention
  // picture.
  ui::Picture& picture(int row, const char* which) { return *page_->Find<ui::Picture>(RowName("Image", row, which)); }
  ui::Label& label(const std::string& name) { return *page_->Find<ui::Label>(name); }

  // Every row's pictures and state text show its state.
  void ExpectRowsShow(const TweakStates& states) {
    EXPECT_EQ(page_->states(), states);
    for (int row = 0; row < kTweakCount; ++row) {
      SCOPED_TRACE(row + 1);
      const bool on = states[row];
      EXPECT_EQ(picture(row, "a").Visible(), on);
      EXPECT_EQ(picture(row, "b").Visible(), !on);
      EXPECT_EQ(picture(row, "c").Visible(), !on) << "the attention picture shows while the row is Off";
      EXPECT_EQ(label(RowName("Label", row, "a")).caption(), on ? L"On" : L"Off");
    }
  }
  // Apply, answering its question with Yes, and the report after it.
  std::wstring Apply() {
    std::wstring report;
    driver_.WhenModal(L"Confirmation", [this](ui::Form& box) {
      EXPECT_EQ(dynamic_cast<ui::ConfirmBox&>(box).message(), kApplyQuestion);
      driver_.Click(*dynamic_cast<ui::ConfirmBox&>(box).button(1).label);
    });
    driver_.WhenModal(L"Information", [&report](ui::Form& box) {
      report = dynamic_cast<ui::InfoBox&>(box).message();
      box.Close();
    });
    driver_.Click(*page_->button(kApply).label);
    EXPECT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(page_->applying());
    return report;
  }
  // Reads up to 65536 bytes; nullopt when the file is absent.
  std::optional<std::string> FixFileBytes() const { return ReadFileBytes(FixFile(), 1 << 16); }

  KeptTweakValues kept_;
  test::ScratchFolder folder_{L"TweaksPage"};
  // The driver waits at most 90 s by default for modal boxes and pumping.
  FormDriver driver_{std::chrono::seconds(90)};
  kit::testing::TestKit kit_;
  std::unique_ptr<TweaksPage> page_;
};

// A fresh prefix shows every row Off. The Label7a link sets all six On without writing anything;
// Apply then writes the script and the registry, and Next ends with step result 1 and deletes the
// script.
TEST_F(TweaksPageTest, AFreshPrefixShowsEveryRowOffAndClickHereThenApplyWritesAllSixOnLines) {
  page_->Show();
  EXPECT_EQ(page_->StepResult(), 0);
  ExpectRowsShow({false, false, false, false, false, false});

  driver_.Click(label("Label7a"));
  driver_.Pump();
  ExpectRowsShow({true, true, true, true, true, true});
  EXPECT_FALSE(FileExists(FixFile())) << "the link changes the page only";
  EXPECT_FALSE(RegValueExists(Root(0), Key(0), Value(0)));

  EXPECT_EQ(Apply(), kSaved);
  const std::optional<std::string> script = FixFileBytes();
  ASSERT_TRUE(script);
  EXPECT_EQ(*script, ScriptBytes({true, true, true, true, true, true}));
  // Rows 1 to 5 become DWORD 1; row 6 becomes the REG_SZ string "3000".
  for (int row = 0; row < 5; ++row) EXPECT_EQ(RegReadInt(Root(row), Key(row), Value(row)), 1) << row + 1;
  const std::optional<RegRawValue> wait = RegReadRaw(Root(5), Key(5), Value(5), 64);
  ASSERT_TRUE(wait);
  EXPECT_EQ(wait->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(RegStringData(wait->data), L"3000");
  ExpectRowsShow({true, true, true, true, true, true});

  driver_.Click(*page_->button(kNext).label);
  ASSERT_TRUE(driver_.PumpUntil([&] { return !FormDriver::IsShowing(*page_); }));
  EXPECT_EQ(page_->StepResult(), 1);
  EXPECT_FALSE(FileExists(FixFile())) << "closing deletes the fix script";
}

// Only DWORD 1 counts as On: row 4 holds the string "1" and row 3 is missing, so both show Off.
TEST_F(TweaksPageTest, ApplyWithNoChangeWritesAllSixRowsAndNoWritesNothing) {
  // On, Off, missing, another type, On, the usual wait.
  RegWriteInt(Root(0), Key(0), Value(0), 1);
  RegWriteInt(Root(1), Key(1), Value(1), 0);
  RegWriteStr(Root(3), Key(3), Value(3), L"1");
  RegWriteInt(Root(4), Key(4), Value(4), 1);
  RegWriteStr(Root(5), Key(5), Value(5), L"20000");
  const TweakStates shown = {true, false, false, false, true, false};
  page_->Show();
  ExpectRowsShow(shown);

  // Button 2 answers No, which must leave both the fix file and the registry untouched.
  driver_.WhenModal(L"Confirmation", [this](ui::Form& box) {
    driver_.Click(*dynamic_cast<ui::ConfirmBox&>(box).button(2).label);
  });
  driver_.Click(*page_->button(kApply).label);
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet(); }));
  EXPECT_FALSE(FileExists(FixFile())) << "No writes nothing";
  EXPECT_FALSE(RegValueExists(Root(2), Key(2), Value(2)));

  // Apply with nothing changed still writes all six rows in the script.
  EXPECT_EQ(Apply(), kSaved);
  const std::optional<std::string> script = FixFileBytes();
  ASSERT_TRUE(script);
  EXPECT_EQ(*script, ScriptBytes(shown));
  // The rows that were missing or of another type now hold their Off value.
  const std::optional<RegRawValue> third = RegReadRaw(Root(2), Key(2), Value(2), 64);
  const std::optional<RegRawValue> fourth = RegReadRaw(Root(3), Key(3), Value(3), 64);
  ASSERT_TRUE(third && fourth);
  EXPECT_EQ(third->type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(fourth->type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(RegReadInt(Root(3), Key(3), Value(3)), 0);
  EXPECT_EQ(RegReadInt(Root(0), Key(0), Value(0)), 1);
  EXPECT_EQ(RegReadStr(Root(5), Key(5), Value(5)), L"20000");
  ExpectRowsShow(shown);
}

// Toggles change the page only: leaving by Back, Next or Esc writes nothing,
// and the next showing reads the registry again.
TEST_F(TweaksPageTest, TogglesThenLeavingWriteNothingAndTheNextShowingReadsTheRegistry) {
  RegWriteInt(Root(0), Key(0), Value(0), 1);
  RegWriteStr(Root(5), Key(5), Value(5), L"3000");
  const TweakStates registry = {true, false, false, false, false, true};
  const tweaks::TweakReadings before = ReadTweaks();
  // Esc is marked by button 0. The expected step results are 1 for Next, -1 for Back and 0 for
  // Esc.
  const struct {
    const char* name;
    int button;  // 0: Esc
    int stepResult;
  } ways[] = {{"Next", kNext, 1}, {"Back", kBack, -1}, {"Esc", 0, 0}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    // Each pass shows the page again, so its rows come from the registry, not from the previous
    // pass's toggles.
    page_->Show();
    ExpectRowsShow(registry);
    // Clicking a row's visible picture flips it: "a" while On turns it Off, "b" while Off turns it
    // On.
    driver_.Click(picture(0, "a"));  // row 1 Off
    driver_.Click(picture(2, "b"));  // row 3 On
    driver_.Pump();
    ExpectRowsShow({false, false, true, false, false, true});
    driver_.Click(picture(2, "a"));  // and back Off
    driver_.Click(picture(3, "b"));  // row 4 On
    driver_.Pump();
    ExpectRowsShow({false, false, false, true, false, true});
    if (way.button == 0) {
      driver_.PressKey(*page_, VK_ESCAPE);
    } else {
      driver_.Click(*page_->button(way.button).label);
    }
    ASSERT_TRUE(driver_.PumpUntil([&] { return !FormDriver::IsShowing(*page_); }));
    EXPECT_EQ(page_->StepResult(), way.stepResult);
    EXPECT_FALSE(FileExists(FixFile()));
    // Kind, DWORD and text of every row must match the readings taken before the loop.
    const tweaks::TweakReadings after = ReadTweaks();
    for (int row = 0; row < kTweakCount; ++row) {
      EXPECT_EQ(after[row].kind, before[row].kind) << row + 1;
      EXPECT_EQ(after[row].dword, before[row].dword) << row + 1;
      EXPECT_EQ(after[row].text, before[row].text) << row + 1;
    }
  }
}

// A key the registry editor may not write: Apply does not say the settings
// are saved but names the row, which shows what the registry holds.
TEST_F(TweaksPageTest, ARowTheRegistryEditorCannotWriteIsNamedAndShowsWhatTheRegistryHolds) {
  constexpr int kLocked = 2;  // row 3, the current user's key
  const struct {
    const char* name;
    std::optional<DWORD> held;  // row 3's value before
    bool wanted;                // what the user sets row 3 to
    bool shownAfter;
  } cases[] = {{"missing, set On", std::nullopt, true, false}, {"On, set Off", 1, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case clears all six values, since the previous case's Apply wrote the other rows.
    for (int row = 0; row < kTweakCount; ++row) RegDeleteValue(Root(row), Key(row), Value(row));
    if (c.held) RegWriteInt(Root(kLocked), Key(kLocked), Value(kLocked), static_cast<int32_t>(*c.held));
    // The lock is taken after the held value is written, so that value stays; it is lifted at the
    // end of each pass.
    const ValueWritesDenied locked(Root(kLocked), Key(kLocked));
    ASSERT_TRUE(locked.denied());
    ASSERT_FALSE(RegWriteInt(Root(kLocked), Key(kLocked), Value(kLocked), 7)) << "the key takes no value";

    page_->Show();
    driver_.Click(label("Label7a"));
    // Label7a sets every row On; for the "set Off" case, row 3's On picture is then clicked.
    if (!c.wanted) driver_.Click(picture(kLocked, "a"));
    driver_.Pump();
    EXPECT_EQ(page_->states()[kLocked], c.wanted);

    // The failing rows follow the message, counted from 1.
    EXPECT_EQ(Apply(), std::wstring(kNotSaved) + L" 3");
    TweakStates expected = {true, true, true, true, true, true};
    expected[kLocked] = c.shownAfter;
    ExpectRowsShow(expected);
    EXPECT_EQ(RegValueExists(Root(kLocked), Key(kLocked), Value(kLocked)), c.held.has_value());
    EXPECT_EQ(RegReadInt(Root(0), Key(0), Value(0)), 1) << "the other rows are written";
    EXPECT_EQ(RegReadStr(Root(5), Key(5), Value(5)), L"3000");
    // Closed so the next case's Show starts from the registry.
    page_->Close();
    driver_.Pump();
  }
}

// While Apply waits for the registry editor the page handles messages, but
// the clicks and keys that arrive then change nothing and do not close it;
// an editor that hangs is ended at its bound and no row counts as saved.
TEST_F(TweaksPageTest, WhileApplyWaitsThePageTakesNoClickAndAHungEditorSavesNoRow) {
  // The registry editor is replaced by one that hangs until ended.
  const RegeditStandIn hung(test::HungRegeditPath(), 1500);
  page_->Show();
  driver_.Click(label("Label7a"));
  driver_.Pump();
  // A TIMERPROC cannot capture, so the callback reaches the fixture through static variables. The
  // thread timer fires every 200 ms from the pump that Apply's wait runs, and counts only the
  // ticks that fall while the page is applying.
  static decltype(this) self = nullptr;
  static int clicksWhileApplying = 0;
  self = this;
  clicksWhileApplying = 0;
  const UINT_PTR meddler = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) {
    if (!self->page_->applying()) return;
    ++clicksWhileApplying;
    self->driver_.Click(self->picture(0, "a"));
    self->driver_.Click(*self->page_->button(kNext).label);
    self->driver_.PressKey(*self->page_, VK_ESCAPE);
  });
  const std::wstring report = Apply();
  KillTimer(nullptr, meddler);
  EXPECT_GE(clicksWhileApplying, 2);
  // Every row is named because none counts as saved after the editor is ended.
  EXPECT_EQ(report, std::wstring(kNotSaved) + L" 1, 2, 3, 4, 5, 6");
  EXPECT_TRUE(FormDriver::IsShowing(*page_));
  // Neither the Next click nor Esc closed the page, and the toggle clicks changed no row.
  EXPECT_EQ(page_->StepResult(), 0);
  ExpectRowsShow({false, false, false, false, false, false});
  // No hung editor is left running, and another thread can take the lock once Apply returns.
  EXPECT_FALSE(test::HungRegeditRuns());
  EXPECT_TRUE(test::AnotherThreadGetsRegFileLock());
  page_->Close();
}

TEST_F(TweaksPageTest, TheLinkBlinksThreeTimesAndHintsFollowTheMouse) {
  page_->Show();
  ASSERT_TRUE(page_->timer().Enabled());
  std::vector<ui::Colour> colours;
  // Six ticks alternate blue and grey, three blinks, after which the timer stops itself.
  for (int tick = 0; tick < 6; ++tick) {
    driver_.FireTimer(page_->timer());
    colours.push_back(label("Label7a").font_colour());
  }
  EXPECT_EQ(colours, (std::vector<ui::Colour>{kBlue, kGrey, kBlue, kGrey, kBlue, kGrey}));
  EXPECT_FALSE(page_->timer().Enabled());
  EXPECT_TRUE(label("Label7a").font().underline);
  // Label7b sits 8 pixels right of Label7a's right edge.
  EXPECT_EQ(label("Label7b").Left(), label("Label7a").Left() + label("Label7a").Width() + 8);

  EXPECT_EQ(picture(0, "a").hint(), L"On");
  EXPECT_EQ(picture(0, "b").hint(), L"Off");
  driver_.MoveMouse(label("Label2b"));
  driver_.Pump();
  EXPECT_EQ(label("HintLabel").caption(), L"ON mode leads to system reloading in case of major system failure.");
  driver_.MoveMouse(label("Label6b"));
  driver_.Pump();
  EXPECT_EQ(label("HintLabel").caption(), L"Automatic Service shut-down if stuck");
  // Hovering a button's "a" picture shows its "b" picture, only one button at a time; moving over
  // an empty part of the page hides them all.
  driver_.MoveMouse(*page_->button(kApply).a);
  driver_.Pump();
  EXPECT_EQ(label("HintLabel").caption(), L"All features recommended to be on");
  EXPECT_TRUE(page_->button(kApply).b->Visible());
  driver_.MoveMouse(*page_->button(kNext).a);
  driver_.Pump();
  EXPECT_TRUE(page_->button(kNext).b->Visible());
  EXPECT_FALSE(page_->button(kApply).b->Visible());
  driver_.MoveMouse(*page_, 250, 30);
  driver_.Pump();
  EXPECT_FALSE(page_->button(kNext).b->Visible());
  // The top of the page answers HTCAPTION, so dragging there moves the window.
  EXPECT_EQ(FormDriver::HitTest(*page_, 200, 20), HTCAPTION);
  page_->Close();
}

TEST_F(TweaksPageTest, TheCloseGlyphAsksBeforeQuittingAndF1AsksForTheHelpFile) {
  page_->Show();
  // No help file exists in the scratch folder, so F1 shows this box and the page stays open.
  driver_.WhenModal(L"Information", [](ui::Form& box) {
    EXPECT_EQ(dynamic_cast<ui::InfoBox&>(box).message(), L"Help file not found !");
    box.Close();
  });
  driver_.PressKey(*page_, VK_F1);
  ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet(); }));
  EXPECT_TRUE(FormDriver::IsShowing(*page_));

  // No (2) comes first so the page is still showing when Yes (1) is tried; only Yes closes it and
  // sets quitWizard.
  for (const int answer : {2, 1}) {
    driver_.WhenModal(L"Confirmation", [this, answer](ui::Form& box) {
      EXPECT_EQ(dynamic_cast<ui::ConfirmBox&>(box).message(), L"Are you sure to skip other steps ?");
      driver_.Click(*dynamic_cast<ui::ConfirmBox&>(box).button(answer).label);
    });
    driver_.Click(*page_->Find<ui::Picture>("CloseButton"));
    ASSERT_TRUE(driver_.PumpUntil([&] { return driver_.AllModalsMet(); }));
    driver_.Pump();
    EXPECT_EQ(FormDriver::IsShowing(*page_), answer == 2);
    EXPECT_EQ(kit_.wizard().quitWizard, answer == 1);
  }
}

// Language 6 gives the state labels font height 9; other languages, checked here with 1, get 13.
TEST(TweaksPageLanguage, TheStateLabelsTakeASmallerFontWithLanguageSix) {
  for (const std::int32_t language : {1, 6}) {
    SCOPED_TRACE(language);
    kit::testing::TestKit kit(language);
    TweaksPage page(kit.context());
    page.Create();
    for (int row = 0; row < kTweakCount; ++row) {
      EXPECT_EQ(page.Find<ui::Label>(RowName("Label", row, "a"))->font().height, language == 6 ? 9 : 13);
    }
  }
}

}  // namespace
}  // namespace tuvora::pages
