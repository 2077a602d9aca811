// Groups 1 and 2 over the in-memory registry: one row per item, with the
// detail lines and the exact script lines it must give.
#include <gtest/gtest.h>

#include "pages/registry/checks/tests/memory_checks.h"

namespace tuvora::registry {
namespace {

using test::MemoryMachine;
using test::MemoryRow;
using tuvora::test::KeyAccess;

constexpr RegRoot kMachine = RegRoot::LocalMachine;
constexpr RegRoot kClasses = RegRoot::ClassesRoot;
constexpr RegRoot kUser = RegRoot::CurrentUser;
const std::wstring kMachineName = L"HKEY_LOCAL_MACHINE";

// Each row names an App Paths subkey: the check deletes an entry whose program cannot be found and
// rewrites it when the index holds the program. It leaves empty, present, read-only and
// unjudgeable entries with no detail and no script.
TEST(SoftwareLocationRules, RewriteFoundProgramsDeleteLostOnesAndLeaveTheRestAlone) {
  const std::wstring base = kAppPathsKey;
  // entry returns a setup that writes the default (empty-named) value of base + k. base, k and
  // data are captured by value so the setup stays valid after entry returns, because RunRows calls
  // it later.
  const auto entry = [base](const std::wstring& k, const std::wstring& data) {
    return [base, k, data](MemoryMachine& m) { m.registry.SetString(kMachine, base + k, L"", data); };
  };
  test::RunRows(
      {
          {L"AppEmpty", entry(L"AppEmpty.exe", L""), {}, {}},
          {L"AppPresent", [&](MemoryMachine& m) {
             // The file exists at the very path the entry names, so the row expects no detail and
             // no script.
             m.File(L"C:\\Apps\\AppPresent.exe");
             entry(L"AppPresent.exe", L"C:\\Apps\\AppPresent.exe")(m);
           }, {}, {}},
          {L"AppLocked", [&](MemoryMachine& m) {
             entry(L"AppLocked.exe", L"C:\\Nowhere\\AppLocked.exe")(m);
             // A key the check cannot write gives no finding, even though its program is missing.
             m.registry.SetAccess(kMachine, base + L"AppLocked.exe", KeyAccess::ReadOnly);
           }, {}, {}},
          // Found in the index: the key names the indexed folder and its own name.
          {L"AppFound", [&](MemoryMachine& m) {
             // The index holds appfound.exe in lower case. The rewritten path under C:\IDX takes
             // the key's own spelling, AppFound.exe. The detail drops the quotes and the /x
             // argument and is upper-cased.
             m.Indexed(L"appfound.exe");
             entry(L"AppFound.exe", L"\"C:\\Nowhere\\appfound.exe\" /x")(m);
           },
           {L"File not found: C:\\NOWHERE\\APPFOUND.EXE"},
           {L"[" + kMachineName + base + L"AppFound.exe]", L"@=\"C:\\\\IDX\\\\AppFound.exe\"", L""}},
          {L"AppGone", entry(L"AppGone.exe", L"C:\\Nowhere\\AppGone.exe"), {L"File not found: C:\\NOWHERE\\APPGONE.EXE"},
           {L"[-" + kMachineName + base + L"AppGone.exe]", L""}},
          // Never judged: a placeholder left, a UNC path, a drive that is not a fixed disk.
          {L"AppVar", entry(L"AppVar.exe", L"%UNKNOWNPLACE%\\AppVar.exe"), {}, {}},
          {L"AppUnc", entry(L"AppUnc.exe", L"\\\\server\\share\\AppUnc.exe"), {}, {}},
          {L"AppDrive", entry(L"AppDrive.exe", L"Q:\\AppDrive.exe"), {}, {}},
          // A placeholder the folders name is expanded.
          {L"AppWinLost", entry(L"AppWinLost.exe", L"%WINDIR%\\AppWinLost.exe"),
           {L"File not found: C:\\WINDOWS\\APPWINLOST.EXE"}, {L"[-" + kMachineName + base + L"AppWinLost.exe]", L""}},
      },
      CheckSoftwareLocations);
}

// Checks how often files are looked up: two spellings of one path and a path on another drive.
TEST(SoftwareLocationRules, OneFileNamedTwiceIsAskedOnceAndOneOnAnotherDriveNever) {
  MemoryMachine machine;
  // A and B name the same file in different case. C names a file on D:, which the rows expect
  // never to be probed.
  machine.registry.SetString(kMachine, std::wstring(kAppPathsKey) + L"A.exe", L"", L"C:\\Nowhere\\Same.exe");
  machine.registry.SetString(kMachine, std::wstring(kAppPathsKey) + L"B.exe", L"", L"C:\\Nowhere\\same.exe");
  machine.registry.SetString(kMachine, std::wstring(kAppPathsKey) + L"C.exe", L"", L"D:\\Other.exe");
  int asked = 0;
  PathProbe probe = machine.Probe();
  // The comma expression counts each probe and always answers not found, so every judged path is
  // lost.
  probe.fileExists = [&asked](const std::wstring&) { return ++asked, false; };
  test::RecordingContext context(machine);
  // Restarting the lookups with this probe makes the check ask the counting fileExists instead of
  // the machine's own.
  context.lookups().Restart(probe);
  CheckSoftwareLocations(context);
  // Both spell one file (the command's text is upper-cased): one question.
  EXPECT_EQ(asked, 1);
  // Group 1 gets two findings, one for A.exe and one for B.exe, although their shared file was
  // asked about once; C.exe gives none.
  EXPECT_EQ(context.count(1), 2);
}

TEST(SharedProgramRules, DeleteLostCountsAndCountTheFoundPlaceOnce) {
  const std::wstring key = kSharedDllsKey;
  const std::wstring keyLine = L"[" + kMachineName + L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs]";
  // count returns a setup that writes a DWORD n under the SharedDLLs key, with the DLL's path as
  // the value name.
  const auto count = [key](const std::wstring& path, uint32_t n) {
    return [key, path, n](MemoryMachine& m) { m.registry.SetDword(kMachine, key, path, n); };
  };
  test::RunRows(
      {
          {L"ShLost", count(L"C:\\Nowhere\\ShLost.dll", 3), {L"File not found: SHLOST.DLL"},
           {keyLine, L"\"C:\\\\Nowhere\\\\ShLost.dll\"=-", L""}},
          {L"ShFound", [&](MemoryMachine& m) {
             // ShFound's old value is deleted and the indexed path is written with dword 1, not
             // the old count 2. The detail names only the file, upper-cased, whereas App Paths
             // details give the whole path.
             m.Indexed(L"ShFound.exe");
             count(L"C:\\Nowhere\\ShFound.exe", 2)(m);
           },
           {L"File not found: SHFOUND.EXE"},
           {keyLine, L"\"C:\\\\Nowhere\\\\ShFound.exe\"=-", L"\"C:\\\\IDX\\\\SHFOUND.EXE\"=dword:00000001", L""}},
          {L"ShPresent", [&](MemoryMachine& m) {
             // The DLL exists where its value name says, so nothing is reported.
             m.File(L"C:\\Lib\\ShPresent.dll");
             count(L"C:\\Lib\\ShPresent.dll", 1)(m);
           }, {}, {}},
      },
      CheckSharedPrograms);
}

TEST(SharedProgramRules, JournalTheCountTheyOverwrite) {
  MemoryMachine machine;
  // The index holds Found.exe, so the single finding both deletes the old value and writes a new
  // one under the index path.
  machine.Indexed(L"Found.exe");
  machine.registry.SetDword(kMachine, kSharedDllsKey, L"C:\\Nowhere\\Found.exe", 2);
  test::RecordingContext context(machine);
  CheckSharedPrograms(context);
  ASSERT_EQ(context.findings.size(), 1u);
  const std::vector<JournalRecord>& journal = context.findings[0].journal;
  // There are two records, in the order the script writes them: first the deleted value's name,
  // then the upper-cased indexed path that is created.
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].valueName, L"C:\\Nowhere\\Found.exe");
  EXPECT_EQ(journal[1].valueName, L"C:\\IDX\\FOUND.EXE");
}

TEST(KnownProgramRules, DeleteApplicationsWhoseProgramIsGoneOrWhoHaveNoCommand) {
  const std::wstring base = kApplicationsKey;
  // command returns a setup that writes the default value of base + k + \shell\verb\command, where
  // the check reads an application's program from.
  const auto command = [base](const std::wstring& k, const std::wstring& verb, const std::wstring& data) {
    return [base, k, verb, data](MemoryMachine& m) {
      m.registry.SetString(kClasses, base + k + L"\\shell\\" + verb + L"\\command", L"", data);
    };
  };
  test::RunRows(
      {
          // Without sub-keys an application is never judged.
          {L"KpNoSub", [&](MemoryMachine& m) { m.registry.SetString(kClasses, base + L"KpNoSub.exe", L"x", L"y"); }, {}, {}},
          // No command: the detail names no file.
          {L"KpNoCmd.exe", [&](MemoryMachine& m) { m.registry.AddKey(kClasses, base + L"KpNoCmd.exe\\SupportedTypes"); },
           {}, {L"[-HKEY_CLASSES_ROOT" + base + L"KpNoCmd.exe]", L""}},
          {L"KpGone", command(L"KpGone.exe", L"open", L"\"C:\\Nowhere\\KpGone.exe\" \"%1\""),
           {L"File not found: C:\\NOWHERE\\KPGONE.EXE"}, {L"[-HKEY_CLASSES_ROOT" + base + L"KpGone.exe]", L""}},
          // The edit command stands in for a missing open command.
          {L"KpEditGone", command(L"KpEditGone.exe", L"edit", L"C:\\Nowhere\\KpEditGone.exe"),
           {L"File not found: C:\\NOWHERE\\KPEDITGONE.EXE"}, {L"[-HKEY_CLASSES_ROOT" + base + L"KpEditGone.exe]", L""}},
          // A bare program name is found in the Windows folder, the whole path joined.
          {L"KpNotepad", command(L"KpNotepad.exe", L"open", L"notepad.exe %1"), {}, {}},
          {L"KpRundll", command(L"KpRundll.exe", L"open", L"rundll32.exe shell32.dll,Control_RunDLL"), {}, {}},
          {L"KpNoOpen", [&](MemoryMachine& m) {
             // A NoOpenWith value on the application key spares it although its program is
             // missing; its empty data is enough.
             command(L"KpNoOpen.exe", L"open", L"C:\\Nowhere\\KpNoOpen.exe")(m);
             m.registry.SetString(kClasses, base + L"KpNoOpen.exe", L"NoOpenWith", L"");
           }, {}, {}},
          {L"KpNoStart", [&](MemoryMachine& m) {
             command(L"KpNoStart.exe", L"open", L"C:\\Nowhere\\KpNoStart.exe")(m);
             // A NoStartPage value spares the application in the same way.
             m.registry.SetString(kClasses, base + L"KpNoStart.exe", L"NoStartPage", L"");
           }, {}, {}},
          {L"KpLocked", [&](MemoryMachine& m) {
             command(L"KpLocked.exe", L"open", L"C:\\Nowhere\\KpLocked.exe")(m);
             // A read-only application key is left alone although its program is missing.
             m.registry.SetAccess(kClasses, base + L"KpLocked.exe", KeyAccess::ReadOnly);
           }, {}, {}},
      },
      [](CheckContext& c) {
        CheckKnownPrograms(c);
        // The application without a command has the text and a blank alone.
        const std::vector<std::wstring> details = static_cast<test::RecordingContext&>(c).Details(1);
        // KpNoCmd's detail is the bare prefix with nothing after it, because no command named a
        // file.
        EXPECT_NE(std::find(details.begin(), details.end(), L"File not found: "), details.end());
      });
}

// A finding is split across rows: .extgone carries the deletion script, while its detail names the
// missing class and so sits in the ExtMissingClass row, which has no setup.
TEST(ExtensionRules, DeleteOnlyExtensionsWhoseClassIsMissingInBothViews) {
  test::RunRows(
      {
          {L".extok", [](MemoryMachine& m) {
             // The class ExtOkClass exists, so .extok is kept.
             m.registry.SetString(kClasses, L"\\.extok", L"", L"ExtOkClass");
             m.registry.AddKey(kClasses, L"\\ExtOkClass");
           }, {}, {}},
          {L".extgone", [](MemoryMachine& m) { m.registry.SetString(kClasses, L"\\.extgone", L"", L"ExtMissingClass"); }, {},
           {L"[-HKEY_CLASSES_ROOT\\.extgone]", L""}},
          {L"ExtMissingClass", [](MemoryMachine&) {}, {L"File not found: EXTMISSINGCLASS"}, {}},
          {L".extwow", [](MemoryMachine& m) {
             m.registry.SetString(kClasses, L"\\.extwow", L"", L"ExtWowClass");
             // The class exists only in the Wow32 view. Both views are consulted, so .extwow is
             // kept.
             m.registry.AddKey(kClasses, L"\\ExtWowClass", RegView::Wow32);
           }, {}, {}},
          {L".extnoclass", [](MemoryMachine& m) { m.registry.SetString(kClasses, L"\\.extnoclass", L"x", L"y"); }, {}, {}},
          // Only names that begin with a dot are extensions.
          {L"ExtNotExt", [](MemoryMachine& m) { m.registry.SetString(kClasses, L"\\ExtNotExt", L"", L"NoSuchClass"); }, {}, {}},
          {L".extlocked", [](MemoryMachine& m) {
             // .extlocked names a missing class but is read-only, so it gives nothing.
             m.registry.SetString(kClasses, L"\\.extlocked", L"", L"LockedClass");
             m.registry.SetAccess(kClasses, L"\\.extlocked", KeyAccess::ReadOnly);
           }, {}, {}},
      },
      [](CheckContext& c) { CheckExtensions(c, RegRoot::ClassesRoot, L"\\"); });
}

TEST(ExtensionRules, TheMachinesClassesAreJudgedUnderTheirOwnKeyAndTheBarIsLeftWhereItGot) {
  MemoryMachine machine;
  // All three extensions name the missing class Gone, so each one gives a key deletion.
  for (const wchar_t* ext : {L".a", L".b", L".c"}) {
    machine.registry.SetString(kMachine, std::wstring(kMachineClassesKey) + ext, L"", L"Gone");
  }
  test::RecordingContext context(machine);
  CheckExtensions(context, RegRoot::LocalMachine, kMachineClassesKey);
  // The script opens with the REGEDIT4 header and a blank line, then lists each deleted key
  // followed by a blank, in the order .a, .b, .c.
  EXPECT_EQ(context.ScriptLines(),
            (std::vector<std::wstring>{L"REGEDIT4", L"", L"[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.a]", L"",
                                       L"[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.b]", L"",
                                       L"[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.c]", L""}));
  // Emptied at its start and never filled: the last step is at 2 of 3.
  ASSERT_FALSE(context.bars.empty());
  // The first bar update sets bar 1 to 0 before any extension is judged.
  EXPECT_EQ(context.bars.front(), std::make_pair(1, 0));
  EXPECT_EQ(context.bars.back(), std::make_pair(1, 257));
}

TEST(FontRules, DeleteFontsWhoseFileIsNotInTheFontsFolder) {
  const std::wstring key = kFontsKey;
  const std::wstring keyLine = L"[" + kMachineName + L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts]";
  // font returns a setup that writes a value under the Fonts key, named by the font's display
  // name, with the file as its data.
  const auto font = [key](const std::wstring& name, const std::wstring& data) {
    return [key, name, data](MemoryMachine& m) { m.registry.SetString(kMachine, key, name, data); };
  };
  // A bare file name is reported alone and upper-cased (FONTLOST.TTF), while a full path is
  // reported whole and upper-cased. An empty value is skipped.
  test::RunRows(
      {
          {L"FontLost", font(L"FontLost Font", L"fontlost.ttf"), {L"File not found: FONTLOST.TTF"},
           {keyLine, L"\"FontLost Font\"=-", L""}},
          {L"FontKept", [&](MemoryMachine& m) {
             // A bare file name is looked for in windowsDir + Fonts\, which is where this file is
             // placed.
             m.File(m.windowsDir + L"Fonts\\fontkept.ttf");
             font(L"FontKept Font", L"fontkept.ttf")(m);
           }, {}, {}},
          // A font named by its full path is looked for there.
          {L"FontFullOk", [&](MemoryMachine& m) {
             // The full path is found as given, outside the Fonts folder.
             m.File(L"C:\\Fonts2\\fontfullok.ttf");
             font(L"FontFullOk Font", L"C:\\Fonts2\\fontfullok.ttf")(m);
           }, {}, {}},
          {L"FontFullGone", font(L"FontFullGone Font", L"C:\\Fonts2\\fontfullgone.ttf"),
           {L"File not found: C:\\FONTS2\\FONTFULLGONE.TTF"}, {keyLine, L"\"FontFullGone Font\"=-", L""}},
          {L"FontBlank", font(L"FontBlank Font", L""), {}, {}},
      },
      [](CheckContext& c) { CheckFonts(c, kFontsKey); });
}

TEST(SoundRules, SwapMissingSoundsAndDeleteSilentEvents) {
  const std::wstring base = kSoundsKey;
  const std::wstring user = L"HKEY_CURRENT_USER" + base;
  // event returns a setup that writes the default values of the event's .Current and .Default
  // subkeys.
  const auto event = [base](const std::wstring& e, const std::wstring& current, const std::wstring& fallback) {
    return [base, e, current, fallback](MemoryMachine& m) {
      m.registry.SetString(kUser, base + e + L"\\.Current", L"", current);
      m.registry.SetString(kUser, base + e + L"\\.Default", L"", fallback);
    };
  };
  // When both sounds are missing they trade places instead of being cleared: .Current takes
  // SndSwapB and .Default takes SndSwapA, each upper-cased. When both are empty, the whole event
  // key is deleted and the detail names the event as written.
  test::RunRows(
      {
          {L"SndSilent", event(L"SndSilent", L"", L""), {L"File not found: SndSilent"}, {L"[-" + user + L"SndSilent]", L""}},
          // A current sound that is there saves the event, its default unjudged.
          {L"SndCurOk", [&](MemoryMachine& m) {
             m.File(L"C:\\Media\\ok.wav");
             event(L"SndCurOk", L"C:\\Media\\ok.wav", L"C:\\Nowhere\\x.wav")(m);
           }, {}, {}},
          {L"SndSwap", event(L"SndSwap", L"C:\\Nowhere\\SndSwapA.wav", L"C:\\Nowhere\\SndSwapB.wav"),
           {L"File not found: C:\\NOWHERE\\SNDSWAPA.WAV", L"File not found: C:\\NOWHERE\\SNDSWAPB.WAV"},
           {L"[" + user + L"SndSwap\\.Current]", L"@=\"C:\\\\NOWHERE\\\\SNDSWAPB.WAV\"", L"",
            L"[" + user + L"SndSwap\\.Default]", L"@=\"C:\\\\NOWHERE\\\\SNDSWAPA.WAV\"", L""}},
          // A missing current sound with no default takes the empty text.
          {L"SndCurOnly", event(L"SndCurOnly", L"C:\\Nowhere\\SndCurOnly.wav", L""), {L"File not found: C:\\NOWHERE\\SNDCURONLY.WAV"},
           {L"[" + user + L"SndCurOnly\\.Current]", L"@=\"\"", L""}},
          // A missing default sound takes the current one as converted.
          {L"SndDefOnly", event(L"SndDefOnly", L"", L"C:\\Nowhere\\SndDefOnly.wav"), {L"File not found: C:\\NOWHERE\\SNDDEFONLY.WAV"},
           {L"[" + user + L"SndDefOnly\\.Default]", L"@=\"\"", L""}},
      },
      CheckSounds);
}

TEST(SoundRules, ASilentEventIsJournalledWholeAndEachSwappedSoundByItsValue) {
  MemoryMachine machine;
  // Silent has only an empty .Current and no .Default, which is enough to delete the event.
  machine.registry.SetString(kUser, std::wstring(kSoundsKey) + L"Silent\\.Current", L"", L"");
  // Swap's current sound is missing and it has no .Default, so its .Current value becomes empty.
  machine.registry.SetString(kUser, std::wstring(kSoundsKey) + L"Swap\\.Current", L"", L"C:\\Nowhere\\a.wav");
  test::RecordingContext context(machine);
  CheckSounds(context);
  ASSERT_EQ(context.findings.size(), 2u);
  // The silent event's record holds no value name, so it stands for the whole key.
  EXPECT_FALSE(context.findings[0].journal.at(0).valueName);
  // The emptied sound is recorded by the default value's empty name, under the .Current subkey.
  EXPECT_EQ(context.findings[1].journal.at(0).valueName, L"");
  EXPECT_EQ(context.findings[1].journal.at(0).keyPath, std::wstring(kSoundsKey) + L"Swap\\.Current");
}

TEST(HelpRules, DeleteHelpFilesMissingFromTheirFolder) {
  const std::wstring key = kHelpKey;
  // help returns a setup that writes a value under the Help key, named by the help file, with its
  // folder as the data.
  const auto help = [key](const std::wstring& name, const std::wstring& folder) {
    return [key, name, folder](MemoryMachine& m) { m.registry.SetString(kMachine, key, name, folder); };
  };
  // helplost's folder has no trailing backslash, yet it joins to C:\NOWHERE\HELPLOST.HLP. An entry
  // with an empty folder is not judged.
  test::RunRows(
      {
          {L"helplost.hlp", help(L"helplost.hlp", L"C:\\Nowhere"), {L"File not found: C:\\NOWHERE\\HELPLOST.HLP"},
           {L"[" + kMachineName + L"\\SOFTWARE\\Microsoft\\Windows\\Help]", L"\"helplost.hlp\"=-", L""}},
          {L"helpkept.hlp", [&](MemoryMachine& m) {
             // The file is stored upper-cased and the folder ends in a backslash, and the row
             // still expects it to be found.
             m.File(L"C:\\Help\\HELPKEPT.HLP");
             help(L"helpkept.hlp", L"C:\\Help\\")(m);
           }, {}, {}},
          {L"helpnofolder.hlp", help(L"helpnofolder.hlp", L""), {}, {}},
      },
      [](CheckContext& c) { CheckHelp(c, kHelpKey); });
}

}  // namespace
}  // namespace tuvora::registry
