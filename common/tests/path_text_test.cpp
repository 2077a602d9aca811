/*
 * Table-driven checks of the path text helpers: escaping text for .reg strings, two-digit numbers,
 * turning registry command lines into upper-cased file paths with folder placeholders filled from
 * a FolderSet, small folder-text helpers, and the rules that decide which paths this machine can
 * judge. The judging tests cover UNC, device, NT-namespace and DOS device-name forms, as well as
 * the redirection of the 32-bit system folder and the removal of long-path prefixes. XpFolders
 * supplies fixed folders, so every expansion is predictable. The drive check is passed in as a
 * callback, so tests can record which letters were asked for.
 */
#include "common/path_text.h"

#include <gtest/gtest.h>

namespace tuvora {
namespace {

TEST(EscapeRegString, DoublesEveryBackslashAndLeavesOtherTextAlone) {
  struct Row {
    const wchar_t* in;
    const wchar_t* out;
  };
  const Row rows[] = {
      {L"C:\\A\\B", L"C:\\\\A\\\\B"},           {L"no backslashes", L"no backslashes"}, {L"", L""},
      {L"\\\\server\\", L"\\\\\\\\server\\\\"}, {L"quote \" stays", L"quote \" stays"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "input length " << std::wstring(row.in).size());
    EXPECT_EQ(EscapeRegString(row.in), row.out);
  }
}

TEST(TwoDigits, PadsOnlySingleDigits) {
  EXPECT_EQ(TwoDigits(0), L"00");
  EXPECT_EQ(TwoDigits(7), L"07");
  EXPECT_EQ(TwoDigits(9), L"09");
  EXPECT_EQ(TwoDigits(10), L"10");
  EXPECT_EQ(TwoDigits(12), L"12");
  // Three digits stay as they are; nothing is cut to two.
  EXPECT_EQ(TwoDigits(100), L"100");
}

}  // namespace
}  // namespace tuvora

namespace tuvora {
namespace {

// Every folder ends in a backslash, and its text keeps its own case in the results below, while
// the rest of each path is upper-cased.
FolderSet XpFolders() {
  FolderSet folders;
  folders.windows = L"C:\\WINDOWS\\";
  folders.system = L"C:\\WINDOWS\\system32\\";
  folders.programFiles = L"C:\\Program Files\\";
  folders.programFilesX86 = L"C:\\Program Files (x86)\\";
  folders.commonFiles = L"C:\\Program Files\\Common Files\\";
  folders.userProfile = L"C:\\Documents and Settings\\User\\";
  return folders;
}

// The rows show that a quoted path is taken from inside its quotes. A known extension such as
// .EXE, .DLL, .SYS, .CPL, .OCX or .BAT ends the path, while the .COM row and the text without an
// extension keep their arguments. Leading words like start are dropped, control characters around
// the path are trimmed, and an unknown placeholder such as %TEMP% stays as text.
TEST(CommandToFilePath, TurnsRegistryCommandsIntoThePathsTheyRun) {
  struct Row {
    const wchar_t* in;
    const wchar_t* out;
  };
  const Row rows[] = {
      {L"\"C:\\Program Files\\App\\app.exe\" /min", L"C:\\PROGRAM FILES\\APP\\APP.EXE"},
      {L"rundll32.exe shell32.dll,Control_RunDLL", L"RUNDLL32.EXE"},
      {L"%SystemRoot%\\system32\\ctfmon.exe", L"C:\\WINDOWS\\SYSTEM32\\CTFMON.EXE"},
      {L"C:\\WINDOWS\\system32\\mydrv.sys,1", L"C:\\WINDOWS\\SYSTEM32\\MYDRV.SYS"},
      {L"start notepad.exe", L"NOTEPAD.EXE"},
      {L"xyz \"D:\\a b\\c.cpl\",1", L"D:\\A B\\C.CPL"},
      {L"C:\\Tools\\tool.com -x", L"C:\\TOOLS\\TOOL.COM -X"},
      {L"RUNDLL32 SHELL32,Control_RunDLL", L"RUNDLL32 SHELL32,CONTROL_RUNDLL"},
      {L"   \t ", L""},
      {L"", L""},
      {L"%UserProfile%\\Local Settings\\x.exe", L"C:\\Documents and Settings\\User\\LOCAL SETTINGS\\X.EXE"},
      {L"%ProgramFiles(x86)%\\Old\\a.exe -q", L"C:\\Program Files (x86)\\OLD\\A.EXE"},
      {L"%CommonProgramFiles%\\x\\y.dll", L"C:\\Program Files\\Common Files\\X\\Y.DLL"},
      {L"%WINDIR%\\a.bat x", L"C:\\WINDOWS\\A.BAT"},
      {L"\x01 c:\\a.ocx,2 \x1f", L"C:\\A.OCX"},
      // The first listed extension cuts, then the later ones look at what is left.
      {L"c:\\x.dll.exe", L"C:\\X.DLL"},
      // A comma before a drive-less colon: the part up to the comma goes.
      {L"abc,def:ghi.xyz", L"DEF:GHI.XYZ"},
      // Three characters after the dot stay, whatever they are.
      {L"a.b,1", L"A.B,1"},
      {L"c:\\x.sys,1", L"C:\\X.SYS"},
      {L"%TEMP%\\x.exe", L"%TEMP%\\X.EXE"},
  };
  const FolderSet folders = XpFolders();
  for (const Row& row : rows) {
    // The row is named by its index, taken from its distance to the start of the array.
    SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
    EXPECT_EQ(CommandToFilePath(row.in, folders), row.out);
  }
}

TEST(ExpandPathVariables, ReplacesEachPlaceholderOnceAndNeverFromAnEmptyFolder) {
  FolderSet folders = XpFolders();
  // Placeholders match regardless of case, and both %windir% and %SYSTEMROOT% take the Windows
  // folder, including its final backslash.
  EXPECT_EQ(ExpandPathVariables(L"%windir%\\a;%SYSTEMROOT%\\b", folders), L"C:\\WINDOWS\\A;C:\\WINDOWS\\B");
  // A folder's own text is not expanded again.
  folders.windows = L"C:\\%USERPROFILE%\\";
  EXPECT_EQ(ExpandPathVariables(L"%WINDIR%\\x", folders), L"C:\\%USERPROFILE%\\X");
  // An unnamed folder leaves its placeholder, so no path starts at "\".
  folders.programFilesX86.clear();
  EXPECT_EQ(ExpandPathVariables(L"%ProgramFiles(x86)%\\app", folders), L"%PROGRAMFILES(X86)%\\APP");
  EXPECT_EQ(ExpandPathVariables(L"%WINDIR%", folders), L"%WINDIR%");  // no backslash, no placeholder
}

TEST(UpperCasing, AsciiRuleLeavesAccentsAndLatinRuleCoversThem) {
  // The ASCII rule leaves é and ÿ alone. The Latin rule maps é to É and ÿ to Ÿ (U+0178, outside
  // Latin-1) and š to Š, but leaves ÷, which is not a letter although it sits among the small
  // letters.
  EXPECT_EQ(UpperAsciiLetters(L"c:\\caf\u00e9\u00ff"), L"C:\\CAF\u00e9\u00ff");
  EXPECT_EQ(UpperLatinLetters(L"c:\\caf\u00e9\u00ff\u00f7\u0161"), L"C:\\CAF\u00c9\u0178\u00f7\u0160");
}

TEST(FolderText, KeepsEmptyFoldersEmptyAndTellsLocalPaths) {
  EXPECT_EQ(WithFinalBackslash(L""), L"");
  EXPECT_EQ(WithFinalBackslash(L"C:\\x"), L"C:\\x\\");
  EXPECT_EQ(WithFinalBackslash(L"C:\\x\\"), L"C:\\x\\");
  // The final backslash is kept; text with no backslash gives empty.
  EXPECT_EQ(UpToLastBackslash(L"C:\\a\\b"), L"C:\\a\\");
  EXPECT_EQ(UpToLastBackslash(L"name"), L"");
  EXPECT_EQ(JoinPath(L"C:\\Undo", L"a.reg"), L"C:\\Undo\\a.reg");
  EXPECT_EQ(JoinPath(L"C:\\Undo\\", L"a.reg"), L"C:\\Undo\\a.reg");
  // What comes before the first letter-colon-backslash is dropped. A colon at the very start is
  // returned unchanged, while text without a drive gives empty.
  EXPECT_EQ(FromDriveLetter(L"ab\x01xC:\\path"), L"C:\\path");
  EXPECT_EQ(FromDriveLetter(L":\\at start"), L":\\at start");
  EXPECT_EQ(FromDriveLetter(L"no drive"), L"");
  // Only an ASCII letter, a colon and a backslash make a local absolute path: a rooted path, UNC,
  // a drive-relative path and a digit drive all fail.
  EXPECT_TRUE(IsLocalAbsolutePath(L"c:\\"));
  EXPECT_FALSE(IsLocalAbsolutePath(L"\\"));
  EXPECT_FALSE(IsLocalAbsolutePath(L"\\\\server\\share"));
  EXPECT_FALSE(IsLocalAbsolutePath(L"C:relative"));
  EXPECT_FALSE(IsLocalAbsolutePath(L"1:\\x"));
}

TEST(PathTextTest, JudgesOnlyPathsThisMachineCanSee) {
  std::wstring asked;
  // Each letter the check is asked about is appended, so the test can see when the drive check
  // runs and with which case.
  const auto onlyC = [&asked](wchar_t drive) {
    asked += drive;
    return drive == L'C';
  };
  const struct {
    const wchar_t* path;
    bool judgeable;
  } cases[] = {
      {L"C:\\Apps\\tool.exe", true},  {L"c:\\apps\\tool.exe", true},      {L"tool.exe", true},
      {L"E:\\tool.exe", false},        {L"%APPDATA%\\tool.exe", false},     {L"C:\\%X%\\tool.exe", false},
      {L"\\\\server\\share\\x", false}, {L"1:\\x", false},
  };
  // Tracing asked: both C paths ask for C, the second upper-cased first, and E asks for E and is
  // refused. The bare name, the placeholders, UNC and the digit drive are decided before any drive
  // is asked about, which gives CCE.
  for (const auto& c : cases) EXPECT_EQ(IsJudgeablePath(c.path, onlyC), c.judgeable) << c.path;
  // The drive is asked for by its upper-case letter, and only when the rest allows a judgement.
  EXPECT_EQ(asked, L"CCE");
}

TEST(PathTextTest, PathsWindowsSendsToTheNetworkOrToADeviceAreNeverJudged) {
  // Every drive counts as fixed, so only the network-or-device rule can make these paths
  // unjudgeable.
  const auto everyDriveFixed = [](wchar_t) { return true; };
  const struct {
    std::wstring path;
    bool networkOrDevice;
  } cases[] = {
      // Two leading separators in any mix: UNC and the device namespaces.
      {L"\\\\server\\share\\x.exe", true},
      {L"//server/share/x.exe", true},
      {L"\\/server\\share\\x.exe", true},
      {L"/\\server\\share\\x.exe", true},
      {L"\\\\?\\UNC\\server\\share\\x.exe", true},
      {L"\\\\?\\C:\\Apps\\x.exe", true},
      {L"\\\\.\\PhysicalDrive0", true},
      {L"//./pipe/x", true},
      {L"\\\\", true},
      // The NT object namespace.
      {L"\\??\\UNC\\server\\share\\x.exe", true},
      {L"\\??\\C:\\x.exe", true},
      {L"/?\?/C:/x.exe", true},
      // DOS device names as the last component, with extension, stream, blanks or dots.
      {L"C:\\Apps\\NUL", true},
      {L"C:\\Apps\\con.exe", true},
      {L"C:\\Apps\\Com1.txt", true},
      {L"C:\\Apps\\LPT9", true},
      {L"C:\\Apps\\com0", true},
      {L"C:\\Apps\\COM\u00b9.exe", true},
      {L"C:\\Apps\\lpt\u00b3", true},
      {L"C:\\Apps\\aux  .dll", true},
      {L"C:\\Apps\\prn:stream", true},
      {L"C:\\Apps\\conin$", true},
      {L"C:\\Apps\\CONOUT$.x", true},
      {L"C:/Apps/nul.", true},
      {L"C:NUL", true},
      {L"NUL", true},
      {L"C:\\Apps\\NUL" + std::wstring(1, L'\0') + L"\\x.exe", true},  // Windows reads up to the NUL
      // Local files, devices' look-alikes included.
      {L"C:\\Apps\\x.exe", false},
      {L"C:\\\\server\\x.exe", false},
      {L"\\server\\share\\x.exe", false},  // rooted on the current drive
      {L"C:\\NUL\\x.exe", false},
      {L"C:\\Apps\\CONSOLE.exe", false},
      {L"C:\\Apps\\COM10", false},
      {L"C:\\Apps\\LPT", false},
      {L"C:\\Apps\\ NUL", false},
      {L"C:\\Apps\\nul\\", false},
      {L"C:\\Apps\\x?\\??\\y", false},
      {L"\uff0f\uff0fserver\\x.exe", false},  // full-width solidus is no separator
      {L"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsNetworkOrDevicePath(c.path), c.networkOrDevice) << c.path;
    if (c.networkOrDevice) {
      // Any path sent to the network or a device is unjudgeable, even when every drive is fixed.
      EXPECT_FALSE(IsJudgeablePath(c.path, everyDriveFixed)) << c.path;
    }
  }
  // A NUL anywhere: the text the system sees is not the text judged.
  EXPECT_FALSE(IsJudgeablePath(L"C:\\x.exe" + std::wstring(1, L'\0') + L"y", everyDriveFixed));
}

// One text in, one text out, per row.
struct TextRow {
  const wchar_t* in;
  const wchar_t* out;
};
template <typename Function>
void ExpectRows(Function function, std::initializer_list<TextRow> rows) {
  // The input is streamed on failure, so the failing row can be identified.
  for (const TextRow& row : rows) EXPECT_EQ(function(row.in), row.out) << row.in;
}

TEST(PathTextTest, SystemFolderPathsRedirectToSysWow64ForThirtyTwoBitPrograms) {
  // System32 directly under the given Windows folder, matched regardless of case, becomes
  // SysWOW64, and Sysnative becomes System32. The input keeps its case before and after the
  // swapped folder. Look-alike names, other drives, other folders, SysWOW64 itself and the bare
  // Windows folder all give empty.
  ExpectRows([](const wchar_t* path) { return Wow64SystemPath(path, L"C:\\Windows\\"); },
             {
                 {L"C:\\WINDOWS\\SYSTEM32\\X.DLL", L"C:\\WINDOWS\\SysWOW64\\X.DLL"},
                 {L"c:\\windows\\system32\\drivers\\y.sys", L"c:\\windows\\SysWOW64\\drivers\\y.sys"},
                 {L"C:\\Windows\\System32", L"C:\\Windows\\SysWOW64"},
                 {L"C:\\Windows\\System32X\\x.dll", L""},
                 {L"C:\\Windows\\System\\x.dll", L""},
                 {L"C:\\Windows\\SysWOW64\\x.dll", L""},
                 {L"D:\\Windows\\System32\\x.dll", L""},
                 {L"C:\\Apps\\System32\\x.dll", L""},
                 {L"C:\\Windows\\Sysnative\\x.dll", L"C:\\Windows\\System32\\x.dll"},
                 {L"C:\\WINDOWS\\SYSNATIVE", L"C:\\WINDOWS\\System32"},
                 {L"C:\\Windows\\", L""},
                 {L"X.DLL", L""},
             });
  EXPECT_EQ(Wow64SystemPath(L"C:\\Windows\\System32\\x.dll", L""), L"");
  // An empty Windows folder, or one without a final backslash, gives no redirection for this path.
  EXPECT_EQ(Wow64SystemPath(L"C:\\Windows\\System32\\x.dll", L"C:\\Windows"), L"");
}

TEST(PathTextTest, LongPathPrefixIsTakenOffHandlePaths) {
  ExpectRows([](const wchar_t* path) { return WithoutLongPathPrefix(path); },
             {
                 {L"\\\\?\\C:\\Temp\\a.txt", L"C:\\Temp\\a.txt"},
                 {L"\\\\?\\UNC\\server\\share\\a.txt", L"\\\\server\\share\\a.txt"},
                 {L"\\\\?\\unc\\server\\a", L"\\\\server\\a"},
                 {L"C:\\Temp\\a.txt", L"C:\\Temp\\a.txt"},
                 {L"\\\\.\\C:\\a", L"\\\\.\\C:\\a"},
             });
}

}  // namespace
}  // namespace tuvora
