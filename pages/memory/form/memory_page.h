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
#include "pages/kit/page_kit.h"
#include "ui/core/skin_form.h"

namespace tuvora::pages {

inline constexpr wchar_t kBoosterRunValue[] = L"TuvoraBooster";
inline constexpr wchar_t kBoosterExe[] = L"TuvoraBooster.exe";

class MemoryPage final : public ui::SkinForm, public kit::WizardPage {
 public:
  using MemoryReader = std::function<memory::MemoryStatus()>;
  // readMemory and blocks default to the machine's (GlobalMemoryStatusEx and
  // committed virtual memory); tests give their own.
  explicit MemoryPage(const kit::PageContext& context, MemoryReader readMemory = {},
                      memory::BlockSource* blocks = nullptr);
  ~MemoryPage() override;

  void ShowModal() override { ui::SkinForm::ShowModal(); }
  std::int32_t StepResult() const override { return stepResult_; }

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

  void CreateForm();
  void ShowForm();
  void Label4bClick();
  void Label5cClick();
  void Label6cClick();
  void Button1Click();
  void Button2Click();
  void CloseButtonClick() { Close(); }
  void HelpButtonClick();
  void FormKeyDown(ui::Component& sender, ui::KeyEvent& key);
  void CloseForm(ui::CloseAction& action);
  void Button1MouseMove() { Hover(1); }
  void Button2MouseMove() { Hover(2); }
  void WndImageMouseMove();

  void RefreshBooster();
  void WaitForBooster(bool running);
  void Hover(int number);
  void EndFlush();
  void PlaceRightEdge(const char* label, int right);
  std::wstring Text(const wchar_t* section, const wchar_t* key, const wchar_t* english) const {
    return context_.Text(section, key, english);
  }

  kit::PageContext context_;
  MemoryReader readMemory_;
  memory::BlockSource* blocks_;
  std::unique_ptr<memory::BlockSource> ownBlocks_;
  unsigned boosterWaitMs_ = 1000;
  UINT boosterRestartMessage_ = 0;
  std::int64_t memTotalMB_ = 0, memFreeMB_ = 0, memUsedMB_ = 0;
  bool defragBusy_ = false;
  bool boosterRunning_ = false;
  bool boosterAutostart_ = false;
  std::int32_t stepResult_ = 0;
  memory::FlushResult lastFlush_;
};

}  // namespace tuvora::pages
