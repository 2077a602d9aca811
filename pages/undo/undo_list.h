// The undo manager's list: the undo files of the undo folder by name, each
// with a tick, one of them selected. Platform-free: the folder listing and the
// registry editor runs live in undo_manager.h.
#pragma once

#include <string>
#include <vector>

namespace tuvora::undo {

// The names an undo folder listing shows: ".reg" files only, sorted by name
// (the dated names so come oldest first), without the fix script
// "Tuvora.reg" and a leftover key export "tmp.reg" (neither is an undo file).
std::vector<std::wstring> UndoFileNames(std::vector<std::wstring> names);

class UndoList {
 public:
  // New names (already filtered): no ticks, the first selected.
  void Fill(std::vector<std::wstring> names);
  void Clear() { Fill({}); }

  const std::vector<std::wstring>& names() const { return names_; }
  bool empty() const { return names_.empty(); }
  // The selected row, or -1 when the list is empty.
  int selected() const { return selected_; }
  void Select(int row);
  bool ticked(size_t row) const { return row < ticks_.size() && ticks_[row]; }
  void SetTick(size_t row, bool on);
  void TickAll(bool on);

  // The first step of Apply and Delete: the number of ticked names; with no
  // tick, the selected name is ticked and counts as 1 (the tick stays even
  // when the user then says No).
  int TickSelectedIfNone();
  // The ticked names in list order.
  std::vector<std::wstring> TickedNames() const;

 private:
  std::vector<std::wstring> names_;
  std::vector<bool> ticks_;
  int selected_ = -1;
};

}  // namespace tuvora::undo
