// The program folder's programs and libraries as the build makes them: each
// carries its version resource, with the product's name and its own file name.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/tests/win_test_support.h"

namespace {

using zarnkit::test::ModuleFolder;
using zarnkit::test::Narrow;

TEST(Deliverables, CarryTheirVersionResource) {
  for (const wchar_t* name : {L"Tuvora.exe", L"TuvoraSchedule.exe", L"TuvoraBooster.exe", L"Zarnkit4.dll",
                              L"kernel40.dll", L"asc4.dll", L"pl.dll"}) {
    SCOPED_TRACE(Narrow(name));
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
