// TuvoraSchedule.exe itself: it ends at once, with exit code 0 and no window,
// when another instance holds its mutex or when it is not due; a due program
// waits with its window titled "TuvoraSchedule" and closes on the close code.
#include <gtest/gtest.h>

#include <string>

#include "common/tests/test_registry.h"
#include "common/win32/owned_handle.h"
#include "common/win32/registry/reg_unit.h"
#include "scheduler/forms/schedule_window.h"
#include "scheduler/win/schedule_store.h"

namespace tuvora::schedule {
namespace {

// The per-user compatibility layer key. Its value names are full program paths. The
// disabled-schedule test reads the layer string written here for TuvoraSchedule.exe.
constexpr wchar_t kLayersKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";

// Looks for the scheduler beside the running test binary. find_last_of plus one keeps the trailing
// backslash. A path with no backslash gives npos plus one, which is zero, so the result is the
// bare file name.
std::wstring ProgramPath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L'\\') + 1) + L"TuvoraSchedule.exe";
}

// If CreateProcessW fails, ok is false and process stays empty, so callers assert ok before they
// wait on process.
struct Started {
  win32::KernelHandle process;
  bool ok = false;
};

Started Start() {
  // The path is quoted so that a folder with spaces stays one argument. command.data() is passed
  // because CreateProcessW takes a writable command-line buffer.
  std::wstring command = L"\"" + ProgramPath() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  Started started;
  started.ok = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
  if (started.ok) {
    // The thread handle is closed at once; only the process handle is kept, held in the
    // KernelHandle.
    CloseHandle(info.hThread);
    started.process.reset(info.hProcess);
  }
  return started;
}

// Waits for the process; its exit code, or -1 when it still runs.
long ExitCodeWithin(const Started& started, DWORD ms) {
  // A timeout and a failed wait both give -1, so -1 only means "not seen to have ended".
  if (WaitForSingleObject(started.process.get(), ms) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(started.process.get(), &code);
  return static_cast<long>(code);
}

HWND WaitForWindow(DWORD ms) {
  // Polls every 50 ms, so a limit of 10000 ms allows up to 200 lookups by window title.
  for (DWORD waited = 0; waited < ms; waited += 50) {
    if (HWND window = FindWindowW(nullptr, kScheduleWindowTitle)) return window;
    Sleep(50);
  }
  return nullptr;
}

// A schedule that is due and waits an hour (mode 4 has no day or done rule).
void WriteWaitingSchedule() {
  const std::wstring key = std::wstring(kSettingsKey);
  RegWriteBool(HKEY_CURRENT_USER, key, L"s_Enable", true);
  RegWriteInt(HKEY_CURRENT_USER, key, L"s_Mode", 4);
  RegWriteStr(HKEY_CURRENT_USER, key, L"s_Day", L"0000000");
  SYSTEMTIME st{};
  GetLocalTime(&st);
  // This is the time of day one hour ahead, as a fraction of a day. At 14:30 it is (15 × 60 + 30)
  // / 1440 = 930 / 1440 ≈ 0.646.
  const double inAnHour = ((st.wHour + 1) % 24 * 60.0 + st.wMinute) / 1440.0;
  // At hour 23, adding one wraps to just after midnight, which would lie before the present time.
  // The largest fraction below one is written instead.
  RegWriteFloat(HKEY_CURRENT_USER, key, L"s_Time", st.wHour == 23 ? 0.99999 : inAnHour);
}

class SchedulerProgram : public testing::Test {
 protected:
  test::ValuesKept settings_{kSettingsKey, {L"s_Enable", L"s_Exec", L"s_Mode", L"s_Day", L"s_Date", L"s_Time"}};
  test::ValuesKept layers_{L"\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers", {ProgramPath()}};
};

TEST_F(SchedulerProgram, ADueProgramWaitsWithItsWindowAndClosesOnTheCloseCodeOnly) {
  WriteWaitingSchedule();
  const Started started = Start();
  ASSERT_TRUE(started.ok);
  HWND window = WaitForWindow(10000);
  ASSERT_NE(window, nullptr);
  // The due program keeps its window hidden.
  EXPECT_FALSE(IsWindowVisible(window));
  const UINT restart = RegisterWindowMessageW(kScheduleRestartMessageName);
  // Posts a restart message with code 1127 instead of kScheduleCloseCode. The program must still
  // be running 1.5 seconds later.
  PostMessageW(window, restart, 1127, 0);
  EXPECT_EQ(ExitCodeWithin(started, 1500), -1);
  PostMessageW(window, restart, kScheduleCloseCode, 0);
  EXPECT_EQ(ExitCodeWithin(started, 10000), 0);
}

TEST_F(SchedulerProgram, ASecondInstanceEndsAtOnceAndLeavesTheFirstAlone) {
  WriteWaitingSchedule();
  const Started first = Start();
  ASSERT_TRUE(first.ok);
  HWND window = WaitForWindow(10000);
  ASSERT_NE(window, nullptr);
  const Started second = Start();
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(ExitCodeWithin(second, 10000), 0);
  // A zero timeout checks, without waiting, that the first instance is still running.
  EXPECT_EQ(ExitCodeWithin(first, 0), -1);
  EXPECT_EQ(FindWindowW(nullptr, kScheduleWindowTitle), window);
  // The first instance is closed so that no scheduler outlives the test.
  PostMessageW(window, RegisterWindowMessageW(kScheduleRestartMessageName), kScheduleCloseCode, 0);
  EXPECT_EQ(ExitCodeWithin(first, 10000), 0);
}

TEST_F(SchedulerProgram, ADisabledScheduleEndsAtOnceAfterWritingTheCompatibilityLayer) {
  RegWriteBool(HKEY_CURRENT_USER, std::wstring(kSettingsKey), L"s_Enable", false);
  // The layer value is removed first, so the final check sees only what the program itself wrote.
  RegDeleteValue(HKEY_CURRENT_USER, kLayersKey, ProgramPath());
  const Started started = Start();
  ASSERT_TRUE(started.ok);
  EXPECT_EQ(ExitCodeWithin(started, 10000), 0);
  EXPECT_EQ(FindWindowW(nullptr, kScheduleWindowTitle), nullptr);
  // Wine answers version 6.1 in a fresh prefix.
  EXPECT_EQ(RegReadStr(HKEY_CURRENT_USER, kLayersKey, ProgramPath()), L"RUNASADMIN ELEVATECREATEPROCESS");
}

}  // namespace
}  // namespace tuvora::schedule
