// The memory boost page TForm6, the wizard's fifth: the used and free physical
// memory with a bar, a one-off memory flush ("Defragment memory!") with its
// result added to the wizard's released-memory total, and the booster's
// links: start or close TuvoraBooster, add or remove its Run value. The flush
// is the one the booster runs (common/memory_flush.h), bounded the same way;
// what the page draws of it is in logic/memory_page_rules.h.
#pragma once

#include <cstdint>
#include <functional>

#include "common/memory_flush.h"
#include "common/memory_math.h"
#include "pages/kit/wizard_page_form.h"

namespace tuvora::pages {

inline constexpr wchar_t kBoosterRunValue[] = L"TuvoraBooster";
inline constexpr wchar_t kBoosterExe[] = L"TuvoraBooster.exe";

class MemoryPage final : public kit::WizardPageForm {
 public:
  using MemoryReader = std::function<memory::MemoryStatus()>;
  // readMemory and blocks default to the machine's (GlobalMemoryStatusEx and
  // committed virtual memory); tests give their own.
  explicit MemoryPage(const kit::PageContext& context, MemoryReader readMemory = {},
                      memory::BlockSource* blocks = nullptr);
  ~MemoryPage() override;

  // Reads the memory figures and draws them.
  void RefreshMemInfo();
  // The longest wait for the booster's window to come or go after a link click
  // (1000 ms; it ends as soon as the window has).
  void SetBoosterWait(unsigned milliseconds) { boosterWaitMs_ = milliseconds; }

  bool defragBusy() const { return defragBusy_; }
  bool boosterRunning() const { return boosterRunning_; }
  bool boosterAutostart() const { return boosterAutostart_; }
  const memory::FlushResult& lastFlush() const { return lastFlush_; }

 private:
  class BarProgress;

  void CreateForm() override;
  void ShowForm() override;
  bool Busy() const override { return defragBusy_; }
  // The Close glyph closes the page without a question.
  void CloseButtonClick() override { Close(); }
  void WndImageMouseMove() override;
  void Label4bClick();
  void Label5cClick();
  void Label6cClick();

  void RefreshBooster();
  void WaitForBooster(bool running);
  void EndFlush();

  MemoryReader readMemory_;
  memory::BlockSource* blocks_;
  std::unique_ptr<memory::BlockSource> ownBlocks_;
  unsigned boosterWaitMs_ = 1000;
  UINT boosterRestartMessage_ = 0;
  std::int64_t memTotalMB_ = 0, memFreeMB_ = 0, memUsedMB_ = 0;
  bool defragBusy_ = false;
  bool boosterRunning_ = false;
  bool boosterAutostart_ = false;
  memory::FlushResult lastFlush_;
};

}  // namespace tuvora::pages
