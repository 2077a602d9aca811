/*
 * Builds and runs the memory boost wizard page. It has a bar of used memory, a second bar for a
 * running flush, and links that start or stop the booster program and add or remove its value
 * under the Run key. Memory is read through readMemory_, and blocks come from blocks_: either the
 * ones passed in, as the gallery's FewBlocks, or the page's own VirtualBlocks. Label4bClick runs
 * memory::FlushMemory, whose per-block reports widen the second bar through BarProgress, then
 * reads memory again and adds the released percentage to the wizard totals. While a flush runs,
 * defragBusy_ turns the three links away and keeps a move over the skin from resetting the
 * buttons.
 */
#include "pages/memory/form/memory_page.h"

#include <shellapi.h>

#include <algorithm>

#include "common/booster_window.h"
#include "common/win32/files/text_file.h"
#include "common/win32/memory/memory_system.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "pages/memory/logic/memory_page_rules.h"
#include "ui/core/bitmap.h"

namespace tuvora::pages {

namespace {

constexpr ui::Colour kText = ui::Rgb(102, 102, 102);
constexpr ui::Colour kGrey = ui::Rgb(128, 128, 128);
constexpr ui::TextFont kRegular{L"Arial", 13, false, false, false, kText};
constexpr ui::TextFont kSmall{L"Arial", 12, false, false, false, kText};
constexpr ui::TextFont kLink{L"Arial", 13, true, false, true, kText};
// The page's own button numbers, as passed to AddStepButton and button().
constexpr int kBackButton = 1, kNextButton = 2;
// Right edge, in pixels, for the status captions Label5a and Label6a, left of the on/off images at
// 320.
constexpr int kStateRight = 305;
constexpr int kBarWidenStep = 2;
constexpr unsigned kFullBarPauseMs = 100;
// Caps each sleep in PumpingWait, so until() is checked at least this often.
constexpr unsigned kBoosterPollMs = 50;
// 8 points at 96 dots per inch, for the German memory texts.
constexpr int kEightPointPixels = 11;

// The booster counts as running whenever any top-level window has its title, as FindWindowW with a
// null class matches titles only.
bool BoosterWindowExists() { return FindWindowW(nullptr, kBoosterWindowTitle) != nullptr; }

// Waits ms, handling the page's messages meanwhile; until() ends it early.
void PumpingWait(unsigned ms, const std::function<bool()>& until) {
  // GetTickCount64 is 64 bits wide, so the deadline cannot wrap during a wait.
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    // Messages are handled before until() and the clock are checked, so even a 0 ms wait handles
    // messages and checks until() once.
    ui::Application::Instance().ProcessMessages();
    if (until && until()) return;
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    // With no handles, this sleeps until input arrives or the slice ends. The slice is the
    // remaining time capped at 50 ms: a 100 ms wait takes at least two slices, and any message
    // ends a slice early.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, kBoosterPollMs)),
                              QS_ALLINPUT);
  }
}

}  // namespace

// Widens the flush's bar by 2 pixels whenever the rounded percentage of the
// blocks done changes (the last value carries from the commit phase into the
// release phase), and pumps the page's messages after every block.
class MemoryPage::BarProgress final : public memory::FlushObserver {
 public:
  explicit BarProgress(MemoryPage& page)
      : full_(page.Find<ui::Picture>("ProgressBar2A")->Width()), bar_(*page.Find<ui::Picture>("ProgressBar2B")) {}
  // The bar grows by kBarWidenStep for each change of the step, whatever its size, and never past
  // full_. The phase is ignored, so a first release step equal to the last commit step does not
  // widen it.
  void BlockDone(memory::FlushPhase, std::int64_t index, std::int64_t count) override {
    const std::int32_t step = ProgressStep(index, count);
    if (step != last_) {
      last_ = step;
      bar_.SetWidth(std::min(full_, bar_.Width() + kBarWidenStep));
    }
    // Messages are handled after every block, changed or not, so the page repaints during a long
    // flush and can get clicks then. defragBusy_ is what turns those clicks away.
    ui::Application::Instance().ProcessMessages();
  }

 private:
  // Read once, from the empty bar's width when the flush starts.
  int full_;
  ui::Picture& bar_;
  std::int32_t last_ = -1;  // unset: the first block widens the bar
};

MemoryPage::MemoryPage(const kit::PageContext& context, MemoryReader readMemory, memory::BlockSource* blocks)
    : WizardPageForm(context, kit::WizardPageArgs(L"TForm6", L"Windows boost", kRegular), kText,
                     L"Help file not found !"),
      readMemory_(std::move(readMemory)),
      blocks_(blocks) {
  // An empty reader falls back to memory::ReadMemoryStatus. A null block source is replaced by a
  // VirtualBlocks that ownBlocks_ keeps for the page's lifetime.
  if (!readMemory_) readMemory_ = memory::ReadMemoryStatus;
  if (!blocks_) {
    ownBlocks_ = std::make_unique<memory::VirtualBlocks>();
    blocks_ = ownBlocks_.get();
  }
  SetClientSize(500, 499);
  kit::AddTextLabel(*this, "Label2a", {72, 143, 174, 15}, kSmall);
  kit::AddTextLabel(*this, "Label3a", {272, 143, 170, 15}, kSmall, ui::Alignment::Right);
  // Each bar is a pair in one place: B, the full bitmap, is drawn over A, the empty one, and B's
  // width sets the fill.
  ui::PictureArgs bar;
  bar.name = "ProgressBar1A";
  bar.bounds = {68, 164, 378, 23};
  Add<ui::Picture>(bar);
  bar.name = "ProgressBar1B";
  Add<ui::Picture>(bar);
  bar.name = "ProgressBar2A";
  bar.bounds = {68, 200, 378, 23};
  // The same args are reused, so ProgressBar2B is also made hidden; only a flush shows the pair.
  bar.visible = false;
  Add<ui::Picture>(bar);
  bar.name = "ProgressBar2B";
  Add<ui::Picture>(bar);
  // Label4a shares the flush bar's top and stays hidden until a flush shows its result there.
  kit::AddTextLabel(*this, "Label4a", {134, 200, 250, 15}, kSmall, ui::Alignment::Centre).Hide();
  kit::AddTextLabel(*this, "Label4b", {134, 232, 250, 16}, kLink, ui::Alignment::Centre, false, "Label4bClick");
  // Label5a and Label6a start at left 0 with zero width; CreateForm places them on kStateRight
  // once their captions are set.
  kit::AddTextLabel(*this, "Label5a", {0, 264, 0, 16}, kRegular, ui::Alignment::Right);
  // The on and off images share one square. RefreshBooster shows one of them, and both run the
  // same link as Label5c.
  kit::AddClickablePicture(*this, "Image1a", {320, 264, 16, 16}, "Label5cClick");
  kit::AddClickablePicture(*this, "Image1b", {320, 264, 16, 16}, "Label5cClick");
  kit::AddTextLabel(*this, "Label5b", {352, 264, 0, 16}, kRegular);
  kit::AddTextLabel(*this, "Label5c", {134, 294, 250, 16}, kLink, ui::Alignment::Centre, false, "Label5cClick");
  kit::AddTextLabel(*this, "Label6a", {0, 326, 0, 16}, kRegular, ui::Alignment::Right);
  kit::AddClickablePicture(*this, "Image2a", {320, 328, 16, 16}, "Label6cClick");
  kit::AddClickablePicture(*this, "Image2b", {320, 328, 16, 16}, "Label6cClick");
  kit::AddTextLabel(*this, "Label6b", {352, 326, 0, 16}, kRegular);
  kit::AddTextLabel(*this, "Label6c", {72, 364, 360, 16}, kLink, ui::Alignment::Centre, false, "Label6cClick");
  AddStepButton(kBackButton, 24, 458, kit::kStepBack);
  AddStepButton(kNextButton, 360, 458, kit::kStepNext);

  Publish("Label4bClick", &MemoryPage::Label4bClick);
  Publish("Label5cClick", &MemoryPage::Label5cClick);
  Publish("Label6cClick", &MemoryPage::Label6cClick);
}

MemoryPage::~MemoryPage() = default;

void MemoryPage::CreateForm() {
  kit::LoadPageHeader(*this, Text(L"Page5", L"BoostWindows", L"Boost Windows"),
                      Text(L"Page0", L"Hint5",
                           L"Use the Boost Windows unique option and observe a real rise in operation efficiency!"));
  Find<ui::Picture>("ProgressBar1A")->SetPicture(ui::Bitmap::FromResource(L"BarEmpty"));
  Find<ui::Picture>("ProgressBar1B")->SetPicture(ui::Bitmap::FromResource(L"BarFull"));
  Find<ui::Picture>("ProgressBar2A")->SetPicture(ui::Bitmap::FromResource(L"BarEmpty"));
  Find<ui::Picture>("ProgressBar2B")->SetPicture(ui::Bitmap::FromResource(L"BarFull"));
  for (const char* on : {"Image1a", "Image2a"}) Find<ui::Picture>(on)->SetPicture(ui::Bitmap::FromResource(L"TweakOn"));
  for (const char* off : {"Image1b", "Image2b"}) {
    Find<ui::Picture>(off)->SetPicture(ui::Bitmap::FromResource(L"TweakOff"));
  }
  // For language 2, the two memory captions drop from kSmall's 12 pixels to kEightPointPixels.
  if (context_.languageId == 2) {
    for (const char* label : {"Label2a", "Label3a"}) {
      ui::TextFont font = kSmall;
      font.height = kEightPointPixels;
      Find<ui::Label>(label)->SetFont(font);
    }
  }
  Find<ui::Label>("Label4b")->SetCaption(Text(L"Page5", L"DefragmentMemory", L"Defragment memory") + L"!");
  Find<ui::Label>("Label5a")->SetCaption(Text(L"Page5", L"BoostLoad", L"Zephrun: current status"));
  Find<ui::Label>("Label6a")->SetCaption(Text(L"Page5", L"BoostStartup", L"Zephrun autostartup is"));
  // Called after the captions are set, so placing works on the loaded texts.
  kit::PlaceRightEdge(*this, "Label5a", kStateRight);
  kit::PlaceRightEdge(*this, "Label6a", kStateRight);
  button(kBackButton).label->SetCaption(Text(L"Buttons", L"Back", L"Back"));
  button(kNextButton).label->SetCaption(Text(L"Buttons", L"Next", L"Next"));
  // Registering by name gives the booster, which registers the same name, the same message number.
  // Label5cClick posts it.
  boosterRestartMessage_ = RegisterWindowMessageW(kBoosterRestartMessageName);
}

void MemoryPage::ShowForm() {
  // Also run after each booster link, so those refreshes reset stepResult_ and defragBusy_ too.
  stepResult_ = kit::kStepShown;
  RefreshMemInfo();
  RefreshBooster();
  defragBusy_ = false;
}

void MemoryPage::RefreshBooster() {
  boosterRunning_ = BoosterWindowExists();
  Find<ui::Picture>("Image1a")->SetVisible(boosterRunning_);
  Find<ui::Picture>("Image1b")->SetVisible(!boosterRunning_);
  const std::wstring on = Text(L"Page5", L"ON", L"ON"), off = Text(L"Page5", L"OFF", L"OFF");
  Find<ui::Label>("Label5b")->SetCaption(boosterRunning_ ? on : off);
  Find<ui::Label>("Label5c")->SetCaption(boosterRunning_ ? Text(L"Page5", L"DisableZephrun", L"Disable Zephrun !")
                                                         : Text(L"Page5", L"RunZephrun", L"Run Zephrun!"));
  // Autostart is judged only by the value existing under the Run key, whatever path it holds.
  boosterAutostart_ = RegValueExists(HKEY_CURRENT_USER, kRunKey, kBoosterRunValue);
  Find<ui::Picture>("Image2a")->SetVisible(boosterAutostart_);
  Find<ui::Picture>("Image2b")->SetVisible(!boosterAutostart_);
  Find<ui::Label>("Label6b")->SetCaption(boosterAutostart_ ? on : off);
  Find<ui::Label>("Label6c")->SetCaption(
      boosterAutostart_ ? Text(L"Page5", L"RemoveFromStartup", L"Remove Zephrun from stastup list!")
                        : Text(L"Page5", L"AddToStartup", L"Add Zephrun to startup list!"));
}

void MemoryPage::RefreshMemInfo() {
  const memory::MemInfo info = memory::ComputeMemInfo(readMemory_());
  memTotalMB_ = info.totalMB;
  memFreeMB_ = info.freeMB;
  memUsedMB_ = info.usedMB;
  Find<ui::Label>("Label2a")->SetCaption(Text(L"Page5", L"UsedMemory", L"Used memory") + L" " +
                                         std::to_wstring(memUsedMB_) + L" Mb");
  Find<ui::Label>("Label3a")->SetCaption(Text(L"Page5", L"FreeMemory", L"Free memory") + L" " +
                                         std::to_wstring(memFreeMB_) + L" Mb");
  // At 100 percent UsedBarWidth gives 384, which min cuts to the empty picture's 378 from its
  // bounds.
  const int width = UsedBarWidth(UsedSharePercent(memUsedMB_, memTotalMB_));
  // 100 percent draws 384 pixels: the filled bar stays within its empty picture.
  Find<ui::Picture>("ProgressBar1B")->SetWidth(std::min(width, Find<ui::Picture>("ProgressBar1A")->Width()));
}

// ---- the flush

void MemoryPage::Label4bClick() {
  // Turns away a second click arriving through the messages handled during a flush.
  if (defragBusy_) return;
  // Whatever ends the flush, the bars, captions, cursor and busy flag come back.
  struct FlushEnd {
    MemoryPage& page;
    ~FlushEnd() { page.EndFlush(); }
  };
  // The block count is fixed from one memory reading before anything changes on screen.
  const std::int64_t blocks = memory::BoundedFlushBlocks(readMemory_(), kPageFlushPercent);
  ui::Application& app = ui::Application::Instance();
  app.SetScreenCursor(ui::Cursor::HourGlass);
  Find<ui::Label>("Label4a")->Hide();
  Find<ui::Picture>("ProgressBar2A")->Show();
  ui::Picture& bar = *Find<ui::Picture>("ProgressBar2B");
  bar.SetWidth(0);
  bar.Show();
  // Handling messages once here shows the hourglass and the empty bar before the flush blocks the
  // page.
  app.ProcessMessages();
  for (int number : {kBackButton, kNextButton}) button(number).label->SetFontColour(kGrey);
  // Free memory as last shown, from ShowForm or an earlier flush, not a fresh reading.
  const std::int64_t freeBefore = memFreeMB_;
  defragBusy_ = true;
  // From here on, any way out, whether a return or an exception, runs EndFlush in end's
  // destructor; normally that happens after the result is shown.
  const FlushEnd end{*this};

  BarProgress progress(*this);
  lastFlush_ = memory::FlushMemory(*blocks_, blocks, progress);

  // The bar is set full whatever steps the progress reached, then held for kFullBarPauseMs while
  // messages are handled.
  bar.SetWidth(Find<ui::Picture>("ProgressBar2A")->Width());
  PumpingWait(kFullBarPauseMs, {});
  RefreshMemInfo();
  // Can be negative when free memory fell during the flush, as the totals test shows.
  const std::int32_t released = ReleasedPercent(freeBefore, memFreeMB_, memTotalMB_);
  kit::WizardTotals& totals = context_.wizard.totals;
  // A saturated add, so repeated flushes cannot wrap the wizard's 32-bit total.
  totals.releasedMemoryPercent = kit::AddSaturated(totals.releasedMemoryPercent, released);
  ui::Label& result = *Find<ui::Label>("Label4a");
  result.SetCaption(std::to_wstring(released) + L" " +
                    Text(L"Page5", L"Result", L" % memory released!"));
  result.Show();
}

void MemoryPage::EndFlush() {
  // Only the bars are hidden; Label4a keeps showing the result.
  Find<ui::Picture>("ProgressBar2A")->Hide();
  Find<ui::Picture>("ProgressBar2B")->Hide();
  for (int number : {kBackButton, kNextButton}) button(number).label->SetFontColour(ui::kCaptionRest);
  ui::Application::Instance().SetScreenCursor(ui::Cursor::Default);
  ui::Application::Instance().ProcessMessages();
  defragBusy_ = false;
}

// ---- the booster's links

void MemoryPage::Label5cClick() {
  if (defragBusy_) return;
  // A running booster is asked to close with the registered message. PostMessageW does not wait,
  // so WaitForBooster polls until the window is gone or boosterWaitMs_ has passed.
  if (HWND booster = FindWindowW(nullptr, kBoosterWindowTitle)) {
    PostMessageW(booster, boosterRestartMessage_, kBoosterCloseCode, 0);
    WaitForBooster(false);
  } else {
    // Started from this program's own folder by its full name, never the working directory.
    const std::wstring exe = ExecutableFolder() + kBoosterExe;
    // A missing program is reported and the page is left unchanged, without a refresh.
    if (!FileExists(exe)) {
      context_.Inform(Text(L"Page5", L"FileNotFound", L"File TuvoraBooster.exe not found !"));
      return;
    }
    // SW_SHOWNOACTIVATE starts the booster without taking focus from the page.
    ShellExecuteW(handle(), L"open", exe.c_str(), nullptr, nullptr, SW_SHOWNOACTIVATE);
    WaitForBooster(true);
  }
  // Refreshes whether or not the wait saw the change, so the captions show the actual state.
  ShowForm();
}

void MemoryPage::WaitForBooster(bool running) {
  // Ends as soon as the window's presence matches running, or after boosterWaitMs_.
  PumpingWait(boosterWaitMs_, [running] { return BoosterWindowExists() == running; });
}

void MemoryPage::Label6cClick() {
  if (defragBusy_) return;
  // Chooses by the state cached in the last refresh, not by a fresh registry read.
  if (boosterAutostart_) {
    RegDeleteValue(HKEY_CURRENT_USER, kRunKey, kBoosterRunValue);
  } else {
    // Quoted, so a folder with blanks cannot start a different program.
    RegWriteStr(HKEY_CURRENT_USER, kRunKey, kBoosterRunValue, L"\"" + ExecutableFolder() + kBoosterExe + L"\"");
  }
  ShowForm();
}

// ---- highlights

void MemoryPage::WndImageMouseMove() {
  // Skipped during a flush, while Back and Next stay greyed.
  if (!defragBusy_) ResetButtons();
}

}  // namespace tuvora::pages
