/*
 * The booster's hidden window joins the machine, the logic and the tray icon. A 500 ms timer reads
 * the foreground window and passes it to BoosterLogic::ProcessTick. A 4000 ms timer passes a fresh
 * load sample and memory figures to MemoryTimerTick, then shows the new free percentage or starts
 * a flush. Handlers are bound by name through Publish in the constructor. CreateForm builds the
 * tray icon the handlers write to. A flush marks the logic busy, so both timers and a close
 * request are turned away until FinishFlush clears it.
 */
#include "booster/form/booster_form.h"

#include <shellapi.h>

#include "booster/win32/booster_system.h"
#include "common/language_files.h"
#include "common/win32/memory/memory_system.h"
#include "common/win32/owned_handle.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"

namespace tuvora::booster {

namespace {

// The tray icon's callback message; its lparam carries the mouse message that TrayMessage switches
// on.
constexpr UINT kTrayCallback = WM_APP + 1;
constexpr UINT kTrayId = 1;
// Menu ids must be non-zero: with TPM_RETURNCMD, TrackPopupMenu answers 0 when nothing was chosen.
constexpr UINT_PTR kItemRunTuvora = 1;
constexpr UINT_PTR kItemClose = 2;
// TrayIcon cuts the hint again, to its own shorter limit.
constexpr std::size_t kHintLimit = 255;

class WinBoosterMachine final : public BoosterMachine {
 public:
  std::uint64_t NowMs() override { return system_.NowMs(); }
  std::int32_t SampleLoad() override { return system_.SampleLoad(); }
  std::unique_ptr<ProcessPriority> OpenProcess(std::uint32_t processId) override {
    return system_.OpenProcess(processId);
  }
  // With no foreground window, the window stays 0, and ProcessTick ignores a 0 window; the caption
  // buffer holds 255 characters and the terminator.
  ForegroundWindow ReadForeground() override {
    ForegroundWindow foreground;
    HWND window = GetForegroundWindow();
    if (!window) return foreground;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    wchar_t caption[256] = {};
    GetWindowTextW(window, caption, 256);
    return {reinterpret_cast<std::uintptr_t>(window), processId, caption};
  }
  memory::MemoryStatus ReadMemory() override { return memory::ReadMemoryStatus(); }
  memory::BlockSource& Blocks() override { return blocks_; }
  void OpenProgram(const std::wstring& file, const std::wstring& workingDir) override {
    ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, workingDir.c_str(), SW_SHOWNORMAL);
  }

 private:
  WinBoosterSystem system_;
  memory::VirtualBlocks blocks_;
};

// Pumps the booster's messages after every block, so the tray stays usable.
class PumpEveryBlock final : public memory::FlushObserver {
 public:
  // The phase and counts are not needed; pumping lets the tray hint and menu answer during a
  // flush, while both timers return early on the busy flag.
  void BlockDone(memory::FlushPhase, std::int64_t, std::int64_t) override {
    ui::Application::Instance().ProcessMessages();
  }
};

ui::FormArgs BoosterArgs() {
  ui::FormArgs args;
  args.class_name = L"TForm1";
  args.caption = kBoosterWindowTitle;
  args.client_width = 175;
  args.client_height = 39;
  args.on_create = "CreateForm";
  args.on_close = "CloseForm";
  args.messages = {{kTrayCallback, "TrayMessage"}};
  return args;
}

}  // namespace

std::unique_ptr<BoosterMachine> MakeWinBoosterMachine() { return std::make_unique<WinBoosterMachine>(); }

// texts_ starts as the English texts, so Text works before CreateForm loads the language file; the
// one TimerArgs is reused, so the second timer overwrites every field the first set.
BoosterForm::BoosterForm(BoosterMachine& machine)
    : ui::Form(BoosterArgs()), machine_(machine), logic_(machine), texts_(std::make_unique<ui::EnglishTexts>()) {
  ui::TimerArgs timer;
  timer.name = "ProcessTimer";
  timer.interval = 500;
  timer.on_timer = "ProcessTimerEvent";
  Add<ui::Timer>(timer);
  timer.name = "MemTimer";
  timer.interval = 4000;
  timer.on_timer = "MemTimerEvent";
  Add<ui::Timer>(timer);
  Publish("CreateForm", &BoosterForm::CreateForm);
  Publish("CloseForm", &BoosterForm::CloseForm);
  Publish("TrayMessage", &BoosterForm::TrayMessage);
  Publish("ProcessTimerEvent", &BoosterForm::ProcessTimerEvent);
  Publish("MemTimerEvent", &BoosterForm::MemTimerEvent);
}

// The hook's lambda captures this, so it is removed before the form goes.
BoosterForm::~BoosterForm() {
  ui::Application::Instance().SetMessageHook(nullptr);
  tray_.reset();
}

void BoosterForm::CreateForm() {
  // Without its final backslash, as the paths below add one.
  boosterDir_ = ProgramFolder();
  if (!boosterDir_.empty()) boosterDir_.pop_back();
  // Language 0 is used when the setting is absent.
  std::int32_t languageId = 0;
  if (RegValueExists(HKEY_CURRENT_USER, kSettingsKey, kLanguageSetting)) {
    languageId = RegReadInt(HKEY_CURRENT_USER, kSettingsKey, kLanguageSetting);
  }
  texts_ = std::make_unique<ui::IniTexts>(boosterDir_ + L"\\" + std::wstring(LanguageFileName(languageId)));
  restartMessage_ = RegisterWindowMessageW(kBoosterRestartMessageName);
  // The hook sees every message; MessageEvents acts only on the restart message carrying the close
  // code.
  ui::Application::Instance().SetMessageHook([this](MSG& message, bool& handled) { MessageEvents(message, handled); });
  tray_ = std::make_unique<TrayIcon>(handle(), kTrayId, kTrayCallback);
  tray_->Show();
  // Run once at once, so the tray shows the free percentage without waiting 4 seconds for the
  // timer.
  MemTimerEvent();
}

void BoosterForm::MessageEvents(MSG& message, bool& handled) {
  // A 0 here means registration failed; without the check, WM_NULL, which is 0 and which
  // ShowTrayMenu posts, would be taken as the restart message.
  if (message.message != restartMessage_ || restartMessage_ == 0) return;
  if (message.wParam == kBoosterCloseCode) {
    handled = true;
    Close();
  }
}

void BoosterForm::CloseForm(ui::CloseAction& action) {
  // A close request during a flush is dropped, not deferred.
  if (logic_.defragmenting()) {
    action = ui::CloseAction::None;
    return;
  }
  // The raised process gets its old class back before the booster goes.
  logic_.ReturnLastPriority();
  closed_ = true;
}

void BoosterForm::TrayMessage(ui::Message& message) {
  switch (static_cast<UINT>(message.lparam)) {
    case WM_MOUSEMOVE:
      TrayMouseMove();
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      ShowTrayMenu();
      break;
    default:
      break;
  }
}

void BoosterForm::TrayMouseMove() {
  std::wstring hint;
  if (logic_.defragmenting()) {
    hint = Text(L"Page5", L"DefragmentMemory", L"Defragment memory") + L"...";
  } else {
    // A fresh sample covers the time since the previous one, which may have been a timer's.
    logic_.SetCpuLoad(machine_.SampleLoad());
    hint = Text(L"Page5", L"FreeMemory", L"Free memory") + L" " + tray_->look().text + L" %\r" +
           Text(L"Page5", L"ProcPercent", L"Processor load") + L" " + std::to_wstring(logic_.cpuLoad()) + L" %";
  }
  if (hint.size() > kHintLimit) hint.resize(kHintLimit);
  tray_->SetHint(std::move(hint));
}

void BoosterForm::ShowTrayMenu() {
  win32::Menu menu(CreatePopupMenu());
  if (!menu) return;
  AppendMenuW(menu.get(), MF_STRING, kItemRunTuvora, Text(L"Page5", L"RunTuvora", L"Run Tuvora").c_str());
  AppendMenuW(menu.get(), MF_STRING, kItemClose, Text(L"Buttons", L"Close", L"Close").c_str());
  POINT at{};
  GetCursorPos(&at);
  // The menu of a hidden window closes on a click elsewhere only when that window is in front.
  SetForegroundWindow(handle());
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(
      menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, handle(), nullptr));
  // Posted after the menu returns, together with SetForegroundWindow above.
  PostMessageW(handle(), WM_NULL, 0, 0);
  if (chosen == kItemRunTuvora) Item1Click();
  if (chosen == kItemClose) Item2Click();
}

void BoosterForm::Item1Click() {
  // Nothing starts while a window with the main program's title exists.
  if (FindWindowW(nullptr, kMainProgramTitle) != nullptr) return;
  // Started in the booster's folder, which is also its own: it finds its files there either way.
  machine_.OpenProgram(boosterDir_ + L"\\Tuvora.exe", boosterDir_);
}

void BoosterForm::Item2Click() { Close(); }

void BoosterForm::ProcessTimerEvent() {
  if (logic_.defragmenting()) return;
  const ForegroundWindow foreground = machine_.ReadForeground();
  logic_.ProcessTick(foreground.window, foreground.processId, foreground.title);
}

void BoosterForm::MemTimerEvent() {
  if (logic_.defragmenting()) return;
  // A tray text comes back only when the free percentage changed since the last one shown.
  const MemoryTick tick = logic_.MemoryTimerTick(machine_.SampleLoad(), memory::ComputeMemInfo(machine_.ReadMemory()));
  if (tick.trayPercent) tray_->SetText(std::to_wstring(*tick.trayPercent));
  if (tick.flushPercent) MemDefrag(*tick.flushPercent);
}

// Locals are destroyed in reverse order: the own priority is lowered first, then FlushEnd runs
// FinishFlush, even when FlushMemory throws.
void BoosterForm::MemDefrag(std::int32_t percent) {
  // Whatever ends the flush, the colour, the figures and the busy flag come back,
  // and the own priority returns to normal.
  struct FlushEnd {
    BoosterForm& form;
    ~FlushEnd() { form.FinishFlush(); }
  };
  logic_.BeginFlush();
  const FlushEnd end{*this};
  const OwnPriorityRaise high;
  tray_->SetBackground(kTrayFlushColour);
  PumpEveryBlock pump;
  // Counted before the flush, so a flush that throws is counted too.
  ++flushes_;
  lastFlush_ = memory::FlushMemory(machine_.Blocks(), memory::BoundedFlushBlocks(machine_.ReadMemory(), percent), pump);
}

void BoosterForm::FinishFlush() {
  tray_->SetBackground(kTrayRestColour);
  // EndFlush clears the busy flag, moves the threshold and restarts the 10-second hold-off; it
  // also records the free percentage as last shown, so the next tick does not repeat this text.
  const std::int32_t freePercent = logic_.EndFlush(memory::ComputeMemInfo(machine_.ReadMemory()));
  tray_->SetText(std::to_wstring(freePercent));
}

}  // namespace tuvora::booster
