/*
 * CheckSession is the system's CheckContext. Begin resets the counts and starts the undo journal.
 * IndexFolders fills the file index, and RunChecks or Run drive the checks, which hand each
 * finding to Report to be filtered, counted, journalled and scripted. Fix saves the journal,
 * imports the script and then reads the registry back to confirm each change. KeepGoing pumps on a
 * time slice and returns busy_, which Cancel and the end of a run clear.
 */
#include "pages/registry/checks/check_session.h"

#include <cstring>

#include "common/limits.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "common/win32/registry/system_registry.h"
#include "pages/registry/checks/checks.h"
#include "pages/registry/checks/system_files.h"

namespace tuvora::registry {

namespace {

// REG_SZ data as text, without its closing NULs.
std::wstring StringData(const RegRawValue& raw) {
  // Bytes are read as whole wide characters, so an odd last byte is dropped, and closing NULs are
  // stripped: "ab\0\0" gives "ab".
  std::wstring text(reinterpret_cast<const wchar_t*>(raw.data.data()), raw.data.size() / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

// A string value the journal will write in its string form: its data must
// fit one line too (other types are written as hex bytes).
bool JournalledDataFits(const JournalRecord& record) {
  // Whole-key records and values that are missing, unreadable or not REG_SZ pass; only string data
  // is tested.
  if (!record.valueName) return true;
  RegRawValue raw;
  if (RegLookupValue(RootKey(record.root), record.keyPath, *record.valueName, limits::kMaxRegValueBytes, raw) !=
          RegLookup::Found ||
      raw.type != REG_SZ) {
    return true;
  }
  return IsSafeRegText(StringData(raw));
}

}  // namespace

int FixOutcome::totalFixed() const {
  int sum = 0;
  // Groups are numbered from 1, so slot 0 of fixed is never summed.
  for (int group = 1; group <= kGroupCount; ++group) sum += fixed[group];
  return sum;
}

CheckSession::CheckSession(CheckVariant variant, RegUndoJournal& journal, std::function<void()> pump,
                           uint32_t pumpSliceMs)
    : variant_(variant),
      pump_(std::move(pump)),
      pumpSliceMs_(pumpSliceMs),
      index_(UpperCaseSystem),
      lookups_(SystemRegistry(), SystemPathProbe(folders_)),
      journal_(journal) {}

void CheckSession::Reset() {
  index_.Clear();
  script_.Clear();
  journal_.Clear();
  // counts_ and details_ are indexed by group number, as fixed is.
  counts_.fill(0);
  for (std::vector<std::wstring>& lines : details_) lines.clear();
  scripted_.clear();
  skipped_ = 0;
  unjournalled_ = 0;
  completed_ = false;
}

void CheckSession::Begin(const ProgramFolders& folders) {
  Reset();
  folders_ = folders;
  // The lookups are restarted so their path probe uses this run's folders.
  lookups_.Restart(SystemPathProbe(folders_));
  DeleteFixFile(folders_.undoDir);
  journal_.Start(folders_);
  busy_ = true;
  // The first pump comes one slice after Begin.
  lastPump_ = GetTickCount64();
}

void CheckSession::Cancel() {
  busy_ = false;
  completed_ = false;
  // Cancel clears completed_, so Fix refuses until a new run completes.
  index_.Clear();
}

bool CheckSession::IndexFolder(const std::wstring& folder) {
  // A failed folder scan empties the whole index; a cancel during indexing also ends it through
  // KeepGoing.
  if (!ScanSystemFolder(folder, index_, *this, onFolder)) {
    index_.Clear();
    return false;
  }
  return KeepGoing();
}

bool CheckSession::IndexFolders() {
  for (const std::wstring& folder : IndexedFolders(folders_)) {
    if (!IndexFolder(folder)) return false;
  }
  return true;
}

bool CheckSession::RunChecks(const std::function<void(int group)>& stepDone) {
  completed_ = RunCheckGroups(*this, stepDone);
  busy_ = false;
  return completed_;
}

bool CheckSession::Run(const std::function<void(CheckContext&)>& checks) {
  checks(*this);
  // The run completes only if nothing cleared busy_ while the checks ran.
  completed_ = KeepGoing();
  busy_ = false;
  return completed_;
}

int CheckSession::total() const {
  int sum = 0;
  for (int group = 1; group <= kGroupCount; ++group) sum += counts_[group];
  return sum;
}

bool CheckSession::KeepGoing() {
  if (pump_) {
    const unsigned long long now = GetTickCount64();
    // With a 50 ms slice, it pumps once at least 50 ms have passed; the time is read again after
    // the pump, so pumping time starts no new slice.
    if (now - lastPump_ >= pumpSliceMs_) {
      pump_();
      lastPump_ = GetTickCount64();
    }
  }
  return busy_;
}

void CheckSession::Report(Finding finding) {
  // A finding outside groups 1 to kGroupCount is dropped, not even counted as skipped.
  if (finding.group < 1 || finding.group > kGroupCount) return;
  // Everything that reaches a .reg file must go there exactly, or the item
  // is passed over as a whole.
  bool scriptable = CanScriptItem(finding.keyPath);
  for (const ValueFix& value : finding.values) scriptable = scriptable && CanScriptItem(finding.keyPath, value.name, value.data);
  for (const JournalRecord& record : finding.journal) {
    scriptable = scriptable && CanScriptItem(record.keyPath, record.valueName.value_or(std::wstring())) &&
                 JournalledDataFits(record);
  }
  if (!scriptable) {
    ++skipped_;
    return;
  }
  // It is counted and listed before journalling, so a finding whose record fails still shows in
  // the counts.
  ++counts_[finding.group];
  details_[finding.group].push_back(finding.detail);
  for (const JournalRecord& record : finding.journal) {
    const bool recorded = record.valueName ? journal_.AddValue(record.root, record.keyPath, *record.valueName)
                                           : journal_.AddKey(record.root, record.keyPath);
    if (!recorded) {
      // No undo record, no change.
      ++unjournalled_;
      // Records this finding already journalled stay in the journal.
      return;
    }
  }
  if (AddFixLines(finding, script_)) {
    scripted_.push_back(std::move(finding));
  } else {
    // A script refusal is counted with the journal failures.
    ++unjournalled_;
  }
}

bool CheckSession::Writable(RegRoot root, const std::wstring& keyPath) {
  return writable ? writable(root, keyPath) : registry().KeyWritable(root, keyPath);
}

OpenKey CheckSession::OpenWritable(RegRoot root, const std::wstring& keyPath) {
  // A replaced gate decides alone; the key is then read as anyone may.
  if (writable && !writable(root, keyPath)) return OpenKey();
  // With a replacement gate, the key is opened read-only; otherwise full access is asked, and a
  // refusal gives a null key.
  return registry().Open(root, keyPath, writable ? RegAccess::Read : RegAccess::Full);
}

std::wstring CheckSession::Text(const wchar_t* section, const wchar_t* key, const wchar_t* english) {
  // Without onText, the English default is used.
  return onText ? onText(section, key, english) : std::wstring(english);
}

void CheckSession::SetBar(int group, int width) {
  if (onBar) onBar(group, width);
}

void CheckSession::ShowItem(const std::wstring& text) {
  if (onItem) onItem(text);
}

FixOutcome CheckSession::Fix() {
  // Fix needs a completed, idle run; FixFound skips the completed test.
  if (busy_ || !completed_) return FixOutcome();
  return FixFound();
}

FixOutcome CheckSession::FixFound() {
  FixOutcome outcome;
  if (busy_) return outcome;
  // found counts every reported finding, scripted or not, so it can exceed the total fixed.
  outcome.found = total();
  if (outcome.found == 0) {
    outcome.status = FixOutcome::Status::NothingFound;
    return outcome;
  }
  // The records first: a change whose undo record is not on disk is not made.
  if (!journal_.Save()) {
    outcome.status = FixOutcome::Status::NotSaved;
    return outcome;
  }
  outcome.status = FixOutcome::Status::Fixed;
  if (script_.HasChanges() && !script_.SaveAndImport(folders_, pump_)) {
    outcome.status = FixOutcome::Status::NotImported;
  }
  // Each change is confirmed from the registry itself, so fixed counts only changes that took
  // effect, whatever the import returned.
  for (const Finding& finding : scripted_) {
    if (FixConfirmed(finding)) ++outcome.fixed[finding.group];
  }
  // Clearing completed_ makes a second Fix return an empty outcome.
  script_.Clear();
  scripted_.clear();
  index_.Clear();
  completed_ = false;
  return outcome;
}

bool FixConfirmed(const Finding& finding) {
  const HKEY root = RootKey(finding.root);
  if (finding.deleteKey) return !RegKeyExists(root, finding.keyPath);
  for (const ValueFix& value : finding.values) {
    RegRawValue raw;
    const RegLookup lookup = RegLookupValue(root, finding.keyPath, value.name, limits::kMaxRegValueBytes, raw);
    switch (value.kind) {
      case ValueFix::Kind::Delete:
        // Any lookup result other than Found counts as deleted.
        if (lookup == RegLookup::Found) return false;
        break;
      case ValueFix::Kind::SetString: {
        if (lookup != RegLookup::Found || raw.type != REG_SZ || StringData(raw) != value.data) return false;
        break;
      }
      case ValueFix::Kind::SetDword: {
        // A DWORD must be exactly four bytes and equal the wanted number.
        if (lookup != RegLookup::Found || raw.type != REG_DWORD || raw.data.size() != sizeof(uint32_t)) return false;
        uint32_t number = 0;
        memcpy(&number, raw.data.data(), sizeof number);
        if (number != value.number) return false;
        break;
      }
    }
  }
  // A value finding with no value lines counts as confirmed.
  return true;
}

}  // namespace tuvora::registry
