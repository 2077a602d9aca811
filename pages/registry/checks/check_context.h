// What the sixteen registry checks need of the program that runs them: the
// registry fixer page and the unattended scheduler each give one
// CheckContext (CheckSession, over the system's registry and files), and
// tests give their own over an in-memory registry. A check reads the
// registry through the context's RegistryReader and judges items; every
// change it wants goes through the context as a Finding (counted, described,
// journalled, scripted), so the check itself never changes the registry.
// Platform-free: no windows.h.
//
// Threading: one thread. A check calls KeepGoing() once per item; the
// context pumps window messages there on a short time slice and answers
// whether the run's busy flag is still set.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/reg_script.h"
#include "common/registry_reader.h"
#include "pages/registry/checks/file_index.h"
#include "pages/registry/checks/scan_lookups.h"

namespace tuvora::registry {

// Which program's rules a check follows where they differ: the page's, or
// the scheduler's (its COM-class and file-type checks judge differently,
// and it shows other texts while it works).
enum class CheckVariant { Page, Scheduler };

// The five groups of the page, numbered from 1.
inline constexpr int kGroupCount = 5;
// SetBar's width for "as wide as the background bar".
inline constexpr int kBarFull = -1;

// The state recorded before a finding's change: a whole key (valueName
// empty) or one value.
struct JournalRecord {
  RegRoot root;
  std::wstring keyPath;
  std::optional<std::wstring> valueName;
};

// One value line of a fix block.
struct ValueFix {
  enum class Kind { Delete, SetString, SetDword };
  Kind kind;
  std::wstring name;  // empty: the key's default value
  std::wstring data;
  uint32_t number = 0;
};

// A broken item: its group, its detail line, what is journalled first and
// the fix: either the deletion of a key with its subtree, or value lines
// under one key line.
struct Finding {
  int group = 1;
  std::wstring detail;
  std::vector<JournalRecord> journal;
  RegRoot root = RegRoot::LocalMachine;
  std::wstring keyPath;
  bool deleteKey = false;
  std::vector<ValueFix> values;
};

// Stops a long walk: pumps on a time slice and tests the busy flag. The
// file index and the value counter take only this; the disk cleaner gives
// its own.
class WorkGate {
 public:
  virtual ~WorkGate() = default;
  // Called once per item: pumps when the slice is over; false once the run
  // was cancelled.
  virtual bool KeepGoing() = 0;
};

// A registry key a check holds open while it judges one item, closed when
// it goes; null when the key did not open.
using OpenKey = std::unique_ptr<RegistryKey>;

// The fix lines of a finding appended to script: the deletion of its key, or
// its value lines under one key line. False (nothing added) when the script
// refuses them.
bool AddFixLines(const Finding& finding, RegScript& script);

class CheckContext : public WorkGate {
 public:
  virtual CheckVariant variant() const = 0;

  // Records a finding: counts it, adds its detail line, journals, then adds
  // the fix lines; a finding whose journal record failed is counted but not
  // fixed. An item the .reg files cannot carry is passed over, uncounted.
  virtual void Report(Finding finding) = 0;

  // The writable gate: whether the key opens with full access.
  virtual bool Writable(RegRoot root, const std::wstring& keyPath) = 0;
  // The same gate, keeping the key open for reading the item from it (one
  // open where a gate and the reads would take several).
  virtual OpenKey OpenWritable(RegRoot root, const std::wstring& keyPath) = 0;

  // What the checks read: the registry, and files and class keys through the
  // scan's lookups.
  virtual ScanLookups& lookups() = 0;
  const RegistryReader& registry() { return lookups().registry(); }

  virtual const FileIndex& files() const = 0;
  // The Windows folder with its final backslash.
  virtual const std::wstring& windowsDir() const = 0;

  // A language text (section, key, English default).
  virtual std::wstring Text(const wchar_t* section, const wchar_t* key, const wchar_t* english) = 0;

  // What the window shows; the scheduler shows no bars.
  virtual void SetBar(int group, int width) = 0;
  virtual void ShowItem(const std::wstring& text) = 0;
};

}  // namespace tuvora::registry
