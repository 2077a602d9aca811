#include "common/tests/test_registry.h"

#include <gtest/gtest.h>

#include "common/limits.h"
#include "common/win32/folders.h"
#include "common/win32/reg_unit.h"
#include "common/win32/regedit.h"
#include "common/win32/text_file.h"

namespace tuvora::test {

ScratchKey::ScratchKey(const std::wstring& name) : path_(L"\\Software\\TuvoraTest\\Common" + name) {
  RegDeleteTreeW(HKEY_CURRENT_USER, RegApiPath(path_).c_str());
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, RegApiPath(path_).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (key) RegCloseKey(key);
}

ScratchKey::~ScratchKey() { RegDeleteTreeW(HKEY_CURRENT_USER, RegApiPath(path_).c_str()); }

void ScratchKey::Set(const std::wstring& sub, const std::wstring& name, DWORD type, const void* data,
                     size_t size) const {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, RegApiPath(path_ + sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(
      RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size)),
      ERROR_SUCCESS);
  RegCloseKey(key);
}

void ScratchKey::SetString(const std::wstring& sub, const std::wstring& name, const std::wstring& text,
                           DWORD type) const {
  Set(sub, name, type, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

void ScratchKey::SetDword(const std::wstring& sub, const std::wstring& name, DWORD value) const {
  Set(sub, name, REG_DWORD, &value, sizeof value);
}

ScratchFolder::ScratchFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  path_ = std::wstring(temp) + L"TuvoraTest-" + name + L"-" + std::to_wstring(GetCurrentProcessId());
  DeleteTree(path_);
  EXPECT_TRUE(CreateDirectoryW(path_.c_str(), nullptr));
}

ScratchFolder::~ScratchFolder() { DeleteTree(path_); }

void DeleteTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteTree(path);
      } else {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

StringValueOverride::StringValueOverride(const std::wstring& keyPath, const std::wstring& name,
                                         const std::wstring& text)
    : keyPath_(keyPath), name_(name) {
  if (const std::optional<RegRawValue> old = RegReadRaw(HKEY_CURRENT_USER, keyPath, name, 1 << 16)) {
    had_ = true;
    type_ = old->type;
    data_ = old->data;
  }
  EXPECT_TRUE(RegWriteStr(HKEY_CURRENT_USER, keyPath, name, text));
}

StringValueOverride::~StringValueOverride() {
  if (!had_) {
    RegDeleteValue(HKEY_CURRENT_USER, keyPath_, name_);
    return;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, RegApiPath(keyPath_).c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegSetValueExW(key, name_.c_str(), 0, type_, data_.data(), static_cast<DWORD>(data_.size()));
    RegCloseKey(key);
  }
}

std::string ExportBytes(const std::wstring& keyPath, const std::wstring& file) {
  if (!ExportRegKey(RegRoot::CurrentUser, keyPath, file)) return std::string();
  std::string bytes = ReadFileBytes(file, limits::kMaxRegFileBytes).value_or(std::string());
  DeleteFileW(file.c_str());
  return bytes;
}

std::wstring HungRegeditPath() {
  wchar_t self[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"regedit_stand_in.exe";
}

bool HungRegeditRuns() {
  const std::wstring name = L"TuvoraTestHungRegedit-" + std::to_wstring(GetCurrentProcessId());
  HANDLE alive = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
  if (!alive) return false;
  CloseHandle(alive);
  return true;
}

bool AnotherThreadGetsRegFileLock() {
  HANDLE other = CreateThread(
      nullptr, 0, [](void*) -> DWORD { return RegFileLock().held() ? 1 : 0; }, nullptr, 0, nullptr);
  if (!other) return false;
  WaitForSingleObject(other, INFINITE);
  DWORD held = 0;
  GetExitCodeThread(other, &held);
  CloseHandle(other);
  return held == 1;
}

void UseSystemWindowsFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  GetWindowsDirectoryW(buffer, MAX_PATH);
  WinDir = WithFinalBackslash(buffer);
}

std::vector<std::wstring> UndoFilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((folder + L"\\Undo *.reg").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do names.push_back(folder + L"\\" + entry.cFileName);
  while (FindNextFileW(search, &entry));
  FindClose(search);
  return names;
}

std::wstring UndoTextIn(const std::wstring& folder) {
  std::wstring text;
  for (const std::wstring& file : UndoFilesIn(folder)) {
    for (const std::wstring& line : LoadTextLines(file, 1 << 20).value_or(std::vector<std::wstring>())) {
      text += line + L"\n";
    }
  }
  return text;
}

}  // namespace tuvora::test
