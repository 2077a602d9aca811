/*
 * Stores the rows and their mark digits side by side, and converts marks to and from digits.
 */
#include "pages/startup/logic/startup_list.h"

namespace tuvora::startup {

// System, UserChoice and Virus give '0', '1' and '2'.
wchar_t MarkDigit(StartupMark mark) { return static_cast<wchar_t>(L'0' + static_cast<int>(mark)); }

std::optional<StartupMark> MarkOfDigit(wchar_t digit) {
  switch (digit) {
    case L'0':
      return StartupMark::System;
    case L'1':
      return StartupMark::UserChoice;
    case L'2':
      return StartupMark::Virus;
    default:
      // Any other character, including the 0 of an unjudged detail entry, is no mark.
      return std::nullopt;
  }
}

void StartupList::Clear() {
  rows_.clear();
  marks_.clear();
}

void StartupList::Add(StartupRow row) { rows_.push_back(std::move(row)); }

bool StartupList::SetMark(size_t index, StartupMark mark) {
  // Only an existing mark or the one just past the end may be set, which keeps the marks a prefix
  // of the rows: with marks "10" on three rows, index 2 appends and index 3 is refused.
  if (index >= rows_.size() || index > marks_.size()) return false;
  if (index == marks_.size()) {
    marks_.push_back(MarkDigit(mark));
  } else {
    marks_[index] = MarkDigit(mark);
  }
  return true;
}

std::optional<StartupMark> StartupList::mark(size_t index) const {
  if (index >= marks_.size()) return std::nullopt;
  return MarkOfDigit(marks_[index]);
}

}  // namespace tuvora::startup
