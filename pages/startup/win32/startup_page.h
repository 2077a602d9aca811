// The startup manager page and its detail wizard without their windows: the
// handlers' logic over the page's state, asking the window for what only a
// window can do (message boxes, the shell, showing rows) through a small
// host interface, so every handler runs in tests with a fake host.
//
// The page binds the scanning engine when it is created and is the engine's
// notifier: every row whose file exists is scanned, a verdict makes the row
// Virus and asks for the file's disinfection at once. Without the engine a
// row whose file exists stays User choice.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/win32/program/folders.h"
#include "engine/api/zarnkit.h"
#include "pages/startup/engine/zarnkit_binding.h"
#include "pages/startup/logic/detail_list.h"
#include "pages/startup/logic/engine_verdict.h"
#include "pages/startup/logic/judge.h"
#include "pages/startup/logic/startup_list.h"
#include "pages/startup/win32/startup_removal.h"
#include "pages/startup/win32/version_details.h"

namespace tuvora::startup {

// What both windows ask of their form.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Texts of the language file: section, key, English default.
  virtual std::wstring Text(std::wstring_view section, std::wstring_view key, std::wstring_view englishDefault) = 0;
  // The confirmation box: true only for Yes (answer 1).
  virtual bool Confirm(const std::wstring& text) = 0;
  // The information box.
  virtual void Inform(const std::wstring& text) = 0;
  // The shell's "open" verb in a normal window; its answer is not used.
  virtual void OpenWithShell(const std::wstring& target) = 0;
};

class StartupPageHost : public WindowHost {
 public:
  // One turn of the window's message pump.
  virtual void PumpMessages() = 0;
  // The list view shows these rows, without marks yet.
  virtual void ShowRows(const StartupList& list) = 0;
  // The row's mark icon.
  virtual void ShowMark(size_t row, StartupMark mark) = 0;
  // The detail wizard, modal; it returns when the wizard is closed.
  virtual void ShowDetailWizard() = 0;
  // The hourglass (on) while the engine loads its bases, then the default cursor.
  virtual void ShowBusyCursor(bool on) = 0;
};

// The base list the page loads into the engine, in the program folder.
inline constexpr wchar_t kBaseListFileName[] = L"zarn.set";

// The text a failed removal shows (section Page1).
inline constexpr wchar_t kDeleteFailedKey[] = L"DeleteFailed";
inline constexpr wchar_t kDeleteFailedText[] = L"The program could not be removed from startup list!";

class StartupPage {
 public:
  // details: the detail wizard's entries, which the page fills before it
  // shows the wizard; removal: the removals it shares with the wizard;
  // folders: the program's (the base list, help, the judge's folders);
  // windowsMajorVersion: the system's, 0 when unknown.
  StartupPage(StartupPageHost& host, DetailList& details, StartupRemoval& removal, const ProgramFolders& folders,
              int windowsMajorVersion);
  StartupPage(const StartupPage&) = delete;
  StartupPage& operator=(const StartupPage&) = delete;

  // Window created: the Startup folders, the user's name, then the engine
  // bound and, when the program folder holds the base list, set up (busy meanwhile):
  // the bases loaded, extra verdicts on, archives and mail off.
  void Create();
  // Window destroyed (program end): the engine released, its library freed.
  void Destroy();
  // The window is about to appear: busy until Show rebuilds the list once
  // the window is visible, so no handler acts on the rows of last time.
  void PrepareShow() { busy_ = true; }
  // Not busy, then the whole list rebuilt.
  void Show();
  // Rebuilds and judges every row; busy meanwhile.
  void Refresh();
  // Judges one row (nothing for an index outside the list).
  void AnalyzeItem(size_t index);

  // The handlers; selected is the list view's selected row.
  void DeleteSelected(std::optional<size_t> selected);
  void OpenDetailWizard();
  void OpenFolder(std::optional<size_t> selected);
  void Launch(std::optional<size_t> selected);
  void Help();
  // The Close image: true when the user confirmed skipping the other steps
  // (the caller sets the quit flag and closes the page).
  bool ConfirmSkip();
  // Whether the window may close: never while busy. The rows stay until
  // the next showing rebuilds them.
  bool Close();

  bool busy() const { return busy_; }
  // The online update holds the page busy while it fetches the manifest's files.
  void SetBusy(bool busy) { busy_ = busy; }
  const StartupList& list() const { return list_; }
  DetailList& details() { return details_; }
  const FileProbe& probe() const { return probe_; }
  const std::wstring& userName() const { return userName_; }
  // The file probe (tests point it at their own folders).
  void SetProbe(FileProbe probe) { probe_ = std::move(probe); }
  // The folder Create loads Zarnkit4.dll from; empty (the default) is the
  // program's own folder.
  void SetEngineFolder(std::wstring folder) { engineFolder_ = std::move(folder); }
  const ZarnkitBinding& engine() const { return engine_; }
  // The page as the engine's notifier (reference counting off: the page
  // lives as long as the engine binding).
  zarnkit::IZarnNotifier& notifier() { return notifier_; }

 private:
  // What the engine's callbacks do; no exception leaves them for the engine.
  class EngineNotifier final : public zarnkit::IZarnNotifier {
   public:
    explicit EngineNotifier(StartupPage& page) : page_(page) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(-1); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(-1); }
    zarnkit::Bool8 STDMETHODCALLTYPE Terminated() override { return zarnkit::kFalse; }
    zarnkit::Bool8 STDMETHODCALLTYPE BeforeScan(zarnkit::IFileInfo*) override { return zarnkit::kTrue; }
    void STDMETHODCALLTYPE ContainerOpened(zarnkit::IFileInfo*) override {}
    // No member of a container and no mail file is taken apart: only a file's own verdict counts.
    zarnkit::Bool8 STDMETHODCALLTYPE BeforeExtract(zarnkit::IFileInfo*) override { return zarnkit::kFalse; }
    void STDMETHODCALLTYPE AfterExtract(zarnkit::IFileInfo*) override {}
    void STDMETHODCALLTYPE AfterScan(zarnkit::IFileInfo* object) override;
    void STDMETHODCALLTYPE AfterDisinfect(zarnkit::IFileInfo* object) override;

   private:
    StartupPage& page_;
  };

  std::wstring PageText(std::wstring_view key, std::wstring_view englishDefault);
  const StartupRow* Selected(std::optional<size_t> selected) const;
  void BindEngine();
  void JudgeRow(size_t index, const FileProbe& probe);
  void SetRowMark(size_t index, StartupMark mark);
  // Hands the row's file to the engine, the page as notifier.
  void ScanRow(size_t index, const std::wstring& file);
  void OnAfterScan(zarnkit::IFileInfo* object);

  StartupPageHost& host_;
  StartupRemoval& removal_;
  const ProgramFolders& folders_;
  int windowsMajorVersion_;
  FileProbe probe_;
  StartupList list_;
  DetailList& details_;
  std::wstring userName_;
  bool busy_ = false;
  std::wstring engineFolder_;
  ZarnkitBinding engine_;
  EngineNotifier notifier_{*this};
  // The row whose file the engine is judging; none outside a scan request.
  std::optional<size_t> scanItemIndex_;
  DisinfectionNesting disinfections_;
};

// What the detail wizard shows of one entry; empty fields when there is none.
struct DetailView {
  bool hasEntry = false;
  std::wstring program;
  std::wstring shownLocation;  // the converted command (the form shortens it to fit)
  std::wstring file;           // the file resolved for the icon, version and folder
  std::optional<StartupMark> mark;
  VersionDetails version;
};

class DetailWizard {
 public:
  DetailWizard(WindowHost& host, DetailList& details, StartupRemoval& removal, const ProgramFolders& folders);
  void SetProbe(FileProbe probe) { probe_ = std::move(probe); }

  // The entry at the index, its file resolved and its version read.
  const DetailView& Show();
  void Back();
  void Next();
  void OpenFolder();
  void AskSearch();
  // Removes the entry shown after a confirmation; on success moves on.
  void Delete();

  const DetailView& view() const { return view_; }
  bool busy() const { return busy_; }

 private:
  std::wstring PageText(std::wstring_view key, std::wstring_view englishDefault);

  WindowHost& host_;
  DetailList& details_;
  StartupRemoval& removal_;
  FileProbe probe_;
  std::wstring searchHost_ = kDefaultSearchHost;
  DetailView view_;
  bool busy_ = false;
};

}  // namespace tuvora::startup
