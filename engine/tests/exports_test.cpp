#include <windows.h>

#include <gtest/gtest.h>

#include "common/win32/proc_address.h"

#include <string>

namespace {

std::wstring ModuleFolder() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

using ZarnkitExport = void(WINAPI*)(void**);

TEST(Zarnkit4Exports, AreFoundByNameAndByOrdinalAndLeaveNoEngineYet) {
  HMODULE library = LoadLibraryW((ModuleFolder() + L"Zarnkit4.dll").c_str());
  ASSERT_NE(library, nullptr) << GetLastError();
  auto create = tuvora::ProcAddress<ZarnkitExport>(library, "CreateZarnkit");
  auto get = tuvora::ProcAddress<ZarnkitExport>(library, "GetZarnkit");
  ASSERT_NE(create, nullptr);
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(create),
            reinterpret_cast<void*>(tuvora::ProcAddress<ZarnkitExport>(library, MAKEINTRESOURCEA(1))));
  EXPECT_EQ(reinterpret_cast<void*>(get),
            reinterpret_cast<void*>(tuvora::ProcAddress<ZarnkitExport>(library, MAKEINTRESOURCEA(2))));

  void* engine = reinterpret_cast<void*>(0x1);
  get(&engine);
  EXPECT_EQ(engine, nullptr);
  engine = reinterpret_cast<void*>(0x1);
  create(&engine);
  EXPECT_EQ(engine, nullptr);
  EXPECT_TRUE(FreeLibrary(library));
}

TEST(Deliverables, CarryTheirVersionResource) {
  for (const wchar_t* name : {L"Tuvora.exe", L"TuvoraSchedule.exe", L"TuvoraBooster.exe", L"Zarnkit4.dll"}) {
    SCOPED_TRACE(testing::Message() << "file " << static_cast<int>(std::wstring(name).size()));
    const std::wstring path = ModuleFolder() + name;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    wchar_t* text = nullptr;
    UINT text_length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\ProductName",
                               reinterpret_cast<void**>(&text), &text_length));
    EXPECT_EQ(std::wstring(text), L"Tuvora");
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\OriginalFilename",
                               reinterpret_cast<void**>(&text), &text_length));
    EXPECT_EQ(std::wstring(text), name);
  }
}

}  // namespace
