/*
 * Test support for the registry checks. A scratch folder is filled with files, keys and values are
 * written through the Win32 registry API, and each created item is recorded so the destructor
 * removes it in reverse order. Session builds a CheckSession whose writable gate refuses
 * "TuvoraTestLocked" keys and whose index covers the index folder. RunTable ties these together:
 * the rows set up their items, then the session is made, then the check runs, then each row's
 * expected details, script and journal lines are compared.
 */
#include "pages/registry/checks/tests/check_fixture.h"

#include <gtest/gtest.h>

#include "common/path_text.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "pages/registry/checks/tests/check_rows.h"

namespace tuvora::registry::test {

namespace {

std::wstring Upper(const std::wstring& text) { return UpperCaseSystem(text); }

// Creates or truncates an empty file; a failed create fails the test and returns before
// CloseHandle.
void WriteFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
}

// Creates the key when missing, so a value can be written under a key that did not exist yet.
void SetValue(HKEY root, const std::wstring& key, const std::wstring& name, DWORD type, const void* data,
              size_t size) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, RegApiPath(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(handle, name.c_str(), 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size)),
            ERROR_SUCCESS);
  RegCloseKey(handle);
}

}  // namespace

// The undo folder is pointed into the scratch folder, so journals written by sessions stay out of
// the system's folders.
Fixture::Fixture() : scratch_(L"Checks"), folders_(InitPaths()) {
  folders_.undoDir = scratch_.path();
  folder_ = scratch_.path() + L"\\";
  CreateDirectoryW(indexFolder().c_str(), nullptr);
  WriteFile(present());
  WriteFile(indexFolder() + L"TuvoraTestFound.exe");
}

Fixture::~Fixture() {
  // Newest first, so items recorded later are removed before the ones recorded earlier.
  for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
    if (it->isValue) {
      RegDeleteValue(it->root, it->key, it->value);
    } else {
      // Deletes the subtree, then the key in the 32-bit view, then the key itself, so a key
      // created in either view is gone.
      RegDeleteTreeW(it->root, RegApiPath(it->key).c_str());
      RegDeleteKeyExW(it->root, RegApiPath(it->key).c_str(), KEY_WOW64_32KEY, 0);
      RegDeleteKeyW(it->root, RegApiPath(it->key).c_str());
    }
  }
}

// Records only the top key of a fixture item, once. For "Software\Classes\TuvoraTestX\Sub" the top
// is "Software\Classes\TuvoraTestX"; a key with no "TuvoraTest" in it is not recorded.
void Fixture::Track(HKEY root, const std::wstring& key) {
  for (const Created& item : created_) {
    if (!item.isValue && item.root == root && item.key == key) return;
  }
  // Only the top key of a fixture item is tracked: it names "TuvoraTest".
  size_t tag = Upper(key).find(L"TUVORATEST");
  if (tag == std::wstring::npos) return;
  const size_t end = key.find(L'\\', tag);
  const std::wstring top = end == std::wstring::npos ? key : key.substr(0, end);
  for (const Created& item : created_) {
    if (!item.isValue && item.root == root && item.key == top) return;
  }
  created_.push_back({root, top, L"", false});
}

void Fixture::Key(HKEY root, const std::wstring& key, REGSAM view) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, RegApiPath(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &handle,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(handle);
  Track(root, key);
}

void Fixture::String(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& data,
                     DWORD type) {
  SetValue(root, key, name, type, data.c_str(), (data.size() + 1) * sizeof(wchar_t));
  Track(root, key);
}

void Fixture::Dword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value) {
  SetValue(root, key, name, REG_DWORD, &value, sizeof value);
  Track(root, key);
}

void Fixture::Binary(HKEY root, const std::wstring& key, const std::wstring& name, const std::string& bytes) {
  SetValue(root, key, name, REG_BINARY, bytes.data(), bytes.size());
  Track(root, key);
}

// Recorded as a value, so teardown deletes only this value and leaves the shared key.
void Fixture::SharedString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& data) {
  SetValue(root, key, name, REG_SZ, data.c_str(), (data.size() + 1) * sizeof(wchar_t));
  created_.push_back({root, key, name, true});
}

void Fixture::SharedDword(HKEY root, const std::wstring& key, const std::wstring& name, DWORD value) {
  SetValue(root, key, name, REG_DWORD, &value, sizeof value);
  created_.push_back({root, key, name, true});
}

// Each session has its own journal from the deque, and those journals live as long as the fixture.
std::unique_ptr<CheckSession> Fixture::Session(CheckVariant variant) {
  auto session = std::make_unique<CheckSession>(variant, NewJournal());
  session->writable = [](RegRoot root, const std::wstring& key) {
    // The gate refuses any key naming "TuvoraTestLocked" before asking the registry.
    return !NamesTag(key, L"TuvoraTestLocked", Upper) && RegKeyWritable(RootKey(root), key);
  };
  session->Begin(folders_);
  // Only the index folder is indexed, so a check finds only files placed there.
  EXPECT_TRUE(session->IndexFolder(indexFolder()));
  return session;
}

namespace {

std::vector<std::wstring> AllDetails(const CheckSession& session) {
  std::vector<std::wstring> lines;
  // Group numbers run from 1 to kGroupCount inclusive.
  for (int group = 1; group <= kGroupCount; ++group) {
    lines.insert(lines.end(), session.details(group).begin(), session.details(group).end());
  }
  return lines;
}

}  // namespace

std::vector<std::wstring> DetailsNaming(const CheckSession& session, const std::wstring& tag) {
  return LinesNaming(AllDetails(session), tag, Upper);
}

std::vector<std::wstring> ScriptNaming(const CheckSession& session, const std::wstring& tag) {
  return BlocksNaming(session.script().lines(), tag, Upper);
}

std::vector<std::wstring> JournalNaming(CheckSession& session, const std::wstring& tag) {
  return BlocksNaming(session.journal().text().lines(), tag, Upper);
}

void RunTable(const std::function<std::vector<CheckRow>(Fixture&)>& makeRows,
              const std::function<void(CheckSession&)>& check, CheckVariant variant) {
  Fixture fixture;
  const std::vector<CheckRow> rows = makeRows(fixture);
  // All rows are set up before the session is made, so the scan sees every item at once.
  for (const CheckRow& row : rows) row.setUp(fixture);
  std::unique_ptr<CheckSession> session = fixture.Session(variant);
  check(*session);
  for (const CheckRow& row : rows) {
    ExpectItem(row.tag, row.details, row.lines, AllDetails(*session), session->script().lines(),
               session->journal().text().lines(), Upper);
  }
  // Each run must neither skip an item nor leave a finding unjournalled.
  EXPECT_EQ(session->skipped(), 0);
  EXPECT_EQ(session->unjournalled(), 0);
}

std::wstring Escaped(const std::wstring& text) { return EscapeRegString(text); }

}  // namespace tuvora::registry::test
