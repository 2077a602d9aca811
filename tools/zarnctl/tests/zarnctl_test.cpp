// zarnctl.exe run as a user runs it (test::RunZarnctl: output captured through a pipe).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/tests/win_test_support.h"

namespace zarnkit {
namespace {

using test::RunZarnctl;

TEST(Zarnctl, PrintsVersionStateModulesAndSettings) {
  const auto run = RunZarnctl(L"info");
  EXPECT_EQ(run.exit_code, 0u) << run.out;
  EXPECT_NE(run.out.find("Zarnkit4 3."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(", state 0"), std::string::npos) << run.out;  // every module loaded, the seven readers too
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
  const auto run = RunZarnctl(L"scan --no-archives \"" + file + L"\"");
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
  EXPECT_EQ(RunZarnctl(L"frobnicate").exit_code, 1u);
  EXPECT_EQ(RunZarnctl(L"scan --bogus x").exit_code, 1u);
  EXPECT_EQ(RunZarnctl(L"scan").exit_code, 1u);
}

}  // namespace
}  // namespace zarnkit
