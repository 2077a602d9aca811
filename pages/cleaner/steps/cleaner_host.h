// What the cleaning steps need of the program that runs them, and the
// choices a run is made with. Platform-free: no windows.h.
#pragma once

#include <string>

#include "common/reg_script.h"

namespace tuvora::cleaner {

// One thread; the steps call it between items.
class CleanerHost {
 public:
  virtual ~CleanerHost() = default;
  // The busy flag: false once the run was cancelled; the steps then pass
  // over what is left.
  virtual bool Running() = 0;
  // Handles waiting window messages (the page pumps on a short time slice,
  // so calling this per item stays cheap). May clear Running().
  virtual void Pump() = 0;
  // The folder being swept (the page's hint label, the scheduler's info label).
  virtual void ShowFolder(const std::wstring& folder) = 0;
  // A finding was counted (the page's two counters).
  virtual void CountsChanged() {}
};

enum class CleanMode { Count, Delete };

// The page lists findings and shows the folder at its first file; the
// scheduler keeps no lists, shows each folder when its listing begins, and
// its stale-value walk never enters protected keys (IsProtectedKeyPath).
enum class CleanVariant { Page, Scheduler };

// A Software tree judged by CleanEmptyKeys: its sub-keys are listed under
// listKey and named key + X in paths, list lines and undo records.
struct SoftwareTree {
  RegRoot root = RegRoot::CurrentUser;
  std::wstring listKey;  // "\Software\"
  std::wstring key;      // "\SOFTWARE\"
};
SoftwareTree CurrentUserSoftware();
SoftwareTree LocalMachineSoftware();
// HKEY_USERS\sid\Software.
SoftwareTree UsersSoftware(const std::wstring& sid);
// "\" + sid + "\SOFTWARE\": the users root's start key of the stale-value walk.
std::wstring UsersSoftwareKey(const std::wstring& sid);

}  // namespace tuvora::cleaner
