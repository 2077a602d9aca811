// Fixtures for the check tests: registry items written into the system's own
// keys of the Wine test prefix (every name holds "TuvoraTest") and removed
// again, a scratch folder with files, and a headless scan session.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/tests/test_registry.h"
#include "pages/registry/checks/check_session.h"

namespace tuvora::registry::test {

class Fixture {
 public:
  Fixture();
  ~Fixture();
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  // A key created under a shared key; removed with its subtree afterwards.
  void Key(HKEY root, const std::wstring& key, REGSAM view = 0);
  void String(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& data,
              DWORD type = REG_SZ);
  void Dword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value);
  void Binary(HKEY root, const std::wstring& key, const std::wstring& name, const std::string& bytes);
  // A value under a shared key (Run, SharedDLLs, Fonts): removed afterwards.
  void SharedString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& data);
  void SharedDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value);

  // The scratch folder (with its final backslash) holding "TuvoraTestPresent.exe",
  // and its sub-folder "idx\" holding "TuvoraTestFound.exe" (the index folder).
  const std::wstring& folder() const { return folder_; }
  std::wstring indexFolder() const { return folder_ + L"idx\\"; }
  std::wstring present() const { return folder_ + L"TuvoraTestPresent.exe"; }

  // The system's folders as InitPaths finds them, the undo folder in the
  // scratch folder.
  const ProgramFolders& folders() const { return folders_; }
  // A journal of the fixture's own, for a session made by the test.
  RegUndoJournal& NewJournal() { return journals_.emplace_back(); }

  // A session ready to run checks over folders(), with a journal of its own:
  // the index of indexFolder(); keys holding "TuvoraTestLocked" fail the
  // writable gate.
  std::unique_ptr<CheckSession> Session(CheckVariant variant = CheckVariant::Page);

 private:
  void Track(HKEY root, const std::wstring& key);
  struct Created {
    HKEY root;
    std::wstring key;
    std::wstring value;  // empty: the whole key
    bool isValue;
  };
  std::vector<Created> created_;
  tuvora::test::ScratchFolder scratch_;
  std::wstring folder_;
  ProgramFolders folders_;
  std::deque<RegUndoJournal> journals_;
};

// The detail lines and script blocks (each with its closing empty line) that
// name tag (compared without regard to case).
std::vector<std::wstring> DetailsNaming(const CheckSession& session, const std::wstring& tag);
std::vector<std::wstring> ScriptNaming(const CheckSession& session, const std::wstring& tag);
std::vector<std::wstring> JournalNaming(CheckSession& session, const std::wstring& tag);

// One row of a check's table: what the fixture holds for one item (named by
// tag) and what the check must make of it.
struct CheckRow {
  std::wstring tag;
  std::function<void(Fixture&)> setUp;
  std::vector<std::wstring> details;
  std::vector<std::wstring> lines;
};

// Sets up every row, runs the check once and compares each row's findings.
// makeRows sees the fixture's folders, which the expected lines name.
void RunTable(const std::function<std::vector<CheckRow>(Fixture&)>& makeRows,
              const std::function<void(CheckSession&)>& check, CheckVariant variant = CheckVariant::Page);

// Doubles the backslashes, as a script line spells a path.
std::wstring Escaped(const std::wstring& text);

}  // namespace tuvora::registry::test
