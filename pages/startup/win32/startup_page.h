// The startup manager page and its detail wizard without their windows: the
// handlers' logic over the page's state, asking the window for what only a
// window can do (message boxes, the shell, showing rows) through a small
// host interface, so every handler runs in tests with a fake host.
//
// The page binds no engine yet: a row whose file exists stays User choice.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "pages/startup/logic/detail_list.h"
#include "pages/startup/logic/judge.h"
#include "pages/startup/logic/startup_list.h"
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
};

// The text a failed removal shows (section Page1).
inline constexpr wchar_t kDeleteFailedKey[] = L"DeleteFailed";
inline constexpr wchar_t kDeleteFailedText[] = L"The program could not be removed from startup list!";

class StartupPage {
 public:
  // details: the detail wizard's entries, which the page fills before it
  // shows the wizard.
  StartupPage(StartupPageHost& host, DetailList& details);

  // Window created: the Startup folders and the user's name.
  void Create();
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
  const StartupList& list() const { return list_; }
  DetailList& details() { return details_; }
  const FileProbe& probe() const { return probe_; }
  const std::wstring& userName() const { return userName_; }
  // The file probe (tests point it at their own folders).
  void SetProbe(FileProbe probe) { probe_ = std::move(probe); }

 private:
  std::wstring PageText(std::wstring_view key, std::wstring_view englishDefault);
  const StartupRow* Selected(std::optional<size_t> selected) const;

  StartupPageHost& host_;
  FileProbe probe_;
  StartupList list_;
  DetailList& details_;
  std::wstring userName_;
  bool busy_ = false;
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
  DetailWizard(WindowHost& host, DetailList& details);
  void SetProbe(FileProbe probe) { probe_ = std::move(probe); }
  void SetSearchHost(std::wstring host) { searchHost_ = std::move(host); }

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
  FileProbe probe_;
  std::wstring searchHost_ = kDefaultSearchHost;
  DetailView view_;
  bool busy_ = false;
};

}  // namespace tuvora::startup
