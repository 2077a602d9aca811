// zarnctl.exe run as a user runs it, output captured through a pipe.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/api/win_handle.h"
#include "engine/tests/win_test_support.h"

namespace zarnkit {
namespace {

struct Output {
  DWORD exit_code = 0xFFFFFFFF;
  std::string out;
};

Output Zarnctl(const std::wstring& arguments) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  Output run;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return run;
  WinHandle reader(read_end), writer(write_end);
  SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writer.get();
  startup.hStdError = writer.get();
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  const std::wstring exe = test::ModuleFolder() + L"zarnctl.exe";
  std::wstring command = L"\"" + exe + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process)) {
    return run;
  }
  WinHandle process_handle(process.hProcess), thread_handle(process.hThread);
  writer.Close();
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(reader.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) run.out.append(buffer, got);
  WaitForSingleObject(process_handle.get(), 30000);
  GetExitCodeProcess(process_handle.get(), &run.exit_code);
  return run;
}

TEST(Zarnctl, PrintsVersionStateModulesAndSettings) {
  const Output run = Zarnctl(L"info");
  EXPECT_EQ(run.exit_code, 0u) << run.out;
  EXPECT_NE(run.out.find("Zarnkit4 3."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(", state 1"), std::string::npos) << run.out;  // readers missing
  for (const char* line : {"Kernel", "Signature Check", "ProcessList", "UnZIP", "Outlook Express v4",
                           "NameSeparator \"/\"", "ScanArchives yes", "Bases: 0"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  EXPECT_NE(run.out.find("loaded      required 4.1.2"), std::string::npos) << run.out;
}

TEST(Zarnctl, ScansFilesPrintingEveryNotifierCallback) {
  test::ScratchFolder scratch(L"zarnctl");
  const std::wstring file = scratch.path() + L"note.txt";
  test::WriteText(file, "hello\r\n");
  const std::string name = test::Narrow(file);
  const Output run = Zarnctl(L"scan --no-archives \"" + file + L"\"");
  EXPECT_EQ(run.exit_code, 0u) << run.out;
  const std::size_t terminated = run.out.find("Terminated -> no");
  const std::size_t before = run.out.find("BeforeScan \"" + name + "\" -> yes");
  const std::size_t after = run.out.find("AfterScan \"" + name + "\" status 0 (clean)");
  const std::size_t answer = run.out.find("ScanFile \"" + name + "\" -> 0");
  ASSERT_NE(terminated, std::string::npos) << run.out;
  ASSERT_NE(before, std::string::npos) << run.out;
  ASSERT_NE(after, std::string::npos) << run.out;
  ASSERT_NE(answer, std::string::npos) << run.out;
  EXPECT_LT(terminated, before);
  EXPECT_LT(before, after);
  EXPECT_LT(after, answer);
}

TEST(Zarnctl, RefusesUnknownCommandsAndOptions) {
  EXPECT_EQ(Zarnctl(L"frobnicate").exit_code, 1u);
  EXPECT_EQ(Zarnctl(L"scan --bogus x").exit_code, 1u);
  EXPECT_EQ(Zarnctl(L"scan").exit_code, 1u);
}

}  // namespace
}  // namespace zarnkit
