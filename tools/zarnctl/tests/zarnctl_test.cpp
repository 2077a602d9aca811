// zarnctl.exe run as a user runs it (test::RunZarnctl: output captured through a pipe).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/tests/win_test_support.h"
#include "plugins/kernel/tests/samples.h"

namespace zarnkit {
namespace {

using test::RunZarnctl;

TEST(Zarnctl, PrintsVersionStateModulesAndSettings) {
  // info with no bases loaded must exit 0, and its output must name the modules, two settings and
  // zero bases.
  const auto run = RunZarnctl(L"info");
  EXPECT_EQ(run.exit_code, 0u) << run.out;
  // Only the major version is pinned, by the "Zarnkit4 3." prefix.
  EXPECT_NE(run.out.find("Zarnkit4 3."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(", state 0"), std::string::npos) << run.out;  // every module loaded, the seven readers too
  for (const char* line : {"Kernel", "Signature Check", "ProcessList", "UnZIP", "Outlook Express v4",
                           "NameSeparator \"/\"", "ScanArchives yes", "Bases: 0"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  // PrintInfo pads the state to 11 columns, so "loaded" is followed by five spaces plus the
  // separating space, then "required " and the version.
  EXPECT_NE(run.out.find("loaded      required 4.1.2"), std::string::npos) << run.out;
}

TEST(Zarnctl, ScansFilesPrintingEveryNotifierCallback) {
  test::ScratchFolder scratch(L"zarnctl");
  const std::wstring file = scratch.path() + L"note.txt";
  test::WriteText(file, "hello\r\n");
  const std::string name = test::Narrow(file);
  const auto run = RunZarnctl(L"scan --no-archives \"" + file + L"\"");
  // The scan answers done for the clean file, so the exit code is 0.
  EXPECT_EQ(run.exit_code, 0u) << run.out;
  const std::size_t terminated = run.out.find("Terminated -> no");
  const std::size_t before = run.out.find("BeforeScan \"" + name + "\" -> yes");
  const std::size_t after = run.out.find("AfterScan \"" + name + "\" status 0 (clean)");
  const std::size_t answer = run.out.find("ScanFile \"" + name + "\" -> 0");
  ASSERT_NE(terminated, std::string::npos) << run.out;
  ASSERT_NE(before, std::string::npos) << run.out;
  ASSERT_NE(after, std::string::npos) << run.out;
  ASSERT_NE(answer, std::string::npos) << run.out;
  // The notifier answers Terminated before BeforeScan, then AfterScan follows. The ScanFile line
  // is printed only after the engine returns.
  EXPECT_LT(terminated, before);
  EXPECT_LT(before, after);
  EXPECT_LT(after, answer);
}

TEST(Zarnctl, ItsExitCodeAndCountsSayWhetherEachDisinfectionWorked) {
  test::ScratchFolder scratch(L"zarnctl-disinfect");
  const std::wstring defaultList = test::ModuleFolder() + L"default-base\\zarn.set";
  const std::wstring rescanBase = test::ModuleFolder() + L"testdata\\rescan.AVB";
  const std::string padding(7000, '.');  // past the window at 6000, beyond the kernel's text probe
  // Exit 4 occurs only with --disinfect, when some infected object stays not disinfected. Exit 0
  // requires status 0 after the rescan.
  const struct {
    const char* what;
    std::wstring option;  // the base to load
    const wchar_t* file;
    std::string text;
    DWORD exit;
    const char* disinfection;  // the status the file is left with
    const char* counts;
  } cases[] = {
      {"a record that names no method: it cannot be disinfected", L"--base-list \"" + defaultList + L"\"",
       L"eicar.com", kernel::samples::AntivirusTestFile(), 4, "status -30", "Disinfected: 0, not disinfected: 1"},
      {"zeroing a window away from the pattern: the rescan finds the file again", L"--base \"" + rescanBase + L"\"",
       L"keeps.bat", "@echo off\r\nrem ZARN-WINDOW-ELSEWHERE\r\nrem " + padding + "\r\n", 4, "status 1 (infected)",
       "Disinfected: 0, not disinfected: 1"},
      {"zeroing the pattern itself: the rescan finds it clean", L"--base \"" + rescanBase + L"\"", L"goes.bat",
       "ZARN-WINDOW-OVER-IT\r\nrem " + padding + "\r\n", 0, "status 0 (disinfected)",
       "Disinfected: 1, not disinfected: 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring file = scratch.path() + c.file;
    test::WriteText(file, c.text);
    // Each case is a separate zarnctl run that loads only the base in its option.
    const auto run = RunZarnctl(L"scan --disinfect " + c.option + L" \"" + file + L"\"");
    EXPECT_EQ(run.exit_code, c.exit) << run.out;
    EXPECT_NE(run.out.find(c.disinfection), std::string::npos) << run.out;
    // Found once, though a rescan reports the file again.
    EXPECT_NE(run.out.find("Found: 1"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Found: 2"), std::string::npos) << run.out;
    // The counts line is printed only with --disinfect.
    EXPECT_NE(run.out.find(c.counts), std::string::npos) << run.out;
  }
}

// Exit 3 means a named file the kernel reports missing or unreadable. Exit 5 means only archive
// members went unread. Members passed over with archives switched off count as nothing.
TEST(Zarnctl, AFileNamedThatIsMissingOrUnreadableIsAFailureAndMembersNotReadAreCounted) {
  test::ScratchFolder scratch(L"zarnctl-unread");
  const std::wstring missing = scratch.path() + L"missing.txt";
  const std::wstring held = scratch.path() + L"held.txt";
  test::WriteText(held, "held open by another program\r\n");
  const std::string fixtures = test::FixtureFolder("archives");
  const std::wstring encrypted = std::wstring(fixtures.begin(), fixtures.end()) + L"zip_encryption_data.zip";
  const struct {
    const char* what;
    std::wstring arguments;
    DWORD exit;
    const char* not_read;
    const char* named;  // the file named as missing or unreadable, if any
  } cases[] = {
      {"a missing file", L"scan \"" + missing + L"\"", 3, "Not read: 1", "missing.txt"},
      {"a file another program holds exclusively", L"scan \"" + held + L"\"", 3, "Not read: 1", "held.txt"},
      {"an archive whose two members are encrypted", L"scan \"" + encrypted + L"\"", 5, "Not read: 2", nullptr},
      {"the same with archives off: passed over by choice", L"scan --no-archives \"" + encrypted + L"\"", 0,
       "Not read: 0", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Shut out as an editor holding it would (no sharing at all).
    const tuvora::win32::KernelHandle holder(
        CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    // The handle is opened afresh on each iteration and closed at its end, so every case runs with
    // the file held.
    ASSERT_TRUE(holder.valid());
    const auto run = RunZarnctl(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit) << run.out;
    // Found: 0 in every case, including the encrypted archive whose members go unread.
    EXPECT_NE(run.out.find("Found: 0"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.not_read), std::string::npos) << run.out;
    if (c.named) {
      const std::size_t named = run.out.find("is missing or cannot be read");
      ASSERT_NE(named, std::string::npos) << run.out;
      // The message line quotes the name first, so the file name must occur before the message in
      // the output.
      EXPECT_NE(run.out.rfind(c.named, named), std::string::npos) << run.out;
    } else {
      // Archive members are never named. Only a top-level file's own unreadable status is
      // reported.
      EXPECT_EQ(run.out.find("is missing or cannot be read"), std::string::npos) << run.out;
    }
  }
}

TEST(Zarnctl, RefusesUnknownCommandsAndOptions) {
  // An unknown command, an unknown option and scan with no file all give the usage exit code 1.
  EXPECT_EQ(RunZarnctl(L"frobnicate").exit_code, 1u);
  EXPECT_EQ(RunZarnctl(L"scan --bogus x").exit_code, 1u);
  EXPECT_EQ(RunZarnctl(L"scan").exit_code, 1u);
}

}  // namespace
}  // namespace zarnkit
