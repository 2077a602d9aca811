// An in-memory settings key that keeps each value's registry kind and records
// every write in order.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "app/core/settings_table.h"

namespace tuvora::app::testing {

struct OtherType {};  // a value of a registry type the table does not use
using StoredValue = std::variant<std::wstring, std::uint32_t, double, OtherType>;

class FakeSettings final : public SettingsStore {
 public:
  std::map<std::wstring, StoredValue, std::less<>> values;
  std::vector<std::wstring> writes;  // names in the order written

  std::optional<std::wstring> ReadString(std::wstring_view name) override { return Get<std::wstring>(name); }
  std::optional<std::uint32_t> ReadDword(std::wstring_view name) override { return Get<std::uint32_t>(name); }
  std::optional<double> ReadDateTime(std::wstring_view name) override { return Get<double>(name); }
  void WriteString(std::wstring_view name, std::wstring_view value) override { Put(name, std::wstring(value)); }
  void WriteDword(std::wstring_view name, std::uint32_t value) override { Put(name, value); }
  void WriteDateTime(std::wstring_view name, double value) override { Put(name, value); }

 private:
  template <typename T>
  std::optional<T> Get(std::wstring_view name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return std::nullopt;
  }
  void Put(std::wstring_view name, StoredValue v) {
    values.insert_or_assign(std::wstring(name), std::move(v));
    writes.emplace_back(name);
  }
};

}  // namespace tuvora::app::testing
