/*
 * Builds and removes the registry benchmark's fixture: a tree of empty .dll files, plus HKCR keys
 * for COM classes, interfaces and ProgIDs. MakeRegistry points each class's InprocServer32 at the
 * given server file, and each interface's and ProgID's CLSID at one of those classes. Every
 * kBrokenEvery-th entry gets a missing file or an id with no class key instead. RemoveRegistry
 * rebuilds the same names from the same counts, so it must be given the counts MakeRegistry got.
 */
#include "bench/registry/registry_fixture.h"

#include <windows.h>

#include <cwchar>

#include "common/win32/registry/reg_unit.h"

namespace tuvora::bench {
namespace {

// Files are spread 500 to a folder: 1201 files give d0 and d1 with 500 each and d2 with 201.
constexpr int kFilesPerFolder = 500;

// For example, Id(L"C1", 7) gives {BE0CC1-00000007-0000-0000-000000000000}; the index is
// zero-padded to eight digits.
std::wstring Id(const wchar_t* kind, int n) {
  wchar_t text[64];
  swprintf(text, 64, L"{BE0C%s-%08d-0000-0000-000000000000}", kind, n);
  return text;
}

// If the key cannot be created, nothing is written and no error is reported. The byte size counts
// the terminating null.
void SetString(HKEY root, const std::wstring& key, const std::wstring& name, const std::wstring& data) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(root, RegApiPath(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) ==
      ERROR_SUCCESS) {
    RegSetValueExW(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
  }
}

}  // namespace

void MakeFiles(const std::wstring& root, int files) {
  CreateDirectoryW(root.c_str(), nullptr);
  for (int folder = 0; folder * kFilesPerFolder < files; ++folder) {
    const std::wstring dir = root + L"\\d" + std::to_wstring(folder);
    CreateDirectoryW(dir.c_str(), nullptr);
    for (int i = 0; i < kFilesPerFolder && folder * kFilesPerFolder + i < files; ++i) {
      // Names are numbered across the whole tree (folder*500+i), so f1.dll lies in d0.
      // CREATE_ALWAYS empties any file left from an earlier run.
      HANDLE file = CreateFileW((dir + L"\\f" + std::to_wstring(folder * kFilesPerFolder + i) + L".dll").c_str(),
                                GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
  }
}

void MakeRegistry(int classes, int interfaces, int progIds, const std::wstring& server) {
  for (int i = 0; i < classes; ++i) {
    // Index 0 is always broken, then 2000, 4000 and so on.
    const bool broken = i % kBrokenEvery == 0;
    SetString(HKEY_CLASSES_ROOT, L"\\CLSID\\" + Id(L"C1", i) + L"\\InprocServer32", L"",
              broken ? L"C:\\Nowhere\\gone.dll" : server);
  }
  for (int i = 0; i < interfaces; ++i) {
    const std::wstring key = L"\\Interface\\" + Id(L"A1", i);
    SetString(HKEY_CLASSES_ROOT, key, L"", L"IBench");
    SetString(HKEY_CLASSES_ROOT, key + L"\\ProxyStubClsid32", L"",
              i % kBrokenEvery == 0 ? Id(L"FF", i) : Id(L"C1", 1 + i % (classes - 1)));
  }
  for (int i = 0; i < progIds; ++i) {
    const std::wstring key = L"\\BenchProg." + std::to_wstring(i);
    SetString(HKEY_CLASSES_ROOT, key + L"\\CLSID", L"", i % kBrokenEvery == 0 ? Id(L"FF", i) : Id(L"C1", 1 + i % (classes - 1)));
  }
}

void RemoveRegistry(int classes, int interfaces, int progIds) {
  // These paths have no leading backslash, unlike those SetString passes through RegApiPath.
  for (int i = 0; i < classes; ++i) RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + Id(L"C1", i)).c_str());
  for (int i = 0; i < interfaces; ++i) RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"Interface\\" + Id(L"A1", i)).c_str());
  for (int i = 0; i < progIds; ++i) RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"BenchProg." + std::to_wstring(i)).c_str());
}

}  // namespace tuvora::bench
