// A window host for the startup page's handlers in tests: every text is its
// English default, answers are set by the test, and what the page asks of
// its window is recorded.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/win32/journal/undo_journal.h"
#include "common/win32/program/folders.h"
#include "pages/startup/tests/startup_fixtures.h"
#include "pages/startup/win32/startup_page.h"

namespace tuvora::startup::test {

class FakePageHost : public StartupPageHost {
 public:
  std::wstring Text(std::wstring_view, std::wstring_view, std::wstring_view englishDefault) override {
    return std::wstring(englishDefault);
  }
  bool Confirm(const std::wstring& text) override {
    asked.push_back(text);
    return answerYes;
  }
  void Inform(const std::wstring& text) override { told.push_back(text); }
  void OpenWithShell(const std::wstring& target) override { opened.push_back(target); }
  void PumpMessages() override {
    if (onPump) onPump();
  }
  void ShowRows(const StartupList& list) override { shownRows = list.size(); }
  void ShowMark(size_t row, StartupMark mark) override {
    marks.emplace_back(row, mark);
    if (onShowMark) onShowMark(row, mark);
  }
  void ShowDetailWizard() override {
    if (onDetail) onDetail();
  }
  void ShowBusyCursor(bool on) override { cursors.push_back(on); }

  bool answerYes = false;
  std::vector<std::wstring> asked, told, opened;
  std::function<void()> onPump, onDetail;
  std::function<void(size_t row, StartupMark mark)> onShowMark;
  size_t shownRows = 0;
  std::vector<std::pair<size_t, StartupMark>> marks;
  std::vector<bool> cursors;
};

// What a page is given: the system's folders with the program folder at a
// folder of the test's, Windows 6, and a journal and removals of its own;
// no fixture entry in the startup sources, and none left at the end.
class PageSetting {
 public:
  static constexpr int kWindowsMajorVersion = 6;

  explicit PageSetting(const std::wstring& appDir) : folders_(SystemFolders()) {
    RemoveFixtureEntries();
    folders_.appDir = appDir;
  }
  ~PageSetting() { RemoveFixtureEntries(); }
  PageSetting(const PageSetting&) = delete;
  PageSetting& operator=(const PageSetting&) = delete;

  ProgramFolders& folders() { return folders_; }
  StartupRemoval& removal() { return removal_; }

 private:
  ProgramFolders folders_;
  RegUndoJournal journal_;
  StartupRemoval removal_{journal_, folders_};
};

// The index of the row whose removal name is name.
inline std::optional<size_t> RowNamed(const StartupList& list, const std::wstring& name) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list.row(i).name == name) return i;
  }
  return std::nullopt;
}

}  // namespace tuvora::startup::test
