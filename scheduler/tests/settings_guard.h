// Keeps the settings key's schedule values as a test found them: each value
// is read raw first and written back (or deleted) when the guard goes.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "common/win32/reg_unit.h"
#include "scheduler/win/schedule_store.h"

namespace tuvora::test {

class SettingsGuard {
 public:
  SettingsGuard() {
    for (const wchar_t* name : kNames) saved_.push_back({name, RegReadRaw(HKEY_CURRENT_USER, key(), name, 4096)});
  }
  ~SettingsGuard() {
    for (const Saved& value : saved_) {
      if (!value.raw) {
        RegDeleteValue(HKEY_CURRENT_USER, key(), value.name);
        continue;
      }
      const win32::RegKey handle = CreateRegKey(HKEY_CURRENT_USER, key());
      if (handle) {
        RegSetValueExW(handle.get(), value.name.c_str(), 0, value.raw->type, value.raw->data.data(),
                       static_cast<DWORD>(value.raw->data.size()));
      }
    }
  }
  SettingsGuard(const SettingsGuard&) = delete;
  SettingsGuard& operator=(const SettingsGuard&) = delete;

  static std::wstring key() { return schedule::kSchedulerSettingsKey; }

 private:
  static constexpr const wchar_t* kNames[] = {L"s_Enable", L"s_Exec", L"s_Mode", L"s_Day", L"s_Date", L"s_Time",
                                               L"Language"};
  struct Saved {
    std::wstring name;
    std::optional<RegRawValue> raw;
  };
  std::vector<Saved> saved_;
};

}  // namespace tuvora::test
