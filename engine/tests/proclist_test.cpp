// pl.dll through its exports: counted registrations, image names, ended processes dropped.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/win32/proc_address.h"
#include "engine/api/plugin_abi.h"
#include "engine/api/win_handle.h"
#include "engine/tests/win_test_support.h"

namespace zarnkit {
namespace {

class ProcessListPlugIn : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryW((test::ModuleFolder() + L"pl.dll").c_str());
    ASSERT_NE(library_, nullptr);
    register_ = tuvora::ProcAddress<PlRegisterProcessFn>(library_, "RegisterProcess");
    unregister_ = tuvora::ProcAddress<PlUnregisterProcessFn>(library_, "UnregisterProcess");
    count_ = tuvora::ProcAddress<PlGetProcessCountFn>(library_, "GetProcessCount");
    id_ = tuvora::ProcAddress<PlGetProcessIdFn>(library_, "GetProcessId");
    name_ = tuvora::ProcAddress<PlGetProcessNameFn>(library_, "GetProcessName");
    ASSERT_TRUE(register_ && unregister_ && count_ && id_ && name_);
  }
  void TearDown() override { FreeLibrary(library_); }

  // Index of pid in the list, or -1.
  std::int32_t Find(std::uint32_t pid) {
    for (std::int32_t i = 0; i < count_(); ++i) {
      if (id_(i) == pid) return i;
    }
    return -1;
  }

  HMODULE library_ = nullptr;
  PlRegisterProcessFn register_ = nullptr;
  PlUnregisterProcessFn unregister_ = nullptr;
  PlGetProcessCountFn count_ = nullptr;
  PlGetProcessIdFn id_ = nullptr;
  PlGetProcessNameFn name_ = nullptr;
};

TEST_F(ProcessListPlugIn, CountsRegistrationsAndNamesTheImage) {
  const std::uint32_t self = GetCurrentProcessId();
  ASSERT_EQ(Find(self), -1);
  EXPECT_EQ(register_(self), 0);
  EXPECT_EQ(register_(self), 0);
  const std::int32_t index = Find(self);
  ASSERT_GE(index, 0);
  char name[MAX_PATH];
  EXPECT_GT(name_(index, name, MAX_PATH), 0);
  EXPECT_STREQ(name, "engine_proclist_test.exe");
  char small[4];
  EXPECT_EQ(name_(index, small, sizeof(small)), 3);  // cut, still terminated
  EXPECT_STREQ(small, "eng");
  EXPECT_LT(name_(count_() + 5, name, MAX_PATH), 0);
  EXPECT_EQ(id_(-1), 0u);

  EXPECT_EQ(unregister_(self), 0);
  EXPECT_GE(Find(self), 0);  // one registration left
  EXPECT_EQ(unregister_(self), 0);
  EXPECT_EQ(Find(self), -1);
  EXPECT_LT(unregister_(self), 0);
}

TEST_F(ProcessListPlugIn, DropsProcessesThatEndedWithoutUnregistering) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  wchar_t command[] = L"cmd.exe /c exit 0";
  ASSERT_TRUE(CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &startup, &info));
  WinHandle process(info.hProcess), thread(info.hThread);
  const std::uint32_t child = info.dwProcessId;
  EXPECT_EQ(register_(child), 0);
  EXPECT_GE(Find(child), 0);  // reading the list sweeps nothing
  ASSERT_EQ(WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);
  process.Close();
  thread.Close();
  // The next change of the list sweeps the ended process out.
  EXPECT_EQ(register_(GetCurrentProcessId()), 0);
  EXPECT_EQ(Find(child), -1);
  EXPECT_EQ(unregister_(GetCurrentProcessId()), 0);
}

}  // namespace
}  // namespace zarnkit
