/*
 * Maps each setting to a named value under one registry key. Reads query the value and check its
 * registry type and size, and they answer nothing on any mismatch. Writes set the value and ignore
 * failure. Every call first answers empty, or does nothing, when the key could not be opened or
 * created.
 */
#include "app/win/registry_settings.h"

#include <cstring>
#include <vector>

#include "common/limits.h"
#include "common/win32/registry/reg_unit.h"

namespace tuvora::app {

RegistrySettings::RegistrySettings(HKEY root, const std::wstring& path)
    : key_(CreateRegKey(root, path, KEY_READ | KEY_WRITE)) {}

RegistrySettings::~RegistrySettings() = default;

std::optional<std::wstring> RegistrySettings::ReadString(std::wstring_view name) {
  if (!key_) return std::nullopt;
  const std::wstring n(name);
  DWORD type = 0, bytes = 0;
  // The first query asks only for the type and size, so a string larger than the settings limit is
  // refused before any buffer is made.
  if (RegQueryValueExW(key_.get(), n.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ ||
      bytes > limits::kMaxSettingStringBytes) {
    return std::nullopt;
  }
  // One extra zeroed wchar_t leaves room for a NUL even when the stored bytes lack one; for
  // example, 10 bytes give a buffer of 6 characters.
  std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
  DWORD got = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  // The second query checks the type again, and got then holds the number of bytes actually
  // copied.
  if (RegQueryValueExW(key_.get(), n.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return std::nullopt;
  }
  // The stored data need not end in a NUL: cut at the first one or at its size.
  const std::size_t chars = got / sizeof(wchar_t);
  std::wstring text(buffer.data(), chars);
  if (auto nul = text.find(L'\0'); nul != std::wstring::npos) text.resize(nul);
  return text;
}

std::optional<std::uint32_t> RegistrySettings::ReadDword(std::wstring_view name) {
  if (!key_) return std::nullopt;
  const std::wstring n(name);
  DWORD type = 0, value = 0, bytes = sizeof(value);
  if (RegQueryValueExW(key_.get(), n.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || bytes != sizeof(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> RegistrySettings::ReadDateTime(std::wstring_view name) {
  if (!key_) return std::nullopt;
  const std::wstring n(name);
  DWORD type = 0;
  // The date is stored as the eight raw bytes of the double in a REG_BINARY value; any other
  // length answers nothing.
  BYTE raw[sizeof(double)] = {};
  DWORD bytes = sizeof(raw);
  if (RegQueryValueExW(key_.get(), n.c_str(), nullptr, &type, raw, &bytes) != ERROR_SUCCESS || type != REG_BINARY ||
      bytes != sizeof(raw)) {
    return std::nullopt;
  }
  double value = 0;
  std::memcpy(&value, raw, sizeof(value));  // x86-64 is little-endian, as the format
  return value;
}

void RegistrySettings::WriteString(std::wstring_view name, std::wstring_view value) {
  if (!key_) return;
  const std::wstring n(name), v(value);
  // The size counts the closing NUL, so three characters write eight bytes.
  RegSetValueExW(key_.get(), n.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                 static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
}

void RegistrySettings::WriteDword(std::wstring_view name, std::uint32_t value) {
  if (!key_) return;
  const std::wstring n(name);
  const DWORD v = value;
  RegSetValueExW(key_.get(), n.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
}

void RegistrySettings::WriteDateTime(std::wstring_view name, double value) {
  if (!key_) return;
  const std::wstring n(name);
  BYTE raw[sizeof(double)];
  std::memcpy(raw, &value, sizeof(raw));
  RegSetValueExW(key_.get(), n.c_str(), 0, REG_BINARY, raw, sizeof(raw));
}

}  // namespace tuvora::app
