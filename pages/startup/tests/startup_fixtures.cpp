/*
 * Test helpers for the startup pages. They write registry values whose names start with "TvT" and
 * remove them again from the Run, RunOnce and disabled-entry keys. SavedValue puts a registry
 * value back as it was when its scope ends. Folder makes a scratch folder per process under the
 * temporary folder and deletes it again. The other helpers make shortcuts and files, count and
 * read files, and build UTF-16 text. Registry paths go through RegApiPath before each raw registry
 * API call.
 */
#include "pages/startup/tests/startup_fixtures.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "common/tests/test_registry.h"
#include "common/win32/files/text_file.h"
#include "common/win32/program/folders.h"
#include "pages/startup/logic/startup_list.h"

namespace tuvora::startup::test {

namespace {

// The comparison is case-sensitive and only at the start, so "tvt" or "xTvT" does not match.
bool IsFixtureName(const std::wstring& name) { return name.rfind(kFixturePrefix, 0) == 0; }

}  // namespace

void SetString(HKEY root, const std::wstring& keyPath, const std::wstring& name, const std::wstring& data) {
  HKEY key = nullptr;
  // If the key cannot be created, the ASSERT returns from this function before any value is
  // written.
  ASSERT_EQ(RegCreateKeyExW(root, RegApiPath(keyPath).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // The size counts the terminating null: "ab" gives (2 + 1) * 2 = 6 bytes.
  EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

void RemoveFixtureEntries() {
  // Two roots times Run and RunOnce make four keys.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    for (const wchar_t* keyPath : {kRunKey, kRunOnceKey}) {
      // All names are collected first and deleted afterwards, so deleting does not disturb the
      // enumeration.
      std::vector<std::wstring> names;
      RegGetValueNames(root, keyPath, names);
      for (const std::wstring& name : names) {
        if (IsFixtureName(name)) RegDeleteValue(root, keyPath, name);
      }
    }
  }
  std::vector<std::wstring> keys;
  RegGetKeyNames(HKEY_LOCAL_MACHINE, kDisabledEntriesKey, keys);
  for (const std::wstring& key : keys) {
    if (IsFixtureName(key)) {
      // RegDeleteTreeW removes the sub-key with everything it holds.
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, RegApiPath(std::wstring(kDisabledEntriesKey) + key).c_str());
    }
  }
}

SavedValue::SavedValue(HKEY root, std::wstring keyPath, std::wstring name)
    : root_(root), keyPath_(std::move(keyPath)), name_(std::move(name)) {
  // Reads up to 65536 bytes. value_ stays empty when the value is missing.
  value_ = RegReadRaw(root_, keyPath_, name_, 1 << 16);
}

SavedValue::~SavedValue() {
  // The value did not exist before, so any value the test created is deleted.
  if (!value_) {
    RegDeleteValue(root_, keyPath_, name_);
    return;
  }
  HKEY key = nullptr;
  // If the key cannot be opened, the value is left as the test left it.
  if (RegCreateKeyExW(root_, RegApiPath(keyPath_).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  // Writes back the saved type and bytes unchanged.
  RegSetValueExW(key, name_.c_str(), 0, value_->type, value_->data.data(), static_cast<DWORD>(value_->data.size()));
  RegCloseKey(key);
}

Folder::Folder(const std::wstring& name) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  // A name of "EngineFiles" in process 1234 gives "<temp>\TuvoraStartup-EngineFiles-1234\". The
  // process id keeps test processes running at the same time apart.
  path_ = WithFinalBackslash(temp) + L"TuvoraStartup-" + name + L"-" + std::to_wstring(GetCurrentProcessId()) +
          L"\\";
  // Any folder left from an earlier run with the same name is removed first, so the creation below
  // can succeed.
  tuvora::test::DeleteTree(WithoutFinalBackslash());
  EXPECT_TRUE(CreateDirectoryW(path_.c_str(), nullptr));
}

Folder::~Folder() { tuvora::test::DeleteTree(WithoutFinalBackslash()); }

// Drops the last character, the backslash the constructor always adds.
std::wstring Folder::WithoutFinalBackslash() const { return path_.substr(0, path_.size() - 1); }

void MakeShortcut(const std::wstring& path, const std::wstring& target) {
  // COM is started single-threaded just for this shortcut and uninitialized at the end.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  IShellLinkW* link = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                         reinterpret_cast<void**>(&link))));
  EXPECT_TRUE(SUCCEEDED(link->SetPath(target.c_str())));
  IPersistFile* file = nullptr;
  EXPECT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
  if (file) {
    // Saving with TRUE makes path the shortcut's current file.
    EXPECT_TRUE(SUCCEEDED(file->Save(path.c_str(), TRUE)));
    file->Release();
  }
  link->Release();
  CoUninitialize();
}

void MakeFile(const std::wstring& path) {
  // Writes the single byte "x", replacing any file already at path.
  ASSERT_EQ(WriteFileBytes(path, "x", WriteMode::Replace), static_cast<DWORD>(ERROR_SUCCESS));
}

int FilesIn(const std::wstring& folder) {
  int count = 0;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(JoinPath(folder, L"*").c_str(), &found);
  // A missing folder counts as 0.
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    // "." and ".." are directories, so they are never counted.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return count;
}

// Reads at most 1 MiB. A missing or unreadable file gives an empty string.
std::string FileBytes(const std::wstring& path) { return ReadFileBytes(path, 1 << 20).value_or(std::string()); }

std::string Utf16File(const std::wstring& text) {
  // Starts with the bytes FF FE. Each character follows as low byte, then high byte: L"A" gives FF
  // FE 41 00. Line endings are left as the text has them.
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

ProgramFolders SystemFolders(const std::wstring& undoDir) { return tuvora::test::FoldersWithUndo(undoDir); }

}  // namespace tuvora::startup::test
