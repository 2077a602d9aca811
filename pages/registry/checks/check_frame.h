// The frame the sixteen checks share (internal to the check library): the
// walk over a working list with the pump, cancel test and progress bar, the
// detail texts, and the two shapes of a finding.
#pragma once

#include <string>
#include <vector>

#include "pages/registry/checks/check_context.h"
#include "common/limits.h"

namespace tuvora::registry::frame {

struct Bar {
  bool emptyAtStart = true;
  bool fillAtEnd = true;
};

// Runs judge(item) over the items in order: one KeepGoing() per item (the
// rest are passed over once the run is cancelled), the bar as the
// percentage grows, empty names passed over.
template <typename Judge>
void ForEach(CheckContext& context, int group, const std::vector<std::wstring>& items, Bar bar, Judge judge) {
  if (bar.emptyAtStart) context.SetBar(group, 0);
  ProgressMeter meter(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (!context.KeepGoing()) {
      // The scheduler still pumps once per item it passes over, so the
      // window answers as long as the list lasts.
      if (context.variant() == CheckVariant::Scheduler) {
        for (++i; i < items.size(); ++i) context.KeepGoing();
      }
      break;
    }
    if (const std::optional<int> width = meter.Step(i)) context.SetBar(group, *width);
    if (!items[i].empty()) judge(items[i]);
  }
  if (bar.fillAtEnd) context.SetBar(group, kBarFull);
}


// "File not found:" and "Relation not found:", then the subject; blank
// says whether a blank stands between them.
inline std::wstring FileNotFound(CheckContext& context, const std::wstring& subject, bool blank = true) {
  return context.Text(L"Page2", L"Error1", L"File not found:") + (blank ? L" " : L"") + subject;
}
inline std::wstring RelationNotFound(CheckContext& context, const std::wstring& subject) {
  return context.Text(L"Page2", L"Error2", L"Relation not found:") + L" " + subject;
}

inline bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

inline JournalRecord WholeKey(RegRoot root, const std::wstring& key) { return {root, key, std::nullopt}; }
inline JournalRecord OneValue(RegRoot root, const std::wstring& key, const std::wstring& name) {
  return {root, key, name};
}

// A finding whose fix deletes keyToDelete with its subtree.
inline Finding KeyDeletion(int group, std::wstring detail, JournalRecord journal, RegRoot root,
                           std::wstring keyToDelete) {
  Finding finding;
  finding.group = group;
  finding.detail = std::move(detail);
  finding.journal.push_back(std::move(journal));
  finding.root = root;
  finding.keyPath = std::move(keyToDelete);
  finding.deleteKey = true;
  return finding;
}

// A finding whose fix is value lines under one key line.
inline Finding ValueChange(int group, std::wstring detail, std::vector<JournalRecord> journal, RegRoot root,
                           std::wstring key, std::vector<ValueFix> values) {
  Finding finding;
  finding.group = group;
  finding.detail = std::move(detail);
  finding.journal = std::move(journal);
  finding.root = root;
  finding.keyPath = std::move(key);
  finding.values = std::move(values);
  return finding;
}

inline ValueFix DeleteValue(const std::wstring& name) { return {ValueFix::Kind::Delete, name, L"", 0}; }
inline ValueFix SetDefault(const std::wstring& data) { return {ValueFix::Kind::SetString, L"", data, 0}; }
inline ValueFix SetCounter(const std::wstring& name) { return {ValueFix::Kind::SetDword, name, L"", 1}; }

}  // namespace tuvora::registry::frame
