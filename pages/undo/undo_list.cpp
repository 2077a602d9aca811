/*
 * Keeps the undo list's names, their ticks and the selection, and filters a raw folder listing
 * down to the names shown. Fill and TickAll resize ticks_ to the number of names, so there is
 * always exactly one tick per name. SetTick and Select ignore rows out of range.
 * TickSelectedIfNone is the first step of Apply and Delete.
 */
#include "pages/undo/undo_list.h"

#include <algorithm>

#include "common/path_text.h"

namespace tuvora::undo {

std::vector<std::wstring> UndoFileNames(std::vector<std::wstring> names) {
  // Sorting on the upper-case copy makes the order ignore letter case, while the original name is
  // kept for display.
  std::vector<std::pair<std::wstring, std::wstring>> keyed;  // upper-case name, name
  for (std::wstring& name : names) {
    const std::wstring upper = UpperLatinLetters(name);
    // A name must be longer than the four characters of ".REG", so a bare ".reg" is dropped.
    if (upper.size() <= 4 || upper.compare(upper.size() - 4, 4, L".REG") != 0) continue;
    if (upper == L"TUVORA.REG" || upper == L"TMP.REG") continue;
    keyed.emplace_back(upper, std::move(name));
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::wstring> sorted;
  for (auto& [upper, name] : keyed) sorted.push_back(std::move(name));
  return sorted;
}

void UndoList::Fill(std::vector<std::wstring> names) {
  names_ = std::move(names);
  ticks_.assign(names_.size(), false);
  selected_ = names_.empty() ? -1 : 0;
}

void UndoList::Select(int row) {
  if (row >= 0 && static_cast<size_t>(row) < names_.size()) selected_ = row;
}

void UndoList::SetTick(size_t row, bool on) {
  if (row < ticks_.size()) ticks_[row] = on;
}

void UndoList::TickAll(bool on) { ticks_.assign(names_.size(), on); }

int UndoList::TickSelectedIfNone() {
  const int count = static_cast<int>(std::count(ticks_.begin(), ticks_.end(), true));
  // Nothing is ticked when something already is, or when the list is empty and selected_ is -1.
  if (count > 0 || selected_ < 0) return count;
  ticks_[selected_] = true;
  return 1;
}

std::vector<std::wstring> UndoList::TickedNames() const {
  std::vector<std::wstring> ticked;
  for (size_t row = 0; row < names_.size(); ++row) {
    if (ticks_[row]) ticked.push_back(names_[row]);
  }
  return ticked;
}

}  // namespace tuvora::undo
