// The detail wizard's entries and the entry it shows: Back and Next step
// through them with wrap-around, a deletion moves on, and the index is kept
// inside the list whenever the list changes (it is remembered between
// openings, while the list may have shrunk meanwhile). Platform-free.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pages/startup/logic/startup_list.h"

namespace tuvora::startup {

struct DetailEntry {
  std::wstring program;   // shown, searched for: the exact program text
  std::wstring location;  // as found
  std::wstring tag;       // source tag
  std::wstring name;      // what a removal deletes (StartupRow::name)
  wchar_t mark = 0;       // the row's mark digit; 0 when the row was not judged
};

class DetailList {
 public:
  // Replaces the entries by the page's rows and marks, keeping the index.
  void Fill(const StartupList& list);
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  int32_t index() const { return index_; }
  // The entry shown; nullptr when there is none.
  const DetailEntry* current() const;

  void Back();
  void Next();
  // Removes the entry shown and moves to the one after the entry that took
  // its place, wrapping to the first.
  void RemoveCurrent();

 private:
  void Clamp();

  std::vector<DetailEntry> entries_;
  int32_t index_ = 0;
};

// The web search address for a program: "http://" + host +
// "/search?hl=en&q=" + the program text percent-encoded as UTF-8, so a name
// holding "&", "#", "%" or blanks searches for itself and nothing else.
std::wstring SearchAddress(const std::wstring& host, const std::wstring& program);

// Every character but A-Z, a-z, 0-9 and "-._~" as %XX of its UTF-8 bytes;
// a lone surrogate half counts as U+FFFD. The text as UTF-16 units, or as
// the platform's wide text (common/utf16_text.h).
std::wstring PercentEncode(std::u16string_view units);
std::wstring PercentEncode(const std::wstring& text);

// The search service's host when no setting names another.
inline constexpr wchar_t kDefaultSearchHost[] = L"www.google.com";

}  // namespace tuvora::startup
