// Running the real registry editor of the test prefix, and the lock the
// main program and the scheduler share.
#include "common/win32/registry/regedit.h"

#include <gtest/gtest.h>

#include "common/tests/test_registry.h"
#include "common/win32/files/text_file.h"
#include "common/win32/program/folders.h"

namespace tuvora {
namespace {

TEST(RunRegedit, StartsNothingWithoutAWindowsFolderAndExportsNothingForAMissingKey) {
  test::ScratchFolder folder(L"Regedit");
  EXPECT_FALSE(RunRegedit(L"", L"/s nothing.reg"));
  const std::wstring windows = test::SystemWindowsFolder();
  const std::wstring file = folder.path() + L"\\out.reg";
  ASSERT_EQ(WriteFileBytes(file, "stale", WriteMode::CreateNew), 0u);
  EXPECT_FALSE(ExportRegKey(windows, RegRoot::CurrentUser, L"\\Software\\TuvoraTest\\NoSuchKey\\", file));
  EXPECT_FALSE(FileExists(file));  // the stale file is never taken for an export
  EXPECT_FALSE(ExportRegKey(windows, RegRoot::CurrentUser, L"\\Software\\Tuvora\"Test", file));
}

TEST(RunRegedit, AnExportFileThatIsALinkIsNeitherDeletedNorUsed) {
  test::ScratchFolder folder(L"RegeditLink");
  test::ScratchFolder elsewhere(L"RegeditLinkTarget");
  const std::wstring precious = elsewhere.path() + L"\\precious.txt";
  ASSERT_EQ(WriteFileBytes(precious, "keep me", WriteMode::Replace), static_cast<DWORD>(ERROR_SUCCESS));
  const std::wstring file = folder.path() + L"\\out.reg";
  const test::FileLink link(file, precious);
  if (!link.made()) GTEST_SKIP() << "the system makes no file links here";
  EXPECT_FALSE(ExportRegKey(test::SystemWindowsFolder(), RegRoot::CurrentUser, L"\\Software\\Wine", file));
  EXPECT_EQ(ReadFileBytes(precious, 100).value_or("(gone)"), "keep me");
}

TEST(RegFileLock, MakesTheOtherProgramWaitAndIsReentrantInOneThread) {
  HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  struct Events {
    HANDLE taken, release;
  } events{taken, release};
  // Another thread stands for the scheduler holding the lock.
  HANDLE other = CreateThread(
      nullptr, 0,
      [](void* argument) -> DWORD {
        const Events* e = static_cast<const Events*>(argument);
        RegFileLock lock;
        SetEvent(e->taken);
        WaitForSingleObject(e->release, INFINITE);
        return lock.held() ? 0 : 1;
      },
      &events, 0, nullptr);
  ASSERT_NE(other, nullptr);
  WaitForSingleObject(taken, INFINITE);
  {
    RegFileLock mine(100);
    EXPECT_FALSE(mine.held());
  }
  SetEvent(release);
  WaitForSingleObject(other, INFINITE);
  DWORD code = 1;
  GetExitCodeThread(other, &code);
  EXPECT_EQ(code, 0u);
  {
    // Other areas' tests may hold it for an import: wait as the programs do.
    RegFileLock outer;
    RegFileLock inner(0);
    EXPECT_TRUE(outer.held());
    EXPECT_TRUE(inner.held());
  }
  CloseHandle(other);
  CloseHandle(taken);
  CloseHandle(release);
}

}  // namespace
}  // namespace tuvora
