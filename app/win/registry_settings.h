// The settings table over one registry key opened with creation, as the
// start-up walk uses it. Reads check the registry type: a value of another
// type answers nothing.
#pragma once

#include <windows.h>

#include <string>

#include "app/core/settings_table.h"
#include "common/win32/owned_handle.h"

namespace tuvora::app {

class RegistrySettings final : public SettingsStore {
 public:
  // Opens root\path for reading and writing, creating the key when missing.
  // IsOpen() is false when that fails; every read then answers nothing and
  // every write does nothing.
  RegistrySettings(HKEY root, const std::wstring& path);
  ~RegistrySettings() override;
  RegistrySettings(const RegistrySettings&) = delete;
  RegistrySettings& operator=(const RegistrySettings&) = delete;

  bool IsOpen() const { return key_.valid(); }

  std::optional<std::wstring> ReadString(std::wstring_view name) override;
  std::optional<std::uint32_t> ReadDword(std::wstring_view name) override;
  std::optional<double> ReadDateTime(std::wstring_view name) override;
  void WriteString(std::wstring_view name, std::wstring_view value) override;
  void WriteDword(std::wstring_view name, std::uint32_t value) override;
  void WriteDateTime(std::wstring_view name, double value) override;

 private:
  win32::RegKey key_;
};

}  // namespace tuvora::app
