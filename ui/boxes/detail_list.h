// The detail list: a read-only list of text lines (the findings of the registry
// fixer and the disk cleaner). Callers make one, append their lines, show it
// modally and release it.
#pragma once

#include <string>
#include <vector>

#include "ui/controls/common_controls.h"
#include "ui/core/language.h"
#include "ui/core/skin_form.h"

namespace tuvora::ui {

class DetailList final : public SkinForm {
 public:
  explicit DetailList(const Texts& texts);
  // Appends lines to DetailList (the form is created first when needed).
  void AddLines(const std::vector<std::wstring>& lines);
  Memo& detail_list() { return *detail_list_; }

 private:
  void CreateForm();
  void Button2Click() { Close(); }
  void Button2MouseMove() { HighlightButton(2); }
  void WndImageMouseMove() { ResetButtons(); }

  const Texts& texts_;
  Memo* detail_list_ = nullptr;
};

}  // namespace tuvora::ui
