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

#include "engine/filetypes/signature_record.h"

namespace zarnkit {

// A type-code set from its codes (codes above 47 are left out).
constexpr TypeCodeSet MakeCodeSet(std::initializer_list<uint8_t> codes) {
  TypeCodeSet set{};
  for (uint8_t code : codes)
    if (code <= type_code::kLastCategoryCode) set.bits[code / 8] |= static_cast<uint8_t>(1u << (code % 8));
  return set;
}

// Which scanning class a category uses.
enum class CategoryClass { Plain, Archive, Message, Ole, Macro };

struct CategoryInfo {
  std::string_view name;
  CategoryClass kind;
  TypeCodeSet codes;
};

// The categories in registration order.
extern const CategoryInfo kFileCategories[29];

// Index of the first set that holds the code, or -1 (always -1 above 47).
int IndexOfCode(const std::vector<TypeCodeSet>& sets, uint8_t code);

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

}  // namespace zarnkit
