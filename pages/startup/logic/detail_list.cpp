#include "pages/startup/logic/detail_list.h"

namespace tuvora::startup {

void DetailList::Fill(const StartupList& list) {
  entries_.clear();
  for (size_t i = 0; i < list.size(); ++i) {
    const StartupRow& row = list.row(i);
    const wchar_t mark = i < list.marks().size() ? list.marks()[i] : 0;
    entries_.push_back({row.program, row.location, row.tag, row.name, mark});
  }
  Clamp();
}

const DetailEntry* DetailList::current() const {
  if (index_ < 0 || static_cast<size_t>(index_) >= entries_.size()) return nullptr;
  return &entries_[static_cast<size_t>(index_)];
}

void DetailList::Back() {
  --index_;
  if (index_ < 0) index_ = static_cast<int32_t>(entries_.size()) - 1;
  Clamp();
}

void DetailList::Next() {
  ++index_;
  if (static_cast<size_t>(index_) >= entries_.size()) index_ = 0;
}

void DetailList::RemoveCurrent() {
  if (current() == nullptr) return;
  entries_.erase(entries_.begin() + index_);
  if (!entries_.empty()) ++index_;
  if (static_cast<size_t>(index_) >= entries_.size()) index_ = 0;
}

void DetailList::Clamp() {
  if (entries_.empty() || index_ < 0) {
    index_ = 0;
  } else if (static_cast<size_t>(index_) >= entries_.size()) {
    index_ = static_cast<int32_t>(entries_.size()) - 1;
  }
}

std::wstring PercentEncode(const std::wstring& text) {
  static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring out;
  auto byte = [&out](unsigned value) {
    out += L'%';
    out += kHex[(value >> 4) & 0xF];
    out += kHex[value & 0xF];
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = static_cast<char32_t>(text[i]);
    if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-' ||
        c == L'.' || c == L'_' || c == L'~') {
      out += static_cast<wchar_t>(c);
      continue;
    }
    if constexpr (sizeof(wchar_t) == 2) {
      // UTF-16: join a surrogate pair; a lone half is U+FFFD.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;
      }
    } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      byte(c);
    } else if (c < 0x800) {
      byte(0xC0 | (c >> 6));
      byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      byte(0xE0 | (c >> 12));
      byte(0x80 | ((c >> 6) & 0x3F));
      byte(0x80 | (c & 0x3F));
    } else {
      byte(0xF0 | (c >> 18));
      byte(0x80 | ((c >> 12) & 0x3F));
      byte(0x80 | ((c >> 6) & 0x3F));
      byte(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring SearchAddress(const std::wstring& host, const std::wstring& program) {
  return L"http://" + host + L"/search?hl=en&q=" + PercentEncode(program);
}

}  // namespace tuvora::startup
