/*
 * Builds the detail wizard's entries from a StartupList and moves one index through them. Fill
 * copies each row with its mark digit; Back, Next and RemoveCurrent step or delete with
 * wrap-around; Clamp pulls a remembered index back inside the list. Entries are read through
 * current, which is null when the index points at nothing. PercentEncode escapes text as UTF-8,
 * and SearchAddress places the result after the search host.
 */
#include "pages/startup/logic/detail_list.h"

#include "common/utf16_text.h"

namespace tuvora::startup {

void DetailList::Fill(const StartupList& list) {
  entries_.clear();
  for (size_t i = 0; i < list.size(); ++i) {
    const StartupRow& row = list.row(i);
    // The marks are only a prefix of the rows, so a row past the end of the mark text was never
    // judged and gets 0.
    const wchar_t mark = i < list.marks().size() ? list.marks()[i] : 0;
    entries_.push_back({row.program, row.location, row.tag, row.name, mark});
  }
  // Clamp rather than a reset, so the index from the last opening survives: 4 becomes 1 when the
  // list shrinks to two entries.
  Clamp();
}

const DetailEntry* DetailList::current() const {
  if (index_ < 0 || static_cast<size_t>(index_) >= entries_.size()) return nullptr;
  return &entries_[static_cast<size_t>(index_)];
}

void DetailList::Back() {
  --index_;
  if (index_ < 0) index_ = static_cast<int32_t>(entries_.size()) - 1;
  // On an empty list the wrap gives size - 1 = -1, which Clamp turns back into 0.
  Clamp();
}

void DetailList::Next() {
  ++index_;
  if (static_cast<size_t>(index_) >= entries_.size()) index_ = 0;
}

void DetailList::RemoveCurrent() {
  if (current() == nullptr) return;
  entries_.erase(entries_.begin() + index_);
  // This steps past the entry that slid into the gap: removing p0 of p0..p4 leaves p1..p4 at index
  // 1, so p2 is shown.
  if (!entries_.empty()) ++index_;
  // Removing the last of five leaves index 5 in a list of four, so the first entry is shown.
  if (static_cast<size_t>(index_) >= entries_.size()) index_ = 0;
}

void DetailList::Clamp() {
  if (entries_.empty() || index_ < 0) {
    index_ = 0;
  } else if (static_cast<size_t>(index_) >= entries_.size()) {
    index_ = static_cast<int32_t>(entries_.size()) - 1;
  }
}

std::wstring PercentEncode(std::u16string_view units) {
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring out;
  std::string utf8;
  // The index advances by c.units, which is one or two units per code point.
  for (size_t at = 0; at < units.size();) {
    const Utf16CodePoint c = CodePointAt(units, at);
    at += c.units;
    if ((c.value >= U'A' && c.value <= U'Z') || (c.value >= U'a' && c.value <= U'z') ||
        (c.value >= U'0' && c.value <= U'9') || c.value == U'-' || c.value == U'.' || c.value == U'_' ||
        c.value == U'~') {
      out += static_cast<wchar_t>(c.value);
      continue;
    }
    utf8.clear();
    // A surrogate code point has no valid UTF-8 form, so it is sent as U+FFFD, the bytes EF BF BD.
    AppendUtf8(utf8, IsSurrogate(c.value) ? U'\uFFFD' : c.value);
    for (unsigned char byte : utf8) {
      out += L'%';
      out += kHex[byte >> 4];
      // Each byte becomes two upper-case hex digits: é is C3 A9, which gives %C3%A9.
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

std::wstring PercentEncode(const std::wstring& text) { return PercentEncode(Utf16FromWide(text)); }

std::wstring SearchAddress(const std::wstring& host, const std::wstring& program) {
  // Only the program is encoded; the host is inserted exactly as given.
  return L"http://" + host + L"/search?hl=en&q=" + PercentEncode(program);
}

}  // namespace tuvora::startup
