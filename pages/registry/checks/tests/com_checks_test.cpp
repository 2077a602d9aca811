// Groups 3 and 4 over fixtures in the prefix.
#include <gtest/gtest.h>

#include "common/win32/registry/reg_unit.h"
#include "pages/registry/checks/checks.h"
#include "pages/registry/checks/tests/check_fixture.h"

namespace tuvora::registry {
namespace {

using test::CheckRow;
using test::Escaped;
using test::Fixture;

// A type library ID that spares a class's missing server: the {TuvoraTestSysLib} row keeps its
// InprocServer32 key though x.dll is absent, while its dangling AppId is still removed.
constexpr wchar_t kSystemTypeLib[] = L"{D63E0CE2-A0A2-11D0-9C02-00C04FC99C8E}";

// Each row gives a tag, a setup run against the fixture, the detail lines that should name the tag
// and the .reg blocks that should name it. Rows with an empty setup only check the detail line
// that another row's server file or AppId produces, matched in upper case.
TEST(ComClasses, LoseTheirMissingServerKeyAndTheirDanglingApplicationId) {
  test::RunTable(
      [&](Fixture& f) {
        // Builds a key path below HKEY_CLASSES_ROOT: cls(L"{X}") gives \CLSID\{X}.
        const auto cls = [&f](const std::wstring& c) { return L"\\CLSID\\" + c; };
        return std::vector<CheckRow>{
            {L"{TuvoraTestAppId}",
             [&, cls](Fixture&) {
               // A dangling AppId and a missing in-process server on one class give two separate
               // script changes: the AppID value is removed from the class key and the
               // InprocServer32 key is deleted, while the class itself stays. The detail
               // upper-cases the AppId value, {TUVORATESTNOAPP}, but keeps the class path as
               // written.
               f.String(HKEY_CLASSES_ROOT, cls(L"{TuvoraTestAppId}"), L"AppId", L"{TuvoraTestNoApp}");
               f.String(HKEY_CLASSES_ROOT, cls(L"{TuvoraTestAppId}\\InprocServer32"), L"", L"C:\\Nowhere\\TuvoraTestGone1.dll");
             },
             {L"Relation not found [HKCR]\\CLSID\\{TuvoraTestAppId}={TUVORATESTNOAPP}"},
             {L"[HKEY_CLASSES_ROOT\\CLSID\\{TuvoraTestAppId}]", L"\"AppID\"=-", L"",
              L"[-HKEY_CLASSES_ROOT\\CLSID\\{TuvoraTestAppId}\\InprocServer32]", L""}},
            {L"TuvoraTestGone1", [](Fixture&) {}, {L"Relation not found: TUVORATESTGONE1.DLL"}, {}},
            {L"{TuvoraTestLocal}",
             [&, cls](Fixture&) {
               // An empty InprocServer32 key is not judged; the LocalServer32 beside it is. Its
               // trailing /automation argument does not stop the missing exe from being judged, so
               // only the LocalServer32 key is deleted, not the class.
               f.Key(HKEY_CLASSES_ROOT, cls(L"{TuvoraTestLocal}\\InprocServer32"));
               f.String(HKEY_CLASSES_ROOT, cls(L"{TuvoraTestLocal}\\LocalServer32"), L"",
                        L"C:\\Nowhere\\TuvoraTestLocal.exe /automation");
             },
             {}, {L"[-HKEY_CLASSES_ROOT\\CLSID\\{TuvoraTestLocal}\\LocalServer32]", L""}},
            {L"{TuvoraTestSysLib}",
             [&, cls](Fixture&) {
               f.String(HKEY_CLASSES_ROOT, cls(L"{TuvoraTestSysLib}"), L"AppId", L"{TuvoraTestNoApp2}");
               f.String(HKEY_CLASSES_ROOT, cls(L"{TuvoraTestSysLib}\\InprocServer32"), L"", L"C:\\Nowhere\\x.dll");
               // Pointing TypeLib at kSystemTypeLib keeps the missing x.dll server, so the
               // expected script holds only the AppID removal.
               f.String(HKEY_CLASSES_ROOT, cls(L"{TuvoraTestSysLib}\\TypeLib"), L"", kSystemTypeLib);
             },
             {L"Relation not found [HKCR]\\CLSID\\{TuvoraTestSysLib}={TUVORATESTNOAPP2}"},
             {L"[HKEY_CLASSES_ROOT\\CLSID\\{TuvoraTestSysLib}]", L"\"AppID\"=-", L""}},
            {L"{TuvoraTestSys32}",
             [&, cls](Fixture&) {
               // Only the file name ole32.dll counts here: it lies in the prefix's System32 though
               // C:\Nowhere does not hold it, so the row expects nothing.
               f.String(HKEY_CLASSES_ROOT, cls(L"{TuvoraTestSys32}\\InprocServer32"), L"", L"C:\\Nowhere\\ole32.dll");
             },
             {}, {}},
            {L"{TuvoraTestLocked}",
             [&, cls](Fixture&) {
               f.String(HKEY_CLASSES_ROOT, cls(L"{TuvoraTestLocked}\\InprocServer32"), L"", L"C:\\Nowhere\\y.dll");
             },
             {}, {}},
        };
      },
      CheckCOM1);
}

// A zero-length file in SysWOW64 is enough for the server that a 32-bit class names under System32
// to count as present. A second class naming a file in neither folder loses its InprocServer32
// key.
TEST(ComClasses, AServerNamedInSystem32ThatOnlySysWow64HoldsIsPresent) {
  // A 32-bit class names its SysWOW64 server as a System32 file.
  wchar_t windows[MAX_PATH + 1] = {};
  // Both the fixture file and the registered server paths are built from this folder, so they name
  // one tree.
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring wow = std::wstring(windows) + L"\\SysWOW64\\TuvoraTestWowServer.dll";
  // CREATE_ALWAYS replaces a file left by an earlier run instead of failing. The file stays empty,
  // since only its presence is judged.
  HANDLE file = CreateFileW(wow.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // Without the file the {TuvoraTestWow32} row would be reported missing, so the test stops here
  // rather than run the table.
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The handle was opened with share mode 0, so it is closed before the check looks for the file
  // and before DeleteFileW removes it.
  CloseHandle(file);
  test::RunTable(
      [&](Fixture& f) {
        return std::vector<CheckRow>{
            {L"{TuvoraTestWow32}",
             [&](Fixture&) {
               // Registered under System32 while the file lies only in SysWOW64; the row expects
               // no finding.
               f.String(HKEY_CLASSES_ROOT, L"\\CLSID\\{TuvoraTestWow32}\\InprocServer32", L"",
                        std::wstring(windows) + L"\\System32\\TuvoraTestWowServer.dll");
             },
             {}, {}},
            {L"{TuvoraTestWowNone}",
             [&](Fixture&) {
               // Neither System32 nor SysWOW64 holds this file, so only the server key is deleted
               // and the class key stays.
               f.String(HKEY_CLASSES_ROOT, L"\\CLSID\\{TuvoraTestWowNone}\\InprocServer32", L"",
                        std::wstring(windows) + L"\\System32\\TuvoraTestWowNowhere.dll");
             },
             {}, {L"[-HKEY_CLASSES_ROOT\\CLSID\\{TuvoraTestWowNone}\\InprocServer32]", L""}},
        };
      },
      CheckCOM1);
  // Removes the SysWOW64 file so it does not linger in the prefix for later tests.
  DeleteFileW(wow.c_str());
}

// In the Scheduler variant a missing server is either pointed at a file of that name in the index
// folder or, if the index has none, costs the whole class key. A class with only a dangling AppId
// yields nothing, unlike the interactive run where the AppID value is removed.
TEST(ComClasses, UnattendedRunPointsAServerToTheIndexedFileOrDeletesTheClass) {
  test::RunTable(
      [&](Fixture& f) {
        return std::vector<CheckRow>{
            {L"{TuvoraTestIndexed}",
             [&](Fixture&) {
               f.String(HKEY_CLASSES_ROOT, L"\\CLSID\\{TuvoraTestIndexed}\\InprocServer32", L"",
                        L"C:\\Nowhere\\TuvoraTestFound.exe");
             },
             {},
             {L"[HKEY_CLASSES_ROOT\\CLSID\\{TuvoraTestIndexed}\\InprocServer32]",
              L"@=\"" + Escaped(f.indexFolder()) + L"TUVORATESTFOUND.EXE\"", L""}},
            {L"{TuvoraTestLost}",
             [&](Fixture&) {
               // z.dll is neither at its path nor in the index, so the whole class key is deleted
               // rather than just InprocServer32.
               f.String(HKEY_CLASSES_ROOT, L"\\CLSID\\{TuvoraTestLost}\\InprocServer32", L"", L"C:\\Nowhere\\z.dll");
             },
             {}, {L"[-HKEY_CLASSES_ROOT\\CLSID\\{TuvoraTestLost}]", L""}},
            {L"{TuvoraTestAppOnly}",
             [&](Fixture&) { f.String(HKEY_CLASSES_ROOT, L"\\CLSID\\{TuvoraTestAppOnly}", L"AppId", L"{TuvoraTestNoApp}"); },
             {}, {}},
        };
      },
      [](CheckSession& s) {
        // The table's check runs inside this lambda so that group counts can be read from the same
        // session afterwards.
        CheckCOM1(s);
        // The index hit counts in group 4, the lost class in group 3.
        EXPECT_GE(s.count(4), 1);
        // GE, not EQ: the prefix's own registry may add findings of either group beside these
        // rows.
        EXPECT_GE(s.count(3), 1);
      },
      CheckVariant::Scheduler);
}

// File types are judged by their relations. A CLSID that names no class costs the whole file-type
// key, and its icon is then not judged separately. Otherwise a missing DefaultIcon reports
// Relation not found and a missing command program reports File not found, each deleting just its
// own key.
TEST(FileTypes, LoseADanglingClassKeyOrTheirMissingIconAndCommands) {
  test::RunTable(
      [&](Fixture& f) {
        return std::vector<CheckRow>{
            {L"TuvoraTest.Dangling",
             [&](Fixture&) {
               f.String(HKEY_CLASSES_ROOT, L"\\TuvoraTest.Dangling\\CLSID", L"", L"{TuvoraTestNoClass}");
               f.String(HKEY_CLASSES_ROOT, L"\\TuvoraTest.Dangling\\DefaultIcon", L"", L"C:\\Nowhere\\a.dll,0");
             },
             {}, {L"[-HKEY_CLASSES_ROOT\\TuvoraTest.Dangling]", L""}},
            {L"{TuvoraTestNoClass}", [](Fixture&) {}, {L"Relation not found: {TUVORATESTNOCLASS}"}, {}},
            {L"TuvoraTest.Files",
             [&](Fixture&) {
               f.String(HKEY_CLASSES_ROOT, L"\\TuvoraTest.Files\\DefaultIcon", L"", L"C:\\Nowhere\\TuvoraTestIcon.dll,0");
               // The quoted program path with its "%1" argument is judged as TuvoraTestOpen.exe,
               // which a later row expects reported as File not found.
               f.String(HKEY_CLASSES_ROOT, L"\\TuvoraTest.Files\\shell\\open\\command", L"",
                        L"\"C:\\Nowhere\\TuvoraTestOpen.exe\" \"%1\"");
               // This edit command is kept: its program rundll32.exe lies in C:\Windows, and the
               // missing b.dll in its argument yields no block.
               f.String(HKEY_CLASSES_ROOT, L"\\TuvoraTest.Files\\shell\\edit\\command", L"",
                        L"C:\\Windows\\rundll32.exe C:\\Nowhere\\b.dll,Edit");
             },
             {},
             {L"[-HKEY_CLASSES_ROOT\\TuvoraTest.Files\\DefaultIcon]", L"",
              L"[-HKEY_CLASSES_ROOT\\TuvoraTest.Files\\shell\\open\\command]", L""}},
            {L"TuvoraTestIcon.dll", [](Fixture&) {}, {L"Relation not found: TUVORATESTICON.DLL"}, {}},
            // Beside a sound class relation, the icon and the commands are still judged.
            {L"TuvoraTest.WithClass",
             [&](Fixture&) {
               // The class key made here is also the one {TuvoraTest.IconClass} below relies on,
               // so the two rows share it.
               f.Key(HKEY_CLASSES_ROOT, L"\\CLSID\\{TuvoraTestSoundClass}");
               f.String(HKEY_CLASSES_ROOT, L"\\TuvoraTest.WithClass\\CLSID", L"", L"{TuvoraTestSoundClass}");
               f.String(HKEY_CLASSES_ROOT, L"\\TuvoraTest.WithClass\\shell\\open\\command", L"",
                        L"C:\\Nowhere\\TuvoraTestOpenBesideClass.exe");
             },
             {}, {L"[-HKEY_CLASSES_ROOT\\TuvoraTest.WithClass\\shell\\open\\command]", L""}},
            {L"TuvoraTestOpenBesideClass.exe", [](Fixture&) {}, {L"File not found: TUVORATESTOPENBESIDECLASS.EXE"}, {}},
            {L"TuvoraTest.IconClass",
             [&](Fixture&) {
               // No class key is made in this row: {TuvoraTestSoundClass} comes from the WithClass
               // setup, so only the DefaultIcon key is deleted, not the whole file type.
               f.String(HKEY_CLASSES_ROOT, L"\\TuvoraTest.IconClass\\CLSID", L"", L"{TuvoraTestSoundClass}");
               f.String(HKEY_CLASSES_ROOT, L"\\TuvoraTest.IconClass\\DefaultIcon", L"",
                        L"C:\\Nowhere\\TuvoraTestIconBesideClass.dll,1");
             },
             {}, {L"[-HKEY_CLASSES_ROOT\\TuvoraTest.IconClass\\DefaultIcon]", L""}},
            {L"TuvoraTestIconBesideClass.dll", [](Fixture&) {}, {L"Relation not found: TUVORATESTICONBESIDECLASS.DLL"}, {}},
            {L"TuvoraTestOpen.exe", [](Fixture&) {}, {L"File not found: TUVORATESTOPEN.EXE"}, {}},
            {L"TuvoraTest.Unjudged",
             [&](Fixture&) {
               // None of these three yields a finding: an .ico icon, a command behind the
               // unresolved %TUVORAUNKNOWN%, and a program named explorer.exe.
               f.String(HKEY_CLASSES_ROOT, L"\\TuvoraTest.Unjudged\\DefaultIcon", L"", L"C:\\Nowhere\\TuvoraTest.ico");
               f.String(HKEY_CLASSES_ROOT, L"\\TuvoraTest.Unjudged\\shell\\open\\command", L"",
                        L"%TUVORAUNKNOWN%\\TuvoraTest.exe");
               f.String(HKEY_CLASSES_ROOT, L"\\TuvoraTest.Unjudged\\shell\\edit\\command", L"",
                        L"C:\\Nowhere\\explorer.exe /e");
             },
             {}, {}},
        };
      },
      CheckActiveX);
}

// Each interface is judged by its tree and its TypeLib and proxy-stub relations. An empty tree or
// a dangling TypeLib costs the whole interface key; a dangling ProxyStubClsid or ProxyStubClsid32
// costs only that sub-key.
TEST(Interfaces, LoseEmptyTreesDanglingTypeLibrariesAndMissingProxyStubs) {
  // Appending L"{X}" to base forms the key \Interface\{X} that the expected details and deletions
  // name.
  const std::wstring base = kInterfaceKey;
  test::RunTable(
      [&](Fixture& f) {
        return std::vector<CheckRow>{
            {L"{TuvoraTestEmpty}", [&](Fixture&) { f.Key(HKEY_CLASSES_ROOT, base + L"{TuvoraTestEmpty}\\NumMethods"); },
             {L"Relation not found: \\Interface\\{TuvoraTestEmpty}"},
             {L"[-HKEY_CLASSES_ROOT\\Interface\\{TuvoraTestEmpty}]", L""}},
            {L"{TuvoraTestStubs}",
             [&](Fixture&) {
               // Both stub sub-keys name a missing class, so each gets its own detail line and its
               // own deletion, and the interface key with its name value stays.
               f.String(HKEY_CLASSES_ROOT, base + L"{TuvoraTestStubs}", L"", L"ITest");
               f.String(HKEY_CLASSES_ROOT, base + L"{TuvoraTestStubs}\\ProxyStubClsid", L"", L"{TuvoraTestNoStub}");
               f.String(HKEY_CLASSES_ROOT, base + L"{TuvoraTestStubs}\\ProxyStubClsid32", L"", L"{TuvoraTestNoStub}");
             },
             {L"Relation not found: \\Interface\\{TuvoraTestStubs}\\ProxyStubClsid",
              L"Relation not found: \\Interface\\{TuvoraTestStubs}\\ProxyStubClsid32"},
             {L"[-HKEY_CLASSES_ROOT\\Interface\\{TuvoraTestStubs}\\ProxyStubClsid]", L"",
              L"[-HKEY_CLASSES_ROOT\\Interface\\{TuvoraTestStubs}\\ProxyStubClsid32]", L""}},
            {L"{TuvoraTestLib}",
             [&](Fixture&) {
               f.String(HKEY_CLASSES_ROOT, base + L"{TuvoraTestLib}", L"", L"ILib");
               // A dangling TypeLib costs the whole interface, so the equally dangling
               // ProxyStubClsid32 below gets no detail line of its own.
               f.String(HKEY_CLASSES_ROOT, base + L"{TuvoraTestLib}\\TypeLib", L"", L"{TuvoraTestNoLib}");
               f.String(HKEY_CLASSES_ROOT, base + L"{TuvoraTestLib}\\ProxyStubClsid32", L"", L"{TuvoraTestNoStub}");
             },
             {L"Relation not found: \\Interface\\{TuvoraTestLib}\\TypeLib"},
             {L"[-HKEY_CLASSES_ROOT\\Interface\\{TuvoraTestLib}]", L""}},
            // A lone sub-key is read whichever of the three it is.
            {L"{TuvoraTestOnlyLib}",
             [&](Fixture&) {
               f.String(HKEY_CLASSES_ROOT, base + L"{TuvoraTestOnlyLib}", L"", L"IOnlyLib");
               f.String(HKEY_CLASSES_ROOT, base + L"{TuvoraTestOnlyLib}\\TypeLib", L"", L"{TuvoraTestNoLib}");
             },
             {L"Relation not found: \\Interface\\{TuvoraTestOnlyLib}\\TypeLib"},
             {L"[-HKEY_CLASSES_ROOT\\Interface\\{TuvoraTestOnlyLib}]", L""}},
            {L"{TuvoraTestOnlyStub}",
             [&](Fixture&) {
               f.String(HKEY_CLASSES_ROOT, base + L"{TuvoraTestOnlyStub}", L"", L"IOnlyStub");
               // NumMethods keeps the tree from being empty, so the dangling stub costs only its
               // sub-key.
               f.String(HKEY_CLASSES_ROOT, base + L"{TuvoraTestOnlyStub}\\NumMethods", L"", L"3");
               f.String(HKEY_CLASSES_ROOT, base + L"{TuvoraTestOnlyStub}\\ProxyStubClsid", L"", L"{TuvoraTestNoStub}");
             },
             {L"Relation not found: \\Interface\\{TuvoraTestOnlyStub}\\ProxyStubClsid"},
             {L"[-HKEY_CLASSES_ROOT\\Interface\\{TuvoraTestOnlyStub}\\ProxyStubClsid]", L""}},
            // A proxy-stub class registered only in the 32-bit view is there.
            {L"{TuvoraTestWow}",
             [&](Fixture&) {
               f.String(HKEY_CLASSES_ROOT, base + L"{TuvoraTestWow}", L"", L"IWow");
               f.String(HKEY_CLASSES_ROOT, base + L"{TuvoraTestWow}\\ProxyStubClsid32", L"", L"{TuvoraTestWowStub}");
               // The class is made in the 32-bit view only, and the check must find it there for
               // the interface to pass.
               f.Key(HKEY_CLASSES_ROOT, L"\\CLSID\\{TuvoraTestWowStub}", KEY_WOW64_32KEY);
               // Only the 32-bit view holds it.
               EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, L"\\CLSID\\{TuvoraTestWowStub}"));
             },
             {}, {}},
        };
      },
      CheckInterfaces);
}

// A type library whose tree holds no value at all is deleted whole. In its version 1.0, an empty
// HELPDIR key is reported as File not found and deleted on its own.
TEST(TypeLibraries, LoseEmptyTreesAndAnEmptyHelpFolderOfTheirFirstVersion) {
  const std::wstring base = kTypeLibKey;
  test::RunTable(
      [&](Fixture& f) {
        return std::vector<CheckRow>{
            {L"{TuvoraTestEmptyLib}", [&](Fixture&) { f.Key(HKEY_CLASSES_ROOT, base + L"{TuvoraTestEmptyLib}\\1.0\\0"); },
             {L"Relation not found: \\Typelib\\{TuvoraTestEmptyLib}"},
             {L"[-HKEY_CLASSES_ROOT\\Typelib\\{TuvoraTestEmptyLib}]", L""}},
            {L"{TuvoraTestHelp}",
             [&](Fixture&) {
               f.String(HKEY_CLASSES_ROOT, base + L"{TuvoraTestHelp}\\1.0", L"", L"Lib");
               // A HELPDIR with no default value counts as an empty help folder.
               f.Key(HKEY_CLASSES_ROOT, base + L"{TuvoraTestHelp}\\1.0\\HELPDIR");
             },
             {L"File not found: \\Typelib\\{TuvoraTestHelp}\\1.0\\HELPDIR"},
             {L"[-HKEY_CLASSES_ROOT\\Typelib\\{TuvoraTestHelp}\\1.0\\HELPDIR]", L""}},
            {L"{TuvoraTestHelpOk}",
             [&](Fixture&) {
               f.String(HKEY_CLASSES_ROOT, base + L"{TuvoraTestHelpOk}\\1.0", L"", L"Lib");
               // A HELPDIR that holds a path is kept, although no such folder is made; only an
               // empty one is taken.
               f.String(HKEY_CLASSES_ROOT, base + L"{TuvoraTestHelpOk}\\1.0\\HELPDIR", L"", L"C:\\Nowhere");
             },
             {}, {}},
        };
      },
      CheckTypeLib);
}

// A scan remembers what it learnt of each server file and class key, and
// the next scan asks again: two classes naming one missing file and two
// interfaces naming one missing proxy-stub class are all reported, and the
// file and class made before the next scan save them.
TEST(ComClasses, ServerFilesAndClassKeysAreJudgedOncePerScanAndAfreshByTheNext) {
  // One fixture spans both sessions, so the second scan sees the same registry plus the file and
  // class made between them.
  Fixture f;
  // The server file sits in the fixture's folder but is not created until after the first scan.
  const std::wstring file = f.folder() + L"TuvoraTestLate.dll";
  for (const wchar_t* c : {L"{TuvoraTestLateA}", L"{TuvoraTestLateB}"})
    f.String(HKEY_CLASSES_ROOT, std::wstring(L"\\CLSID\\") + c + L"\\InprocServer32", L"", file);
  for (const wchar_t* i : {L"{TuvoraTestLateI1}", L"{TuvoraTestLateI2}"}) {
    f.String(HKEY_CLASSES_ROOT, std::wstring(kInterfaceKey) + i, L"", L"ILate");
    f.String(HKEY_CLASSES_ROOT, std::wstring(kInterfaceKey) + i + L"\\ProxyStubClsid32", L"", L"{TuvoraTestLateStub}");
  }
  // Both checks run in one session, so the file and class lookups they make are shared by all four
  // items.
  const auto scan = [](CheckContext& c) {
    CheckCOM1(c);
    CheckInterfaces(c);
  };
  {
    // first lives only in this block, so its session and what it learnt are gone before the file
    // and class are made.
    const std::unique_ptr<CheckSession> first = f.Session();
    ASSERT_TRUE(first->Run(scan));
    // Two detail lines, one per class, though the file itself is judged once in this scan.
    EXPECT_EQ(test::DetailsNaming(*first, L"TuvoraTestLate.dll").size(), 2u);
    // The tag {TuvoraTestLateI is a prefix of both {TuvoraTestLateI1} and {TuvoraTestLateI2}, so
    // the two interfaces' stub findings give a count of 2.
    EXPECT_EQ(test::DetailsNaming(*first, L"{TuvoraTestLateI").size(), 2u);
  }
  // CREATE_NEW fails if the file already exists, so the assert also confirms that the first scan
  // ran while it was absent.
  const HANDLE made = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  CloseHandle(made);
  f.Key(HKEY_CLASSES_ROOT, L"\\CLSID\\{TuvoraTestLateStub}");
  // A new session starts with no remembered answers, so it looks the file and the class up again.
  const std::unique_ptr<CheckSession> next = f.Session();
  ASSERT_TRUE(next->Run(scan));
  // TuvoraTestLate matches the file name and every class, interface and stub tag, so no finding of
  // either kind may remain.
  EXPECT_TRUE(test::DetailsNaming(*next, L"TuvoraTestLate").empty());
  EXPECT_TRUE(test::ScriptNaming(*next, L"TuvoraTestLate").empty());
}

}  // namespace
}  // namespace tuvora::registry
