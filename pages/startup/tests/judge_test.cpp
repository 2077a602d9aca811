// Judging rows by their location, and the three file searches of the pages,
// against a file system made of a set of paths.
#include "pages/startup/logic/judge.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace tuvora::startup {
namespace {

FileProbe ProbeWith(std::set<std::wstring> files) {
  FileProbe probe;
  probe.folders.windows = L"C:\\WINDOWS\\";
  probe.folders.system = L"C:\\WINDOWS\\SYS\\";
  probe.folders.programFiles = L"C:\\PROGRAM FILES\\";
  probe.fileExists = [files = std::move(files)](const std::wstring& path) { return files.count(path) > 0; };
  probe.isFixedDrive = [](wchar_t drive) { return drive == L'C' || drive == L'D'; };
  return probe;
}

struct JudgeCase {
  const wchar_t* location;
  StartupMark mark;
  const wchar_t* file;  // what the engine would scan
};

TEST(JudgeLocationTest, MarksSystemCommandsFoundFilesAndMissingFiles) {
  const FileProbe probe = ProbeWith({L"C:\\APPS\\TOOL.EXE", L"C:\\WINDOWS\\WINONLY.EXE", L"C:\\WINDOWS\\BOTH.EXE",
                                     L"C:\\WINDOWS\\SYS\\BOTH.EXE", L"C:\\WINDOWS\\SYS\\SYSONLY.EXE",
                                     L"C:\\PROGRAM FILES\\X\\Y.EXE"});
  const JudgeCase cases[] = {
      {L"rundll32.exe shell32.dll,Control_RunDLL", StartupMark::System, L""},
      {L"C:\\Windows\\System32\\ctfmon.exe", StartupMark::System, L""},
      {L"%SystemRoot%\\missing.exe", StartupMark::System, L""},
      {L"\"C:\\Apps\\tool.exe\" /background", StartupMark::UserChoice, L"C:\\APPS\\TOOL.EXE"},
      {L"%ProgramFiles%\\x\\y.exe -min", StartupMark::UserChoice, L"C:\\PROGRAM FILES\\X\\Y.EXE"},
      {L"winonly.exe", StartupMark::UserChoice, L"C:\\WINDOWS\\WINONLY.EXE"},
      {L"sysonly.exe /q", StartupMark::UserChoice, L"C:\\WINDOWS\\SYS\\SYSONLY.EXE"},
      // A bare name in both folders is taken from the system folder.
      {L"both.exe", StartupMark::UserChoice, L"C:\\WINDOWS\\SYS\\BOTH.EXE"},
      // Any folder may be named: only the file name is tried in the two folders.
      {L"D:\\elsewhere\\both.exe", StartupMark::UserChoice, L"C:\\WINDOWS\\SYS\\BOTH.EXE"},
      {L"C:\\Apps\\gone.exe", StartupMark::Virus, L""},
      {L"", StartupMark::Virus, L""},
      {L"C:\\Apps\\", StartupMark::Virus, L""},
      // Not judged here: never a virus, and no file for the engine.
      {L"%APPDATA%\\Tool\\tool.exe", StartupMark::UserChoice, L""},
      {L"\\\\server\\share\\tool.exe", StartupMark::UserChoice, L""},
      {L"E:\\Removable\\tool.exe", StartupMark::UserChoice, L""},
      // ... unless the name is in the Windows or system folder.
      {L"\\\\server\\share\\winonly.exe", StartupMark::UserChoice, L"C:\\WINDOWS\\WINONLY.EXE"},
  };
  for (const JudgeCase& c : cases) {
    const Judgement judgement = JudgeLocation(c.location, probe);
    EXPECT_EQ(judgement.mark, c.mark) << c.location;
    EXPECT_EQ(judgement.file, c.file) << c.location;
  }
}

TEST(JudgeLocationTest, NeverBuildsAPathFromAnUnnamedFolder) {
  FileProbe probe = ProbeWith({L"TOOL.EXE"});
  probe.folders.windows.clear();
  probe.folders.system.clear();
  std::set<std::wstring> asked;
  const auto exists = probe.fileExists;
  probe.fileExists = [&asked, exists](const std::wstring& path) {
    asked.insert(path);
    return exists(path);
  };
  EXPECT_EQ(JudgeLocation(L"C:\\Gone\\tool.exe", probe).mark, StartupMark::Virus);
  EXPECT_EQ(asked, std::set<std::wstring>{L"C:\\GONE\\TOOL.EXE"});
}

TEST(FileSearchTest, MenuTriesTheWholeConvertedPathAndDetailTriesTheProgramName) {
  const FileProbe probe =
      ProbeWith({L"C:\\Apps\\Tool.exe", L"C:\\WINDOWS\\SYS\\TOOL.EXE", L"C:\\WINDOWS\\Updater", L"C:\\WINDOWS\\TOOL.EXE"});
  // An existing location is used as it stands, case and all.
  EXPECT_EQ(MenuFilePath(L"C:\\Apps\\Tool.exe", probe), L"C:\\Apps\\Tool.exe");
  EXPECT_EQ(DetailFilePath(L"Updater", L"C:\\Apps\\Tool.exe", probe), L"C:\\Apps\\Tool.exe");
  // The menu appends the converted command; the Windows folder wins.
  EXPECT_EQ(MenuFilePath(L"tool.exe /min", probe), L"C:\\WINDOWS\\TOOL.EXE");
  EXPECT_EQ(MenuFilePath(L"\"C:\\Gone\\x.exe\" -a", probe), L"C:\\GONE\\X.EXE");
  // The detail wizard tries the program's name, not the location's.
  EXPECT_EQ(DetailFilePath(L"Updater", L"tool.exe /min", probe), L"C:\\WINDOWS\\Updater");
  EXPECT_EQ(DetailFilePath(L"Nothing", L"\"C:\\Gone\\x.exe\" -a", probe), L"C:\\GONE\\X.EXE");
}

TEST(FileSearchTest, FolderOfAPathDropsItsLastPart) {
  EXPECT_EQ(FolderOf(L"C:\\Apps\\Tool.exe"), L"C:\\Apps");
  EXPECT_EQ(FolderOf(L"C:\\Tool.exe"), L"C:");
  EXPECT_EQ(FolderOf(L"Tool.exe"), L"");
}

TEST(JudgeLocationTest, RememberedDriveAnswersAskTheSystemOncePerDrive) {
  std::wstring asked;
  FileProbe probe = ProbeWith({L"C:\\APPS\\A.EXE", L"D:\\B.EXE"});
  probe.isFixedDrive = RememberDriveAnswers([&asked](wchar_t drive) {
    asked += drive;
    return drive == L'C' || drive == L'D';
  });
  const wchar_t* locations[] = {L"C:\\Apps\\a.exe", L"C:\\Apps\\gone.exe", L"D:\\b.exe",
                                L"E:\\net.exe", L"c:\\Apps\\a.exe", L"E:\\other.exe"};
  std::vector<StartupMark> marks;
  for (const wchar_t* location : locations) marks.push_back(JudgeLocation(location, probe).mark);
  EXPECT_EQ(asked, L"CDE");
  const std::vector<StartupMark> expected = {StartupMark::UserChoice, StartupMark::Virus, StartupMark::UserChoice,
                                             StartupMark::UserChoice, StartupMark::UserChoice, StartupMark::UserChoice};
  EXPECT_EQ(marks, expected) << "the same answers as asking every time";
}

TEST(StartupListTest, MarksStayParallelToTheRowsAndALaterMarkReplaces) {
  StartupList list;
  for (const wchar_t* name : {L"a", L"b", L"c"}) list.Add({L"u", name, L"", L"HKCU1", name});
  EXPECT_FALSE(list.SetMark(1, StartupMark::Virus));  // not judged in order
  EXPECT_TRUE(list.SetMark(0, StartupMark::UserChoice));
  EXPECT_TRUE(list.SetMark(1, StartupMark::System));
  EXPECT_TRUE(list.SetMark(0, StartupMark::Virus));  // the engine's later verdict
  EXPECT_TRUE(list.SetMark(2, StartupMark::UserChoice));
  EXPECT_FALSE(list.SetMark(3, StartupMark::UserChoice));
  EXPECT_EQ(list.marks(), L"201");
  EXPECT_EQ(list.mark(1), StartupMark::System);
  EXPECT_EQ(list.mark(3), std::nullopt);
  list.ClearMarks();
  EXPECT_EQ(list.marks(), L"");
  EXPECT_EQ(list.size(), 3u);
}

}  // namespace
}  // namespace tuvora::startup
