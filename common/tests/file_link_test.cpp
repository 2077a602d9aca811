// The links the tests make (under Wine through a Unix shell) leave the test
// program as it was. A handle of its own closed on the way breaks whatever
// it held: once it was the system's folder of named objects, and every
// .reg file lock the program took after that failed.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/tests/test_registry.h"
#include "common/win32/owned_handle.h"

namespace tuvora {
namespace {

// Leaves value in the stack below the caller, where the calls that follow
// keep their locals. Wine 8 hands back the thread handle of a Unix program
// it starts unset (what its stack held there): painted with a live handle,
// the test sees every time what chance gives only now and then.
__attribute__((noinline)) void PaintStack(ULONG_PTR value) {
  volatile ULONG_PTR area[8192];
  for (volatile ULONG_PTR& slot : area) slot = value;
}

TEST(FileLink, MakingAndRemovingLinksClosesNoHandleOfTheTestProgram) {
  const test::ScratchFolder folder(L"LinkHandles");
  const std::wstring target = folder.path() + L"\\target.txt";
  ASSERT_TRUE(win32::KernelHandle(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                               FILE_ATTRIBUTE_NORMAL, nullptr))
                  .valid());
  const std::wstring name = L"TuvoraTestLinkHandles-" + std::to_wstring(GetCurrentProcessId());
  const win32::KernelHandle held(CreateMutexW(nullptr, FALSE, name.c_str()));
  ASSERT_TRUE(held.valid());

  for (int i = 0; i < 3; ++i) {
    PaintStack(reinterpret_cast<ULONG_PTR>(held.get()));
    const std::wstring path = folder.path() + L"\\link" + std::to_wstring(i) + L".txt";
    const test::FileLink link(path, target);
    if (!link.made()) GTEST_SKIP() << "the system makes no file links here";
    PaintStack(reinterpret_cast<ULONG_PTR>(held.get()));
    test::RemoveLink(path);
  }

  // Still held: the same name finds it.
  const win32::KernelHandle again(CreateMutexW(nullptr, FALSE, name.c_str()));
  const DWORD error = GetLastError();
  EXPECT_TRUE(again.valid()) << "no named mutex can be made: error " << error;
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "the mutex held before is gone";
  EXPECT_NE(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES) << "the target went with its link";
}

}  // namespace
}  // namespace tuvora
