// Groups 1 and 2 over fixtures in the prefix: one row per item, with the
// detail lines and the exact script lines it must give.
#include <gtest/gtest.h>

#include "pages/registry/checks/checks.h"
#include "pages/registry/checks/tests/check_fixture.h"

namespace tuvora::registry {
namespace {

using test::CheckRow;
using test::Escaped;
using test::Fixture;

// The root name as it is spelled in script key lines.
const std::wstring kMachine = L"HKEY_LOCAL_MACHINE";

TEST(SoftwareLocations, RewritesFoundProgramsDeletesLostOnesAndLeavesTheRestAlone) {
  const std::wstring base = kAppPathsKey;
  // Each row sets a default value under App Paths. Found and Gone both name missing files, but
  // only TuvoraTestFound.exe is in the index. Found is therefore rewritten to the index folder
  // plus the key's own spelling of the name, while Gone's key is deleted. The quotes and the /x
  // argument are stripped before the lookup, and the detail line is upper-cased.
  test::RunTable(
      [&](Fixture& f) {
        const auto entry = [&f, base](const std::wstring& k, const std::wstring& data) {
          // The row's key and data are copied into the setUp, so it outlives this helper, while
          // the fixture is held by reference.
          return [&f, base, k, data](Fixture&) { f.String(HKEY_LOCAL_MACHINE, base + k, L"", data); };
        };
        return std::vector<CheckRow>{
            {L"TuvoraTestEmpty", entry(L"TuvoraTestEmpty.exe", L""), {}, {}},
            {L"TuvoraTestPresent", entry(L"TuvoraTestPresent.exe", f.present()), {}, {}},
            {L"TuvoraTestLocked", entry(L"TuvoraTestLocked.exe", L"C:\\Nowhere\\TuvoraTestLocked.exe"), {}, {}},
            {L"TuvoraTestFound",
             entry(L"TuvoraTestFound.exe", L"\"C:\\Nowhere\\TuvoraTestFound.exe\" /x"),
             {L"File not found: C:\\NOWHERE\\TUVORATESTFOUND.EXE"},
             {L"[" + kMachine + base + L"TuvoraTestFound.exe]",
              L"@=\"" + Escaped(f.indexFolder()) + L"TuvoraTestFound.exe\"", L""}},
            {L"TuvoraTestGone",
             entry(L"TuvoraTestGone.exe", L"C:\\Nowhere\\TuvoraTestGone.exe"),
             {L"File not found: C:\\NOWHERE\\TUVORATESTGONE.EXE"},
             {L"[-" + kMachine + base + L"TuvoraTestGone.exe]", L""}},
            // Never judged: a placeholder left, a UNC path, a drive that is not there.
            {L"TuvoraTestVar", entry(L"TuvoraTestVar.exe", L"%TUVORAUNKNOWN%\\TuvoraTestVar.exe"), {}, {}},
            {L"TuvoraTestUnc", entry(L"TuvoraTestUnc.exe", L"\\\\server\\share\\TuvoraTestUnc.exe"), {}, {}},
            {L"TuvoraTestDrive", entry(L"TuvoraTestDrive.exe", L"Q:\\TuvoraTestDrive.exe"), {}, {}},
        };
      },
      CheckSoftwareLocations);
}

TEST(SharedPrograms, DeletesLostCountsAndCountsTheFoundPlaceOnce) {
  const std::wstring key = kSharedDllsKey;
  // The key line is written out in full as it appears in the script, and value names in the script
  // double each backslash.
  const std::wstring keyLine = L"[" + kMachine + L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs]";
  test::RunTable(
      [&](Fixture& f) {
        // The detail names only the upper-cased file name. For a found file, the old path's value
        // is deleted and the index-folder path gets a count of 1, even though the old count was 2.
        return std::vector<CheckRow>{
            {L"TuvoraTestShared",
             [&](Fixture&) { f.SharedDword(HKEY_LOCAL_MACHINE, key, L"C:\\Nowhere\\TuvoraTestShared.dll", 3); },
             {L"File not found: TUVORATESTSHARED.DLL"},
             {keyLine, L"\"C:\\\\Nowhere\\\\TuvoraTestShared.dll\"=-", L""}},
            {L"TuvoraTestFound",
             [&](Fixture&) { f.SharedDword(HKEY_LOCAL_MACHINE, key, L"C:\\Nowhere\\TuvoraTestFound.exe", 2); },
             {L"File not found: TUVORATESTFOUND.EXE"},
             {keyLine, L"\"C:\\\\Nowhere\\\\TuvoraTestFound.exe\"=-",
              L"\"" + Escaped(f.indexFolder()) + L"TUVORATESTFOUND.EXE\"=dword:00000001", L""}},
            {L"TuvoraTestPresent", [&](Fixture&) { f.SharedDword(HKEY_LOCAL_MACHINE, key, f.present(), 1); }, {}, {}},
        };
      },
      CheckSharedPrograms);
}

TEST(SharedPrograms, JournalsTheCountItOverwrites) {
  Fixture f;
  const std::wstring key = kSharedDllsKey;
  // An index-folder count of 7 already exists, so the fix overwrites it. The journal then has to
  // hold both the deleted count of 2 and the overwritten 7, so that an undo restores each one.
  f.SharedDword(HKEY_LOCAL_MACHINE, key, L"C:\\Nowhere\\TuvoraTestFound.exe", 2);
  f.SharedDword(HKEY_LOCAL_MACHINE, key, f.indexFolder() + L"TuvoraTestFound.exe", 7);
  auto session = f.Session();
  CheckSharedPrograms(*session);
  const std::vector<std::wstring> journal = test::JournalNaming(*session, L"TuvoraTestFound");
  EXPECT_NE(std::find(journal.begin(), journal.end(), L"\"C:\\\\Nowhere\\\\TuvoraTestFound.exe\"=dword:00000002"),
            journal.end());
  EXPECT_NE(std::find(journal.begin(), journal.end(),
                      L"\"" + Escaped(f.indexFolder()) + L"TUVORATESTFOUND.EXE\"=dword:00000007"),
            journal.end());
}

TEST(KnownPrograms, DeletesApplicationsWhoseProgramIsGoneOrWhoHaveNoCommand) {
  const std::wstring base = kApplicationsKey;
  test::RunTable(
      [&](Fixture& f) {
        const auto command = [&f, base](const std::wstring& k, const std::wstring& data) {
          return [&f, base, k, data](Fixture&) {
            f.String(HKEY_CLASSES_ROOT, base + k + L"\\shell\\open\\command", L"", data);
          };
        };
        // A key with no sub-keys is left alone. A key with sub-keys but no shell command is
        // deleted. Bare names such as notepad.exe and rundll32.exe are found and not judged
        // missing. A NoOpenWith value keeps an entry whose program is gone.
        return std::vector<CheckRow>{
            {L"TuvoraTestNoSub", [&](Fixture&) { f.String(HKEY_CLASSES_ROOT, base + L"TuvoraTestNoSub.exe", L"x", L"y"); },
             {}, {}},
            {L"TuvoraTestNoCmd",
             [&](Fixture&) { f.Key(HKEY_CLASSES_ROOT, base + L"TuvoraTestNoCmd.exe\\SupportedTypes"); },
             {},  // its detail line is the text and a blank alone: it names no file
             {L"[-HKEY_CLASSES_ROOT" + base + L"TuvoraTestNoCmd.exe]", L""}},
            {L"TuvoraTestGone", command(L"TuvoraTestGone.exe", L"\"C:\\Nowhere\\TuvoraTestGone.exe\" \"%1\""),
             {L"File not found: C:\\NOWHERE\\TUVORATESTGONE.EXE"},
             {L"[-HKEY_CLASSES_ROOT" + base + L"TuvoraTestGone.exe]", L""}},
            {L"TuvoraTestNotepad", command(L"TuvoraTestNotepad.exe", L"notepad.exe %1"), {}, {}},
            {L"TuvoraTestRundll", command(L"TuvoraTestRundll.exe", L"rundll32.exe shell32.dll,Control_RunDLL"), {}, {}},
            {L"TuvoraTestNoOpen",
             [&](Fixture&) {
               // The helper returns a setUp, which is called at once so that this row can add its
               // NoOpenWith value as well.
               command(L"TuvoraTestNoOpen.exe", L"C:\\Nowhere\\TuvoraTestNoOpen.exe")(f);
               f.String(HKEY_CLASSES_ROOT, base + L"TuvoraTestNoOpen.exe", L"NoOpenWith", L"");
             },
             {}, {}},
        };
      },
      CheckKnownPrograms);
}

TEST(Extensions, DeleteOnlyExtensionsWhoseClassIsMissingInBothViews) {
  test::RunTable(
      [&](Fixture& f) {
        // The missing class's detail line is tagged by the class name, not the extension, so an
        // extra row with an empty setUp checks that detail, while the extension's row checks the
        // deleted key.
        return std::vector<CheckRow>{
            {L"tuvoratestok",
             [&](Fixture&) {
               f.String(HKEY_CLASSES_ROOT, L"\\.tuvoratestok", L"", L"TuvoraTestOkClass");
               f.Key(HKEY_CLASSES_ROOT, L"\\TuvoraTestOkClass");
             },
             {}, {}},
            {L"tuvoratestgone",
             [&](Fixture&) { f.String(HKEY_CLASSES_ROOT, L"\\.tuvoratestgone", L"", L"TuvoraTestMissingClass"); },
             {}, {L"[-HKEY_CLASSES_ROOT\\.tuvoratestgone]", L""}},
            {L"TuvoraTestMissingClass", [](Fixture&) {}, {L"File not found: TUVORATESTMISSINGCLASS"}, {}},
            {L"tuvoratestwow",
             [&](Fixture&) {
               f.String(HKEY_CLASSES_ROOT, L"\\.tuvoratestwow", L"", L"TuvoraTestWowClass");
               // The class exists only in the 32-bit view, which is enough to keep the extension.
               // An extension with no default value names no class and is passed over.
               f.Key(HKEY_CLASSES_ROOT, L"\\TuvoraTestWowClass", KEY_WOW64_32KEY);
             },
             {}, {}},
            {L"tuvoratestnoclass", [&](Fixture&) { f.String(HKEY_CLASSES_ROOT, L"\\.tuvoratestnoclass", L"x", L"y"); },
             {}, {}},
        };
      },
      [](CheckSession& s) { CheckExtensions(s, RegRoot::ClassesRoot, L"\\"); });
}

TEST(Fonts, DeleteFontsWhoseFileIsNotInTheFontsFolder) {
  const std::wstring key = kFontsKey;
  test::RunTable(
      [&](Fixture& f) {
        // A bare font file name that is missing gives a detail naming it in upper case, and the
        // value is deleted from the Fonts key.
        return std::vector<CheckRow>{
            {L"TuvoraTestLost", [&](Fixture&) { f.SharedString(HKEY_LOCAL_MACHINE, key, L"TuvoraTestLost Font", L"tuvoratestlost.ttf"); },
             {L"File not found: TUVORATESTLOST.TTF"},
             {L"[" + kMachine + L"\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Fonts]",
              L"\"TuvoraTestLost Font\"=-", L""}},
            // A font named by its full path is looked for there.
            {L"TuvoraTestPresent", [&](Fixture&) { f.SharedString(HKEY_LOCAL_MACHINE, key, L"TuvoraTestPresent", f.present()); },
             {}, {}},
        };
      },
      [](CheckSession& s) { CheckFonts(s, kFontsKey); });
}

TEST(Sounds, SwapMissingSoundsAndDeleteSilentEvents) {
  const std::wstring base = kSoundsKey;
  const std::wstring user = L"HKEY_CURRENT_USER" + std::wstring(kSoundsKey);
  test::RunTable(
      [&](Fixture& f) {
        const auto event = [&f, base](const std::wstring& e, const std::wstring& current, const std::wstring& fallback) {
          return [&f, base, e, current, fallback](Fixture&) {
            f.String(HKEY_CURRENT_USER, base + e + L"\\.Current", L"", current);
            f.String(HKEY_CURRENT_USER, base + e + L"\\.Default", L"", fallback);
          };
        };
        // When both sounds are empty, the whole event key is deleted and the detail names the
        // event. When both files are missing, the two are swapped, each upper-cased, with one
        // detail line per file.
        return std::vector<CheckRow>{
            {L"TuvoraTestSilent", event(L"TuvoraTestSilent", L"", L""), {L"File not found: TuvoraTestSilent"},
             {L"[-" + user + L"TuvoraTestSilent]", L""}},
            {L"TuvoraTestCurOk", event(L"TuvoraTestCurOk", f.present(), L"C:\\Nowhere\\x.wav"), {}, {}},
            {L"TuvoraTestSwap", event(L"TuvoraTestSwap", L"C:\\Nowhere\\TuvoraTestSwapA.wav", L"C:\\Nowhere\\TuvoraTestSwapB.wav"),
             {L"File not found: C:\\NOWHERE\\TUVORATESTSWAPA.WAV", L"File not found: C:\\NOWHERE\\TUVORATESTSWAPB.WAV"},
             {L"[" + user + L"TuvoraTestSwap\\.Current]", L"@=\"C:\\\\NOWHERE\\\\TUVORATESTSWAPB.WAV\"", L"",
              L"[" + user + L"TuvoraTestSwap\\.Default]", L"@=\"C:\\\\NOWHERE\\\\TUVORATESTSWAPA.WAV\"", L""}},
        };
      },
      CheckSounds);
}

TEST(Help, DeletesHelpFilesMissingFromTheirFolder) {
  const std::wstring key = kHelpKey;
  test::RunTable(
      [&](Fixture& f) {
        // The value name is the help file and the data is its folder. The detail joins them in
        // upper case, as C:\NOWHERE\TUVORATESTLOST.HLP, and the value is deleted. Data naming the
        // fixture folder gives no finding.
        return std::vector<CheckRow>{
            {L"tuvoratestlost", [&](Fixture&) { f.SharedString(HKEY_LOCAL_MACHINE, key, L"tuvoratestlost.hlp", L"C:\\Nowhere"); },
             {L"File not found: C:\\NOWHERE\\TUVORATESTLOST.HLP"},
             {L"[" + kMachine + L"\\SOFTWARE\\Microsoft\\Windows\\Help]", L"\"tuvoratestlost.hlp\"=-", L""}},
            {L"TuvoraTestPresent.exe\"",
             [&](Fixture&) { f.SharedString(HKEY_LOCAL_MACHINE, key, L"TuvoraTestPresent.exe", f.folder()); }, {}, {}},
        };
      },
      [](CheckSession& s) { CheckHelp(s, kHelpKey); });
}

}  // namespace
}  // namespace tuvora::registry
