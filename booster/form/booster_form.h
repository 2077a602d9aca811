// The booster's hidden main window TForm1, titled "TuvoraBooster" (the title
// the memory boost page finds): its two timers, the tray icon with its hint
// and pop-up menu, the restart message, and the flush with its colour.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "booster/core/booster_logic.h"
#include "booster/form/tray_icon.h"
#include "common/booster_window.h"
#include "common/memory_flush.h"
#include "ui/core/form.h"
#include "ui/core/language.h"
#include "ui/core/timer.h"

namespace tuvora::booster {

inline constexpr COLORREF kTrayRestColour = RGB(204, 204, 204);
inline constexpr COLORREF kTrayFlushColour = RGB(255, 204, 102);

// What the booster asks of the machine besides the priorities: the foreground
// window, memory, load, blocks to flush with, and the shell that starts the
// main program.
struct ForegroundWindow {
  std::uintptr_t window = 0;  // 0: none
  std::uint32_t processId = 0;
  std::wstring title;
};

class BoosterMachine : public BoosterSystem {
 public:
  virtual ForegroundWindow ReadForeground() = 0;
  virtual memory::MemoryStatus ReadMemory() = 0;
  virtual memory::BlockSource& Blocks() = 0;
  virtual void OpenProgram(const std::wstring& file, const std::wstring& workingDir) = 0;
};

// The real machine.
std::unique_ptr<BoosterMachine> MakeWinBoosterMachine();

class BoosterForm final : public ui::Form {
 public:
  explicit BoosterForm(BoosterMachine& machine);
  ~BoosterForm() override;

  // Tests and the tray call these as the menu and the hint do.
  void Item1Click();
  void Item2Click();
  void TrayMouseMove();
  void MemTimerEvent();
  void ProcessTimerEvent();

  const BoosterLogic& logic() const { return logic_; }
  const TrayIcon& tray() const { return *tray_; }
  UINT restartMessage() const { return restartMessage_; }
  const std::wstring& boosterDir() const { return boosterDir_; }
  bool closed() const { return closed_; }
  std::int64_t flushes() const { return flushes_; }
  const memory::FlushResult& lastFlush() const { return lastFlush_; }

 private:
  void CreateForm();
  void CloseForm(ui::CloseAction& action);
  void TrayMessage(ui::Message& message);
  void MessageEvents(MSG& message, bool& handled);
  void ShowTrayMenu();
  void MemDefrag(std::int32_t percent);
  void FinishFlush();
  std::wstring Text(const wchar_t* section, const wchar_t* key, const wchar_t* english) const {
    return texts_->Read(section, key, english);
  }

  BoosterMachine& machine_;
  BoosterLogic logic_;
  std::unique_ptr<ui::Texts> texts_;
  std::unique_ptr<TrayIcon> tray_;
  std::wstring boosterDir_;
  UINT restartMessage_ = 0;
  bool closed_ = false;
  std::int64_t flushes_ = 0;
  memory::FlushResult lastFlush_;
};

}  // namespace tuvora::booster
