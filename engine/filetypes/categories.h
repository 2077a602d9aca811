// The 29 file categories: their names, the class that scans them and the
// kernel type codes each handles, and the lookup of a type code to the first
// category (in registration order) that handles it. Codes 0..41 except 19
// have a category; 19, 42..47 and every code above 47 have none.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/filetypes/scan_limits.h"
#include "engine/filetypes/signature_record.h"

namespace zarn {

// A set of type codes 0..47, bit n for code n (stored in 6 bytes where it crosses a boundary).
class CodeSet {
 public:
  constexpr CodeSet() = default;
  constexpr CodeSet(std::initializer_list<unsigned> codes) {
    for (unsigned code : codes)
      if (code <= kMaxCategoryTypeCode) bits_ |= uint64_t{1} << code;
  }
  constexpr bool Contains(unsigned code) const { return code <= kMaxCategoryTypeCode && (bits_ >> code & 1); }
  constexpr uint64_t bits() const { return bits_; }
  // The 6-byte form, low byte first.
  void ToBytes(uint8_t out[6]) const {
    for (int i = 0; i < 6; ++i) out[i] = static_cast<uint8_t>(bits_ >> (8 * i));
  }

 private:
  uint64_t bits_ = 0;
};

// Which scanning class a category uses.
enum class CategoryClass { Plain, Archive, Message, Ole, Macro };

struct CategoryInfo {
  std::string_view name;
  CategoryClass kind;
  CodeSet codes;
};

// The categories in registration order.
extern const CategoryInfo kFileCategories[29];

// Index of the first set that holds the code, or -1 (always -1 above 47).
int IndexOfCode(const std::vector<CodeSet>& sets, unsigned code);

// A category's signature records, in the order they were added.
class CategoryRecords {
 public:
  void Add(const SignatureRecord& record) { records_.push_back(record); }
  void Clear() { records_.clear(); }
  size_t Count() const { return records_.size(); }
  const std::vector<SignatureRecord>& All() const { return records_; }
  // Record `index`; throws std::out_of_range outside the list.
  const SignatureRecord& At(size_t index) const { return records_.at(index); }

 private:
  std::vector<SignatureRecord> records_;
};

}  // namespace zarn
