// Groups 3 and 4 over the in-memory registry.
#include <gtest/gtest.h>

#include "pages/registry/checks/tests/memory_checks.h"

namespace tuvora::registry {
namespace {

using test::MemoryMachine;
using test::MemoryRow;
using tuvora::test::KeyAccess;

constexpr RegRoot kClasses = RegRoot::ClassesRoot;
// The same type library ID as in the prefix tests: it spares a class's missing server, and a type
// library under it with a bare 1.0 key yields nothing.
constexpr wchar_t kSystemTypeLib[] = L"{D63E0CE2-A0A2-11D0-9C02-00C04FC99C8E}";
// A class ID that spares a file type naming it: FtSystemClass keeps its missing icon.
constexpr wchar_t kSystemClass[] = L"{C3F8B282-5B69-47F0-80C3-A22A97FF2EB5}";
// A second type library ID that, like kSystemTypeLib, leaves an empty tree of its own untaken.
constexpr wchar_t kSystemTypeLib2[] = L"{43136EB0-D36C-11CF-ADBC-00AA00A80033}";

// A class's server: its in-process one, or with local the local one.
auto Server(const std::wstring& c, const std::wstring& file, bool local = false) {
  // The lambda holds copies of both strings, since a row stores it after Server has returned. For
  // example, Server(L"{X}", L"C:\a.exe", true) writes the default value of
  // \CLSID\{X}\LocalServer32.
  return [c, file, local](MemoryMachine& m) {
    m.registry.SetString(kClasses, L"\\CLSID\\" + c + (local ? L"\\LocalServer32" : L"\\InprocServer32"), L"", file);
  };
}

// Repeats the prefix table's classes over the in-memory registry and adds a registered AppId, a
// read-only class key and a class with no server key.
TEST(ComClassRules, LoseTheirMissingServerKeyAndTheirDanglingApplicationId) {
  test::RunRows(
      {
          // Both findings of one class: the application ID in group 4, the server in group 3.
          {L"{ClsAppId}", [](MemoryMachine& m) {
             // The detail upper-cases the AppId value, giving {NOSUCHAPP}, while the class path
             // keeps its case.
             m.registry.SetString(kClasses, L"\\CLSID\\{ClsAppId}", L"AppId", L"{NoSuchApp}");
             Server(L"{ClsAppId}", L"C:\\Nowhere\\ClsGone1.dll")(m);
           },
           {L"Relation not found [HKCR]\\CLSID\\{ClsAppId}={NOSUCHAPP}"},
           {L"[HKEY_CLASSES_ROOT\\CLSID\\{ClsAppId}]", L"\"AppID\"=-", L"",
            L"[-HKEY_CLASSES_ROOT\\CLSID\\{ClsAppId}\\InprocServer32]", L""}},
          {L"ClsGone1", [](MemoryMachine&) {}, {L"Relation not found: CLSGONE1.DLL"}, {}},
          // An application ID that is registered is sound.
          {L"{ClsAppOk}", [](MemoryMachine& m) {
             m.registry.SetString(kClasses, L"\\CLSID\\{ClsAppOk}", L"AppId", L"{SomeApp}");
             // The AppID key is added in upper case, yet the mixed-case value {SomeApp} finds it,
             // so the lookup does not depend on case.
             m.registry.AddKey(kClasses, L"\\AppID\\{SOMEAPP}");
           }, {}, {}},
          // An empty in-process server: the local one is judged and loses its key alone.
          {L"{ClsLocal}", [](MemoryMachine& m) {
             // The empty InprocServer32 gives way to the LocalServer32, and the /automation
             // argument does not stop the missing exe from being judged.
             m.registry.AddKey(kClasses, L"\\CLSID\\{ClsLocal}\\InprocServer32");
             Server(L"{ClsLocal}", L"C:\\Nowhere\\ClsLocal.exe /automation", true)(m);
           }, {}, {L"[-HKEY_CLASSES_ROOT\\CLSID\\{ClsLocal}\\LocalServer32]", L""}},
          // The system's type library spares the server, not the application ID.
          {L"{ClsSysLib}", [](MemoryMachine& m) {
             m.registry.SetString(kClasses, L"\\CLSID\\{ClsSysLib}", L"AppId", L"{NoSuchApp2}");
             Server(L"{ClsSysLib}", L"C:\\Nowhere\\x.dll")(m);
             // Without this TypeLib the server key would go too, as it does for {ClsAppId}.
             m.registry.SetString(kClasses, L"\\CLSID\\{ClsSysLib}\\TypeLib", L"", kSystemTypeLib);
           },
           {L"Relation not found [HKCR]\\CLSID\\{ClsSysLib}={NOSUCHAPP2}"},
           {L"[HKEY_CLASSES_ROOT\\CLSID\\{ClsSysLib}]", L"\"AppID\"=-", L""}},
          // A server whose name lies in the Windows folder's System32 is there.
          {L"{ClsSys32}", Server(L"{ClsSys32}", L"C:\\Nowhere\\ole32.dll"), {}, {}},
          {L"{ClsLocked}", [](MemoryMachine& m) {
             Server(L"{ClsLocked}", L"C:\\Nowhere\\y.dll")(m);
             // The class key is read-only, and the row expects no finding at all, not even for its
             // missing y.dll.
             m.registry.SetAccess(kClasses, L"\\CLSID\\{ClsLocked}", KeyAccess::ReadOnly);
           }, {}, {}},
          {L"{ClsNoServer}", [](MemoryMachine& m) { m.registry.SetString(kClasses, L"\\CLSID\\{ClsNoServer}", L"", L"x"); },
           {}, {}},
      },
      CheckCOM1);
}

// CheckCOM2 walks the machine's own class keys under HKEY_LOCAL_MACHINE. There the dangling AppId
// is not judged, and only the missing server is reported.
TEST(ComClassRules, TheMachinesClassesAreJudgedWithoutTheirApplicationId) {
  MemoryMachine machine;
  const std::wstring base = kMachineClsidKey;
  machine.registry.SetString(RegRoot::LocalMachine, base + L"{MachineCls}", L"AppId", L"{NoSuchApp}");
  machine.registry.SetString(RegRoot::LocalMachine, base + L"{MachineCls}\\InprocServer32", L"",
                             L"C:\\Nowhere\\machine.dll");
  test::RecordingContext context(machine);
  CheckCOM2(context);
  // Exactly one detail, so the AppId {NoSuchApp} gets none.
  EXPECT_EQ(context.Details(), (std::vector<std::wstring>{L"Relation not found: MACHINE.DLL"}));
  // The script begins with the REGEDIT4 header and an empty line, then one block deleting only the
  // server key.
  EXPECT_EQ(context.ScriptLines(),
            (std::vector<std::wstring>{L"REGEDIT4", L"",
                                       L"[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{MachineCls}\\InprocServer32]",
                                       L""}));
  // One finding, in group 3 like the server finding of {ClsAppId}.
  ASSERT_EQ(context.findings.size(), 1u);
  EXPECT_EQ(context.findings[0].group, 3);
  // The whole class is journalled, though only its server key goes.
  EXPECT_EQ(context.findings[0].journal.at(0).keyPath, base + L"{MachineCls}");
  // valueName is unset, so the journal entry covers the key rather than one of its values.
  EXPECT_FALSE(context.findings[0].journal.at(0).valueName);
}

// Same Scheduler rules as the prefix test, here with an index at C:\IDX that holds only
// indexed.exe, a class whose server lies in System32, and a read-only class.
TEST(ComClassRules, UnattendedRunPointsAServerToTheIndexedFileOrDeletesTheClass) {
  test::RunRows(
      {
          {L"{ClsIndexed}", [](MemoryMachine& m) {
             m.Indexed(L"indexed.exe");
             Server(L"{ClsIndexed}", L"C:\\Nowhere\\Indexed.exe")(m);
           },
           {}, {L"[HKEY_CLASSES_ROOT\\CLSID\\{ClsIndexed}\\InprocServer32]", L"@=\"C:\\\\IDX\\\\INDEXED.EXE\"", L""}},
          {L"{ClsLost}", Server(L"{ClsLost}", L"C:\\Nowhere\\z.dll"), {}, {L"[-HKEY_CLASSES_ROOT\\CLSID\\{ClsLost}]", L""}},
          {L"{ClsAppOnly}", [](MemoryMachine& m) {
             m.registry.SetString(kClasses, L"\\CLSID\\{ClsAppOnly}", L"AppId", L"{NoSuchApp}");
           }, {}, {}},
          // The stored path is wrong, but its name is in the Windows folder's System32.
          {L"{ClsSys32}", Server(L"{ClsSys32}", L"C:\\Nowhere\\ole32.dll"), {}, {}},
          {L"{ClsLockedU}", [](MemoryMachine& m) {
             Server(L"{ClsLockedU}", L"C:\\Nowhere\\w.dll")(m);
             m.registry.SetAccess(kClasses, L"\\CLSID\\{ClsLockedU}", KeyAccess::ReadOnly);
           }, {}, {}},
      },
      [](CheckContext& c) {
        CheckCOM1(c);
        // RunRows passes a RecordingContext as the CheckContext, and this downcast relies on that
        // to read counts and shown items.
        const auto& recording = static_cast<test::RecordingContext&>(c);
        // The index hit counts in group 4, the lost class in group 3; each class is shown.
        EXPECT_EQ(recording.count(4), 1);
        EXPECT_EQ(recording.count(3), 1);
        // Five rows give five shown items: the classes that yield no finding are listed too.
        EXPECT_EQ(recording.items.size(), 5u);
      },
      CheckVariant::Scheduler);
}

// File types over the in-memory registry, adding names the check passes over, a type naming
// kSystemClass and a read-only type key.
TEST(FileTypeRules, LoseADanglingClassKeyOrTheirMissingIconAndCommands) {
  test::RunRows(
      {
          {L"FtDangling", [](MemoryMachine& m) {
             m.registry.SetString(kClasses, L"\\FtDangling\\CLSID", L"", L"{FtNoClass}");
             m.registry.SetString(kClasses, L"\\FtDangling\\DefaultIcon", L"", L"C:\\Nowhere\\a.dll,0");
           }, {}, {L"[-HKEY_CLASSES_ROOT\\FtDangling]", L""}},
          {L"{FtNoClass}", [](MemoryMachine&) {}, {L"Relation not found: {FTNOCLASS}"}, {}},
          {L"FtFiles", [](MemoryMachine& m) {
             m.registry.SetString(kClasses, L"\\FtFiles\\DefaultIcon", L"", L"C:\\Nowhere\\FtIcon.dll,0");
             m.registry.SetString(kClasses, L"\\FtFiles\\shell\\open\\command", L"", L"\"C:\\Nowhere\\FtOpen.exe\" \"%1\"");
             m.registry.SetString(kClasses, L"\\FtFiles\\shell\\edit\\command", L"",
                                  L"C:\\Windows\\rundll32.exe C:\\Nowhere\\b.dll,Edit");
           },
           {},
           {L"[-HKEY_CLASSES_ROOT\\FtFiles\\DefaultIcon]", L"", L"[-HKEY_CLASSES_ROOT\\FtFiles\\shell\\open\\command]",
            L""}},
          {L"FtIcon.dll", [](MemoryMachine&) {}, {L"Relation not found: FTICON.DLL"}, {}},
          {L"FtOpen.exe", [](MemoryMachine&) {}, {L"File not found: FTOPEN.EXE"}, {}},
          // Beside a sound class relation, the icon and the commands are still judged.
          {L"FtWithClass", [](MemoryMachine& m) {
             // The class key is added in upper case while the relation names it in mixed case, so
             // the class is found and only the missing edit command goes.
             m.registry.AddKey(kClasses, L"\\CLSID\\{FTSOUNDCLASS}");
             m.registry.SetString(kClasses, L"\\FtWithClass\\CLSID", L"", L"{FtSoundClass}");
             m.registry.SetString(kClasses, L"\\FtWithClass\\shell\\edit\\command", L"", L"C:\\Nowhere\\FtEdit.exe");
           },
           {}, {L"[-HKEY_CLASSES_ROOT\\FtWithClass\\shell\\edit\\command]", L""}},
          {L"FtEdit.exe", [](MemoryMachine&) {}, {L"File not found: FTEDIT.EXE"}, {}},
          {L"FtUnjudged", [](MemoryMachine& m) {
             m.registry.SetString(kClasses, L"\\FtUnjudged\\DefaultIcon", L"", L"C:\\Nowhere\\FtUnjudged.ico");
             m.registry.SetString(kClasses, L"\\FtUnjudged\\shell\\open\\command", L"", L"%UNKNOWNPLACE%\\FtU.exe");
             m.registry.SetString(kClasses, L"\\FtUnjudged\\shell\\edit\\command", L"", L"C:\\Nowhere\\explorer.exe /e");
           }, {}, {}},
          // Names the check passes over whatever they hold.
          {L".ftext", [](MemoryMachine& m) { m.registry.SetString(kClasses, L"\\.ftext\\CLSID", L"", L"{FtNone1}"); },
           {}, {}},
          {L"urn:ftschema", [](MemoryMachine& m) {
             // Like .ftext and lnkfile, a name with a colon is passed over even though its CLSID
             // dangles.
             m.registry.SetString(kClasses, L"\\urn:ftschema\\CLSID", L"", L"{FtNone2}");
           }, {}, {}},
          {L"lnkfile", [](MemoryMachine& m) { m.registry.SetString(kClasses, L"\\lnkfile\\CLSID", L"", L"{FtNone3}"); },
           {}, {}},
          {L"FtSystemClass", [](MemoryMachine& m) {
             // kSystemClass spares the type, so the missing FtSys.dll icon is not reported either.
             m.registry.SetString(kClasses, L"\\FtSystemClass\\CLSID", L"", kSystemClass);
             m.registry.SetString(kClasses, L"\\FtSystemClass\\DefaultIcon", L"", L"C:\\Nowhere\\FtSys.dll,0");
           }, {}, {}},
          {L"FtLocked", [](MemoryMachine& m) {
             m.registry.SetString(kClasses, L"\\FtLocked\\DefaultIcon", L"", L"C:\\Nowhere\\FtLocked.dll,0");
             // With the type key read-only, its missing icon yields no finding.
             m.registry.SetAccess(kClasses, L"\\FtLocked", KeyAccess::ReadOnly);
           }, {}, {}},
      },
      CheckActiveX);
}

// In the Scheduler variant CheckActiveX looks only at a type's CLSID value. A dangling one is
// reported in group 4 and the whole type is deleted; icons and commands are left alone.
TEST(FileTypeRules, TheUnattendedRunJudgesOnlyTheClassRelationInGroupFour) {
  MemoryMachine machine;
  machine.registry.SetString(kClasses, L"\\FtGoneClass\\CLSID", L"", L"{FtMissing}");
  // An empty CLSID value is not looked up, so neither it nor the missing e.dll icon beside it is
  // reported or shown.
  machine.registry.SetString(kClasses, L"\\FtEmptyClass\\CLSID", L"", L"");
  machine.registry.SetString(kClasses, L"\\FtEmptyClass\\DefaultIcon", L"", L"C:\\Nowhere\\e.dll,0");
  // A type with only an icon has no class to look up and is not shown.
  machine.registry.SetString(kClasses, L"\\FtIconOnly\\DefaultIcon", L"", L"C:\\Nowhere\\i.dll,0");
  machine.registry.SetString(kClasses, L"\\FtWowClass\\CLSID", L"", L"{FtWow}");
  // {FTWOW} exists only in the 32-bit view, which is enough for FtWowClass: it is shown but yields
  // no finding.
  machine.registry.AddKey(kClasses, L"\\CLSID\\{FTWOW}", RegView::Wow32);
  test::RecordingContext context(machine, CheckVariant::Scheduler);
  CheckActiveX(context);
  EXPECT_EQ(context.Details(4), (std::vector<std::wstring>{L"Relation not found: {FTMISSING}"}));
  // No group 3 findings: the missing icons of FtEmptyClass and FtIconOnly stay unjudged.
  EXPECT_EQ(context.count(3), 0);
  EXPECT_EQ(context.ScriptLines(), (std::vector<std::wstring>{L"REGEDIT4", L"", L"[-HKEY_CLASSES_ROOT\\FtGoneClass]", L""}));
  // Shown: each key whose class is looked up, with its class.
  EXPECT_EQ(context.items, (std::vector<std::wstring>{L"FtGoneClass {FTMISSING}", L"FtWowClass {FTWOW}"}));
}

// Interfaces over the in-memory registry, adding a fully registered interface, a value deep in the
// tree, a tree with a closed key and a read-only interface key.
TEST(InterfaceRules, LoseEmptyTreesDanglingTypeLibrariesAndMissingProxyStubs) {
  const std::wstring base = kInterfaceKey;
  test::RunRows(
      {
          {L"{IfEmpty}", [&](MemoryMachine& m) { m.registry.AddKey(kClasses, base + L"{IfEmpty}\\NumMethods"); },
           {L"Relation not found: \\Interface\\{IfEmpty}"}, {L"[-HKEY_CLASSES_ROOT\\Interface\\{IfEmpty}]", L""}},
          {L"{IfStubs}", [&](MemoryMachine& m) {
             m.registry.SetString(kClasses, base + L"{IfStubs}", L"", L"ITest");
             m.registry.SetString(kClasses, base + L"{IfStubs}\\ProxyStubClsid", L"", L"{IfNoStub}");
             m.registry.SetString(kClasses, base + L"{IfStubs}\\ProxyStubClsid32", L"", L"{IfNoStub}");
           },
           {L"Relation not found: \\Interface\\{IfStubs}\\ProxyStubClsid",
            L"Relation not found: \\Interface\\{IfStubs}\\ProxyStubClsid32"},
           {L"[-HKEY_CLASSES_ROOT\\Interface\\{IfStubs}\\ProxyStubClsid]", L"",
            L"[-HKEY_CLASSES_ROOT\\Interface\\{IfStubs}\\ProxyStubClsid32]", L""}},
          // A dangling type library takes the whole interface; its stubs are not judged.
          {L"{IfLib}", [&](MemoryMachine& m) {
             m.registry.SetString(kClasses, base + L"{IfLib}", L"", L"ILib");
             m.registry.SetString(kClasses, base + L"{IfLib}\\TypeLib", L"", L"{IfNoLib}");
             m.registry.SetString(kClasses, base + L"{IfLib}\\ProxyStubClsid32", L"", L"{IfNoStub}");
           },
           {L"Relation not found: \\Interface\\{IfLib}\\TypeLib"}, {L"[-HKEY_CLASSES_ROOT\\Interface\\{IfLib}]", L""}},
          {L"{IfOnlyStub}", [&](MemoryMachine& m) {
             m.registry.SetString(kClasses, base + L"{IfOnlyStub}", L"", L"IOnlyStub");
             m.registry.SetString(kClasses, base + L"{IfOnlyStub}\\NumMethods", L"", L"3");
             m.registry.SetString(kClasses, base + L"{IfOnlyStub}\\ProxyStubClsid", L"", L"{IfNoStub}");
           },
           {L"Relation not found: \\Interface\\{IfOnlyStub}\\ProxyStubClsid"},
           {L"[-HKEY_CLASSES_ROOT\\Interface\\{IfOnlyStub}\\ProxyStubClsid]", L""}},
          // Relations that are registered, one of them in the 32-bit view only.
          {L"{IfSound}", [&](MemoryMachine& m) {
             m.registry.SetString(kClasses, base + L"{IfSound}", L"", L"ISound");
             m.registry.SetString(kClasses, base + L"{IfSound}\\TypeLib", L"", L"{IfLibOk}");
             // The type library key is added in upper case, yet the mixed-case {IfLibOk} still
             // finds it.
             m.registry.AddKey(kClasses, L"\\TypeLib\\{IFLIBOK}");
             m.registry.SetString(kClasses, base + L"{IfSound}\\ProxyStubClsid32", L"", L"{IfWowStub}");
             m.registry.AddKey(kClasses, L"\\CLSID\\{IFWOWSTUB}", RegView::Wow32);
           }, {}, {}},
          // A value deep in the tree saves the interface; a tree that cannot be read does not.
          {L"{IfDeep}", [&](MemoryMachine& m) {
             // The interface key holds no value of its own; the value two levels down keeps the
             // tree from counting as empty.
             m.registry.SetString(kClasses, base + L"{IfDeep}\\A\\B", L"v", L"x");
           }, {}, {}},
          {L"{IfClosed}", [&](MemoryMachine& m) {
             m.registry.SetString(kClasses, base + L"{IfClosed}\\A\\B", L"v", L"x");
             // With A closed, the walk cannot reach the value under B, so the tree counts as empty
             // and the interface is deleted.
             m.registry.SetAccess(kClasses, base + L"{IfClosed}\\A", KeyAccess::Closed);
           },
           {L"Relation not found: \\Interface\\{IfClosed}"}, {L"[-HKEY_CLASSES_ROOT\\Interface\\{IfClosed}]", L""}},
          {L"{IfLocked}", [&](MemoryMachine& m) {
             m.registry.AddKey(kClasses, base + L"{IfLocked}\\NumMethods");
             // A read-only interface key is left alone although its tree is empty.
             m.registry.SetAccess(kClasses, base + L"{IfLocked}", KeyAccess::ReadOnly);
           }, {}, {}},
      },
      CheckInterfaces);
}

// An interface whose tree is still being walked for values is not taken when the run stops part
// way, even though its keys hold no value.
TEST(InterfaceRules, AnInterfaceStillBeingCountedWhenTheRunStopsIsNotTaken) {
  MemoryMachine machine;
  const std::wstring key = std::wstring(kInterfaceKey) + L"{IfBig}";
  // Twenty sub-keys, k0 to k19, none with a value, so a completed walk would find the tree empty.
  for (int i = 0; i < 20; ++i) machine.registry.AddKey(kClasses, key + L"\\k" + std::to_wstring(i));
  test::RecordingContext context(machine, CheckVariant::Scheduler);
  // The first call is the item's own; the count asks once per key of the tree.
  context.onKeepGoing = [&context](int call) {
    // Clearing busy at the sixth call ends the run: after the item's own call, only five keys have
    // been asked about out of the twenty.
    if (call == 6) context.busy = false;
  };
  CheckInterfaces(context);
  EXPECT_TRUE(context.findings.empty());
  // The count stays at 6, so nothing more is asked once busy is false.
  EXPECT_EQ(context.keepGoingCalls, 6);
}

// Type libraries over the in-memory registry, adding a second version and the two system IDs.
TEST(TypeLibraryRules, LoseEmptyTreesAndAnEmptyHelpFolderOfTheirFirstVersion) {
  const std::wstring base = kTypeLibKey;
  test::RunRows(
      {
          {L"{TlEmpty}", [&](MemoryMachine& m) { m.registry.AddKey(kClasses, base + L"{TlEmpty}\\1.0\\0"); },
           {L"Relation not found: \\Typelib\\{TlEmpty}"}, {L"[-HKEY_CLASSES_ROOT\\Typelib\\{TlEmpty}]", L""}},
          {L"{TlHelp}", [&](MemoryMachine& m) {
             m.registry.SetString(kClasses, base + L"{TlHelp}\\1.0", L"", L"Lib");
             m.registry.AddKey(kClasses, base + L"{TlHelp}\\1.0\\HELPDIR");
           },
           {L"File not found: \\Typelib\\{TlHelp}\\1.0\\HELPDIR"},
           {L"[-HKEY_CLASSES_ROOT\\Typelib\\{TlHelp}\\1.0\\HELPDIR]", L""}},
          {L"{TlHelpOk}", [&](MemoryMachine& m) {
             m.registry.SetString(kClasses, base + L"{TlHelpOk}\\1.0", L"", L"Lib");
             m.registry.SetString(kClasses, base + L"{TlHelpOk}\\1.0\\HELPDIR", L"", L"C:\\Nowhere");
           }, {}, {}},
          // Only the first version is judged.
          {L"{TlSecond}", [&](MemoryMachine& m) {
             m.registry.SetString(kClasses, base + L"{TlSecond}\\1.0", L"", L"Lib");
             // The empty HELPDIR under 2.0 is not reported, and the default value of 1.0 keeps the
             // tree from being empty.
             m.registry.AddKey(kClasses, base + L"{TlSecond}\\2.0\\HELPDIR");
           }, {}, {}},
          {kSystemTypeLib, [&](MemoryMachine& m) { m.registry.AddKey(kClasses, base + kSystemTypeLib + L"\\1.0"); }, {}, {}},
          {kSystemTypeLib2, [&](MemoryMachine& m) { m.registry.AddKey(kClasses, base + kSystemTypeLib2 + L"\\1.0"); }, {},
           {}},
      },
      CheckTypeLib);
}

// A scan remembers what it learnt of each server file and class key, and
// the next scan asks again.
TEST(ComClassRules, ServerFilesAndClassKeysAreJudgedOncePerScanAndAfreshByTheNext) {
  // One RecordingContext serves for all three passes, and the lookups it remembers are kept until
  // Restart.
  MemoryMachine machine;
  // Two classes share one missing server file and two interfaces share one missing stub class,
  // giving four findings in the first pass.
  for (const wchar_t* c : {L"{LateA}", L"{LateB}"}) Server(c, L"C:\\Late\\late.dll")(machine);
  for (const wchar_t* i : {L"{LateI1}", L"{LateI2}"}) {
    machine.registry.SetString(kClasses, std::wstring(kInterfaceKey) + i, L"", L"ILate");
    machine.registry.SetString(kClasses, std::wstring(kInterfaceKey) + i + L"\\ProxyStubClsid32", L"", L"{LateStub}");
  }
  test::RecordingContext context(machine);
  CheckCOM1(context);
  CheckInterfaces(context);
  // Four findings: two for the missing server and two for the missing stub.
  EXPECT_EQ(context.findings.size(), 4u);
  // The file and the class now exist, but the context still holds the answers it found for them.
  machine.File(L"C:\\Late\\late.dll");
  // Added in upper case; the interfaces name {LateStub}.
  machine.registry.AddKey(kClasses, L"\\CLSID\\{LATESTUB}");
  // Within the scan the old answers stand...
  context.findings.clear();
  CheckCOM1(context);
  CheckInterfaces(context);
  // Still four: the remembered answers are reused instead of asking the machine again.
  EXPECT_EQ(context.findings.size(), 4u);
  // ...and the next scan sees the file and the class.
  context.findings.clear();
  // Restarting with a fresh probe of the machine drops what the last scan learnt, as a new scan
  // would.
  context.lookups().Restart(machine.Probe());
  CheckCOM1(context);
  CheckInterfaces(context);
  // Both the server file and the stub class are now found, so no finding remains.
  EXPECT_TRUE(context.findings.empty());
}

}  // namespace
}  // namespace tuvora::registry
