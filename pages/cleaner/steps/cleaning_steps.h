// The disk cleaner's three steps, shared by the page (Scan counts, Clean
// deletes) and the unattended scheduler (always deletes):
//
//   CleanDir                  the temporary internet files folder: every file
//                             but DESKTOP.INI and INDEX.DAT
//   CleanEmptyKeys            sub-keys of a Software key whose whole tree holds
//                             no value (page only)
//   CleanApplicationsHistory  string values under a Software tree naming a
//                             file or folder that no longer exists
//
// Use, on the thread that owns the windows (the steps call the host's pump
// between items, so Stop and the timers keep working):
//   journal.Start(folders);                // deleting runs journal into it
//   CleanRun run(host, CleanMode::Delete, CleanVariant::Page, folders, journal);
//   run.CleanDir(folders.internetCacheDir);
//   run.CleanEmptyKeys(CurrentUserSoftware()); ...
//   run.CleanApplicationsHistory(RegRoot::CurrentUser, L"\\Software\\");
//   run.Finish();                          // also after a cancel
//
// Files are deleted while the sweep goes on; the registry is judged by
// RegistryWalks over the system's registry. Registry changes wait for
// Finish: the undo journal is saved first, and only when it was saved are
// the journalled stale values deleted (each only while it still holds what
// was journalled) and the empty keys' fix script imported. Counts of what
// was found and of what is really gone afterwards are kept apart.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/limits.h"
#include "common/reg_script.h"
#include "common/win32/journal/fix_script.h"
#include "common/win32/journal/undo_journal.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "pages/cleaner/steps/cleaner_host.h"
#include "pages/cleaner/steps/registry_walks.h"

namespace tuvora::cleaner {

// The security identifier of the user running this program ("S-1-5-21-..."),
// the name of the HKEY_USERS key that HKEY_CURRENT_USER is; empty when unknown.
std::wstring CurrentUserSid();
// Whether sid may name the users-root tree: one plain key name (no
// backslash), safe for the .reg files, and not the current user's own hive,
// which the current-user steps already walk.
bool IsUsableFixedUserSid(const std::wstring& sid);
// The FixedUserSid setting (settings key, string): ".DEFAULT" when missing,
// the default user's hive, which no logged-on user's HKEY_CURRENT_USER is.
std::wstring ReadFixedUserSid();
inline constexpr wchar_t kFixedUserSidValue[] = L"FixedUserSid";
inline constexpr wchar_t kDefaultFixedUserSid[] = L".DEFAULT";

// Findings of one run, and after Finish what is really gone.
struct CleanCounts {
  int64_t tempFiles = 0;
  uint64_t tempBytes = 0;
  int64_t registryItems = 0;
  int64_t total() const { return tempFiles + registryItems; }
};

class CleanRun {
 public:
  // folders: the Windows folder the stale-value walk judges against and the
  // undo folder of the fix script; journal: where a deleting run records what
  // it deletes (started by the caller; the scheduler's holds its checks too).
  CleanRun(CleanerHost& host, CleanMode mode, CleanVariant variant, const ProgramFolders& folders,
           RegUndoJournal& journal);
  CleanRun(const CleanRun&) = delete;
  CleanRun& operator=(const CleanRun&) = delete;

  // folder ends in a backslash. Never enters a reparse point (junction,
  // symbolic link), nor passes through one.
  void CleanDir(const std::wstring& folder);
  // Only the first level below the tree's key is judged; a key counts as
  // empty when no key of its whole tree holds a value and every key of it
  // could be read. Page only (the scheduler has no such step).
  void CleanEmptyKeys(const SoftwareTree& tree);
  // key begins and ends with a backslash. Depth first, a key's own values
  // before its sub-keys; a key that does not open with full access is
  // passed over with its whole tree.
  void CleanApplicationsHistory(RegRoot root, const std::wstring& key);

  // Deleting runs: saves the undo journal; when it was saved, deletes the
  // journalled values and imports the fix script of the empty keys (under
  // the .reg file lock), then counts what is gone. When the save fails
  // nothing in the registry changes. It runs to its end
  // even when cancelled, calling the host's Pump between items and while the
  // registry editor imports. Counting runs: nothing to do. Call once, after
  // the steps, also after a cancel.
  void Finish();

  const CleanCounts& found() const { return found_; }
  // Deleting runs after Finish: files deleted (and their bytes), values and
  // keys no longer there.
  const CleanCounts& cleaned() const { return cleaned_; }
  // Found in a deleting run but still there (or never touched because its
  // undo record could not be written).
  int64_t failed() const { return found_.total() - cleaned_.total(); }
  bool journalSaved() const { return journalSaved_; }
  bool fixScriptImported() const { return fixImported_; }

  // The page's detail lists (empty in the scheduler variant).
  const std::vector<std::wstring>& tempFileList() const { return tempFileList_; }
  const std::vector<std::wstring>& registryItemList() const { return registryItemList_; }
  const FixScript& fixScript() const { return fixScript_; }

 private:
  struct PendingValue {
    RegRoot root;
    std::wstring key, name;
    RegRawValue journalled;
  };
  struct PendingKey {
    RegRoot root;
    std::wstring key;
  };

  bool deleting() const { return mode_ == CleanMode::Delete; }
  bool keepsLists() const { return variant_ == CleanVariant::Page; }
  void SweepFolder(const std::wstring& folder, int depth);
  void AddRegistryFinding(const std::wstring& line);

  CleanerHost& host_;
  CleanMode mode_;
  CleanVariant variant_;
  ProgramFolders folders_;
  RegUndoJournal& journal_;
  CleanCounts found_, cleaned_;
  std::vector<std::wstring> tempFileList_, registryItemList_;
  FixScript fixScript_;
  std::vector<PendingValue> pendingValues_;
  std::vector<PendingKey> pendingKeys_;
  std::wstring shownFolder_;
  // The registry's findings, over the system's registry and files.
  RegistryWalks walks_;
  bool finished_ = false, journalSaved_ = false, fixImported_ = false;
};

}  // namespace tuvora::cleaner
