// The startup list: one row per program Windows starts for the user, read
// from seven sources in a fixed order, each row with the tag of its source
// and, once judged, its mark. The rows and the mark text stay parallel: row
// i has mark character i. Platform-free: no windows.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tuvora::startup {

// A row's judgement; also its image index in the list and, as a digit, its
// character in the mark text.
enum class StartupMark : int { System = 0, UserChoice = 1, Virus = 2 };

wchar_t MarkDigit(StartupMark mark);
std::optional<StartupMark> MarkOfDigit(wchar_t digit);

// The keys the sources are read from, with a leading and a final backslash.
inline constexpr wchar_t kRunKey[] = L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\";
inline constexpr wchar_t kRunOnceKey[] = L"\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce\\";
inline constexpr wchar_t kDisabledEntriesKey[] = L"\\SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\startupreg\\";

// Source tags of the registry sources. A Startup-folder row's tag is the
// folder itself; a disabled entry's tag is kDisabledEntriesKey.
inline constexpr wchar_t kTagUserRun[] = L"HKCU1";
inline constexpr wchar_t kTagUserRunOnce[] = L"HKCU2";
inline constexpr wchar_t kTagMachineRun[] = L"HKLM1";
inline constexpr wchar_t kTagMachineRunOnce[] = L"HKLM2";

struct StartupRow {
  std::wstring user;      // the user's logon name, or the "All users" text
  std::wstring program;   // as shown: value name, shortcut file name, disabled entry's "item"
  std::wstring location;  // the command or the shortcut's target as found; may be empty
  std::wstring tag;       // the source tag
  // What a removal deletes, exactly: the value name, the shortcut's file
  // name, or the disabled entry's own sub-key name (never its "item" text).
  std::wstring name;
};

class StartupList {
 public:
  void Clear();
  void Add(StartupRow row);
  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const StartupRow& row(size_t index) const { return rows_.at(index); }
  const std::vector<StartupRow>& rows() const { return rows_; }

  // Judging starts again: no row has a mark.
  void ClearMarks() { marks_.clear(); }
  // Sets the mark of a judged row, or of the next row to be judged (the
  // text grows by one): rows judged in order build it left to right. A
  // later mark replaces the earlier one. False for a row further on or
  // outside the list.
  bool SetMark(size_t index, StartupMark mark);
  std::optional<StartupMark> mark(size_t index) const;
  // One digit per judged row, in row order.
  const std::wstring& marks() const { return marks_; }

 private:
  std::vector<StartupRow> rows_;
  std::wstring marks_;
};

}  // namespace tuvora::startup
