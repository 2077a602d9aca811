// pl.dll through its exports: counted registrations, image names, ended processes dropped,
// and a shared table that another process of the logon filled with nonsense.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "common/tests/win_test_support.h"
#include "common/win32/owned_handle.h"
#include "common/win32/proc_address.h"
#include "engine/api/plugin_abi.h"
#include "plugins/proclist/process_table.h"

namespace zarnkit {
namespace {

class ProcessListPlugIn : public ::testing::Test {
 protected:
  void SetUp() override {
    library_.reset(LoadLibraryW((test::ModuleFolder() + L"pl.dll").c_str()));
    ASSERT_TRUE(library_.valid());
    register_ = tuvora::ProcAddress<PlRegisterProcessFn>(library_.get(), "RegisterProcess");
    unregister_ = tuvora::ProcAddress<PlUnregisterProcessFn>(library_.get(), "UnregisterProcess");
    count_ = tuvora::ProcAddress<PlGetProcessCountFn>(library_.get(), "GetProcessCount");
    id_ = tuvora::ProcAddress<PlGetProcessIdFn>(library_.get(), "GetProcessId");
    name_ = tuvora::ProcAddress<PlGetProcessNameFn>(library_.get(), "GetProcessName");
    ASSERT_TRUE(register_ && unregister_ && count_ && id_ && name_);
  }
  void TearDown() override { library_.reset(); }

  // Index of pid in the list, or -1.
  std::int32_t Find(std::uint32_t pid) {
    for (std::int32_t i = 0; i < count_(); ++i) {
      if (id_(i) == pid) return i;
    }
    return -1;
  }

  tuvora::win32::Module library_;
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
  tuvora::win32::KernelHandle process(info.hProcess), thread(info.hThread);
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

// The session's shared table as any process of the logon can map and write it.
class PlantedTable {
 public:
  PlantedTable()
      : lock_(CreateMutexW(nullptr, FALSE, L"Local\\ZarnkitProcessListLock")),
        section_(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    static_cast<DWORD>(proclist::kSharedTableSize), L"Local\\ZarnkitProcessList")) {
    if (section_.valid()) {
      view_.reset(MapViewOfFile(section_.get(), FILE_MAP_ALL_ACCESS, 0, 0, 0));
    }
  }
  bool valid() const { return lock_.valid() && view_.valid(); }

  // Fills the table under the list's lock: the magic, the count, and this process as its
  // first entry (the other entries name no process, pid 0).
  void Plant(std::uint32_t magic, std::uint32_t count) {
    WaitForSingleObject(lock_.get(), INFINITE);
    auto* table = static_cast<proclist::SharedTable*>(view_.get());
    std::memset(table, 0, proclist::kSharedTableSize);
    table->magic = magic;
    table->count = count;
    table->entries[0].pid = GetCurrentProcessId();
    table->entries[0].registrations = 1;
    std::strcpy(table->entries[0].name, "planted.exe");
    ReleaseMutex(lock_.get());
  }

 private:
  tuvora::win32::KernelHandle lock_;
  tuvora::win32::KernelHandle section_;
  tuvora::win32::MappedView view_;
};

TEST_F(ProcessListPlugIn, ATableWrittenByAnotherProcessIsClampedOrNotReadAtAll) {
  struct Case {
    const char* title;
    std::uint32_t magic;
    std::uint32_t count;
    bool read;  // the planted entry is listed
  };
  const Case cases[] = {
      {"count one past the table", proclist::kMagic, limits::kMaxListedProcesses + 1, true},
      {"count far past the table", proclist::kMagic, 100000, true},
      {"the unversioned layout 1", 0x4C50525Au, 1, false},
      {"the next layout", proclist::MagicOf(proclist::kLayoutVersion + 1), 1, false},
      {"junk", 0xDEADBEEFu, 100000, false},
  };
  PlantedTable planted;
  ASSERT_TRUE(planted.valid());
  const std::uint32_t self = GetCurrentProcessId();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The engine in another process registers through the planted table and lives on.
    planted.Plant(c.magic, c.count);
    const test::ProgramRun info = test::RunZarnctl(L"info");
    EXPECT_EQ(info.exit_code, 0u) << info.out;
    EXPECT_NE(info.out.find("ProcessList          loaded"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("File categories: 29"), std::string::npos) << info.out;

    // Read here, before any change of the list sweeps the entries that name no process.
    planted.Plant(c.magic, c.count);
    const std::int32_t count = count_();
    EXPECT_GE(count, 0);
    EXPECT_LE(count, static_cast<std::int32_t>(limits::kMaxListedProcesses));
    char name[MAX_PATH];
    EXPECT_LT(name_(count, name, MAX_PATH), 0);  // nothing listed past the count
    EXPECT_EQ(id_(count), 0u);
    EXPECT_EQ(Find(self) == 0, c.read);
    if (c.read) {
      EXPECT_EQ(name_(0, name, MAX_PATH), 11);
      EXPECT_STREQ(name, "planted.exe");
    }

    // The list still works: this process registers, and only it is left once the
    // entries naming no process are swept.
    EXPECT_EQ(register_(self), 0);
    ASSERT_GE(Find(self), 0);
    EXPECT_EQ(unregister_(self), 0);
    if (c.read) {
      EXPECT_EQ(unregister_(self), 0);  // the planted registration
    }
    EXPECT_EQ(Find(self), -1);
  }
}

}  // namespace
}  // namespace zarnkit
