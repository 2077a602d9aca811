// The disk cleaner page TForm4a: Scan runs the cleaning steps counting,
// Clean runs them again deleting (files at once, registry items after their
// undo record is saved), Undo opens the undo manager. The steps themselves
// are the cleaner library's CleanRun; this form drives and shows it, and is
// the run's host: its busy flag, its message pump, its hint and counters.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/cleaner/steps/cleaning_steps.h"
#include "pages/kit/wizard_page_form.h"
#include "ui/controls/common_controls.h"
#include "ui/core/timer.h"

namespace tuvora::pages {

// One row of a Scan or a Clean: a cleaning step and the hint shown before it.
struct CleanerStep {
  enum class Kind { CacheFolder, EmptyKeys, StaleValues };
  Kind kind = Kind::CacheFolder;
  std::wstring hint;                         // HintLabel before the step; empty leaves it as it is
  std::wstring folder;                       // CacheFolder: ends in a backslash
  cleaner::SoftwareTree tree;                // EmptyKeys
  RegRoot root = RegRoot::CurrentUser;       // StaleValues: the walk's root and start key
  std::wstring key;
};
using CleanerSteps = std::vector<CleanerStep>;
CleanerStep CacheFolderStep(std::wstring folder);
CleanerStep EmptyKeysStep(cleaner::SoftwareTree tree);
CleanerStep StaleValuesStep(std::wstring hint, RegRoot root, std::wstring key);

// The page's steps in order: the cache folder, the empty keys of the current
// user, the local machine and the users root, then the stale values of the
// three. A scan starts the walks at "\SOFTWARE\", a clean at "\Software\"
// (the paths in the lists and the undo file follow). The users root's two
// steps are left out when fixedUserSid cannot name its tree.
CleanerSteps PageCleanerSteps(cleaner::CleanMode mode, const std::wstring& cacheFolder,
                              const std::wstring& fixedUserSid);

class CleanerPage final : public kit::WizardPageForm, private cleaner::CleanerHost {
 public:
  using StepsFor = std::function<CleanerSteps(cleaner::CleanMode)>;
  using FoldersFor = std::function<ProgramFolders()>;
  // showUndoManager opens the undo manager modally. steps gives each run its
  // steps; by default PageCleanerSteps over the internet cache folder and the
  // FixedUserSid setting (tests give scratch keys instead). findFolders works
  // the program's folders out again each time the page is shown: InitPaths
  // unless told (tests point the undo folder elsewhere).
  CleanerPage(const kit::PageContext& context, std::function<void()> showUndoManager, StepsFor steps = {},
              FoldersFor findFolders = {});
  ~CleanerPage() override;

  // The folders the page works in: the context's until it is first shown.
  const ProgramFolders& folders() const { return folders_; }

  bool busy() const { return cleanerBusy_; }
  bool scanDone() const { return scanDone_; }
  bool aviAvailable() const { return aviAvailable_; }
  std::int64_t tempFileCount() const { return tempFileCount_; }
  std::uint64_t tempFileBytes() const { return tempFileBytes_; }
  std::int64_t registryItemCount() const { return registryItemCount_; }
  const std::vector<std::wstring>& tempFileList() const { return tempFileList_; }
  const std::vector<std::wstring>& registryItemList() const { return registryItemList_; }
  using kit::WizardPageForm::blinkTarget;
  ui::Timer& timer() { return *blinkTimer_; }
  ui::Timer& aviTimer() { return *aviTimer_; }
  ui::AviPlayer& player() { return *player_; }

 private:
  void CreateForm() override;
  void ShowForm() override;
  bool Busy() const override { return cleanerBusy_; }
  void PageClosed() override;
  void Hover(int number) override;
  void WndImageMouseMove() override;
  void AviTimerEvent();
  void Button2Click();  // Undo
  void Button3Click();  // Scan / Stop
  void Button4Click();  // Clean / Stop
  void Label1cClick() { ShowDetails(tempFileList_); }
  void Label2cClick() { ShowDetails(registryItemList_); }

  // The run's host.
  bool Running() override { return cleanerBusy_; }
  void Pump() override;
  void ShowFolder(const std::wstring& folder) override;
  void CountsChanged() override;

  void ResetCounts();
  void ShowCounts();
  void SetCaptionColours(std::initializer_list<int> buttons, ui::Colour colour);
  void BeginRun(int stopButton, std::initializer_list<int> greyButtons);
  void RunSteps(cleaner::CleanMode mode);
  void EndRun();
  void OfferCancel();
  void ShowDetails(const std::vector<std::wstring>& lines);

  std::wstring PleaseScan() const { return Text(L"Page2", L"Message1", L"Please click \"Scan\" button!"); }

  std::function<void()> showUndoManager_;
  StepsFor steps_;
  FoldersFor findFolders_;
  ProgramFolders folders_;
  std::unique_ptr<cleaner::CleanRun> run_;
  std::unique_ptr<ui::AviPlayer> player_;
  ui::Timer* aviTimer_ = nullptr;
  bool cleanerBusy_ = false;
  bool scanDone_ = false;
  bool aviAvailable_ = false;
  std::int64_t tempFileCount_ = 0;
  std::uint64_t tempFileBytes_ = 0;
  std::int64_t registryItemCount_ = 0;
  std::vector<std::wstring> tempFileList_, registryItemList_;
  unsigned long long lastPump_ = 0;
};

}  // namespace tuvora::pages
