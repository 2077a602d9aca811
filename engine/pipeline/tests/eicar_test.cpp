// End to end through Zarnkit4.dll with its real plug-ins and the default
// signed base of the install: the standard anti-virus test file and our own
// test pattern are reported, other files are clean, and a base whose
// signature no longer holds is refused.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/tests/engine_harness.h"
#include "plugins/kernel/tests/samples.h"

namespace zarnkit {
namespace {

using test::EngineCopy;
using test::ModuleFolder;
using test::Narrow;
using test::RecordingNotifier;
using kernel::samples::AntivirusTestFile;

// status -1 and after_scans 0 are what a scan with no AfterScan call leaves.
struct Verdict {
  int32_t status = -1;
  std::string name;
  int after_scans = 0;
};

// Scan keeps the status and name from the last AfterScan call and counts the calls. The ScanFile
// answer must be kDone whatever the verdict.
Verdict Scan(IZarnkit* engine, const std::wstring& path) {
  Verdict verdict;
  auto notifier = MakeCounted<RecordingNotifier>();
  notifier->on_after_scan = [&](IFileInfo* object) {
    verdict.status = object->GetStatus();
    verdict.name = object->GetMalwareName();
    ++verdict.after_scans;
  };
  EXPECT_EQ(engine->ScanFile(Narrow(path).c_str(), notifier.Get()), answer::kDone);
  return verdict;
}

// The default list and its base are copied into the engine copy's folder, keeping the Base
// subfolder the installed layout has. The engine is then loaded from that copy.
class DefaultBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryW(copy.Path(L"Base").c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((ModuleFolder() + L"default-base\\zarn.set").c_str(), copy.Path(L"zarn.set").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((ModuleFolder() + L"default-base\\Base\\zarn-default.AVB").c_str(),
                          copy.Path(L"Base\\zarn-default.AVB").c_str(), FALSE));
    engine = copy.Load();
    ASSERT_TRUE(engine);
  }
  void TearDown() override {
    // The engine reference is released before the copy is unloaded, so no interface from the
    // module is still held when it goes.
    engine.Reset();
    copy.Unload();
  }

  EngineCopy copy{L"zarn_default_base"};
  Ref<IZarnkit> engine;
};

TEST_F(DefaultBaseTest, AFreshInstallReportsTheAntivirusTestFileAndOurTestPattern) {
  // The list loads exactly one base, which holds two records with the description "4.40".
  ASSERT_EQ(engine->LoadBaseList(Narrow(copy.Path(L"zarn.set")).c_str()), 1);
  Ref<IZarnBases> bases;
  engine->GetBases(bases.Put());
  ASSERT_EQ(bases->GetCount(), 1);
  EXPECT_EQ(bases->GetTotalRecords(), 2);
  Ref<IZarnBase> base;
  bases->GetItem(0, base.Put());
  EXPECT_EQ(std::string(base->GetDescription()), "4.40");

  test::WriteText(copy.Path(L"eicar.com"), AntivirusTestFile());
  test::WriteText(copy.Path(L"zarn-test.bat"),
                  "@echo off\r\nrem ZARN-TEST-PATTERN: a harmless file that the Zarn engine reports as a test "
                  "detection.\r\n");
  // A .com file with plain bytes shows that the extension alone does not produce a detection.
  test::WriteText(copy.Path(L"other.com"), std::string(68, 'A'));
  test::WriteText(copy.Path(L"note.txt"), "just a note\r\n");

  const Verdict eicar = Scan(engine.Get(), copy.Path(L"eicar.com"));
  // The two records report different kinds: kFoundKind0 for the test file and kFoundKind1 for the
  // test pattern.
  EXPECT_EQ(eicar.status, status::kFoundKind0);
  EXPECT_EQ(eicar.name, "EICAR-Test-File");
  EXPECT_EQ(eicar.after_scans, 1);
  const Verdict pattern = Scan(engine.Get(), copy.Path(L"zarn-test.bat"));
  EXPECT_EQ(pattern.status, status::kFoundKind1);
  EXPECT_EQ(pattern.name, "Zarn-Test-Pattern");
  EXPECT_EQ(Scan(engine.Get(), copy.Path(L"other.com")).status, status::kClean);
  EXPECT_EQ(Scan(engine.Get(), copy.Path(L"note.txt")).status, status::kClean);

  // After ClearBases the same file scans clean, so the detection comes from the loaded base and
  // not from anything built into the engine.
  engine->ClearBases();
  EXPECT_EQ(Scan(engine.Get(), copy.Path(L"eicar.com")).status, status::kClean);
}

TEST_F(DefaultBaseTest, TheAntivirusTestFileIsReportedUnderAnyName) {
  ASSERT_EQ(engine->LoadBaseList(Narrow(copy.Path(L"zarn.set")).c_str()), 1);
  struct Case {
    const wchar_t* name;
    std::string bytes;
    std::int32_t status;
  };
  const std::string file = AntivirusTestFile();
  // Only the name and the content vary. Case and extension do not matter, and neither does a
  // missing extension. A trailing CRLF still matches, but extra text after the file makes it
  // clean.
  const Case cases[] = {
      {L"eicar.com", file, status::kFoundKind0},
      {L"eicar.exe", file, status::kFoundKind0},
      {L"eicar.txt", file, status::kFoundKind0},
      {L"eicar.pif", file, status::kFoundKind0},
      {L"eicar", file, status::kFoundKind0},
      {L"eicar2.com.", file, status::kFoundKind0},  // opens eicar2.com
      {L"EICAR.BAT", file, status::kFoundKind0},
      {L"eicar-line.txt", file + "\r\n", status::kFoundKind0},
      {L"eicar-and-more.txt", file + " and more", status::kClean},  // not the test file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    test::WriteText(copy.Path(c.name), c.bytes);
    const Verdict verdict = Scan(engine.Get(), copy.Path(c.name));
    EXPECT_EQ(verdict.status, c.status);
    EXPECT_EQ(verdict.name, c.status == status::kClean ? "" : "EICAR-Test-File");
    EXPECT_EQ(verdict.after_scans, 1);
  }
}

TEST_F(DefaultBaseTest, AVersion400BaseBuiltFromARecordTableDetectsItsPattern) {
  ASSERT_EQ(engine->LoadBase(Narrow(ModuleFolder() + L"testdata\\pattern.AVB").c_str()), answer::kBaseLoaded);
  Ref<IZarnBases> bases;
  engine->GetBases(bases.Put());
  Ref<IZarnBase> base;
  bases->GetItem(0, base.Put());
  EXPECT_EQ(std::string(base->GetDescription()), "4.00");
  // The high 16 bits of GetDate hold a DOS date, (year-1980)<<9 | month<<5 | day. For 2025-03-04
  // that is 45*512 + 3*32 + 4 = 23140.
  EXPECT_EQ(base->GetDate() >> 16, (2025u - 1980) << 9 | 3 << 5 | 4);
  test::WriteText(copy.Path(L"zarn-test.bat"),
                  "@echo off\r\nrem ZARN-TEST-PATTERN: a harmless file that the Zarn engine reports as a test "
                  "detection.\r\n");
  const Verdict pattern = Scan(engine.Get(), copy.Path(L"zarn-test.bat"));
  EXPECT_EQ(pattern.status, status::kFoundKind1);
  EXPECT_EQ(pattern.name, "Zarn-Test-Pattern-400");
}

TEST_F(DefaultBaseTest, ARecordWithKernelDataIsMatchedByTheKernel) {
  // The base in testdata carries kernel data, and the kernel finds the pattern anywhere in the
  // file. A batch file without it stays clean.
  ASSERT_EQ(engine->LoadBase(Narrow(ModuleFolder() + L"testdata\\kernel.AVB").c_str()), answer::kBaseLoaded);
  test::WriteText(copy.Path(L"pattern.bat"), "@echo off\r\nrem carries ZARN-TEST-PATTERN somewhere\r\n");
  test::WriteText(copy.Path(L"plain.bat"), "@echo off\r\nrem carries nothing\r\n");
  const Verdict found = Scan(engine.Get(), copy.Path(L"pattern.bat"));
  EXPECT_EQ(found.status, status::kFoundKind0);
  EXPECT_EQ(found.name, "Zarn-Kernel-Pattern");
  EXPECT_EQ(Scan(engine.Get(), copy.Path(L"plain.bat")).status, status::kClean);
}

TEST_F(DefaultBaseTest, ZarnctlReportsTheAntivirusTestFileWithTheInstalledBaseList) {
  test::WriteText(copy.Path(L"eicar.com"), AntivirusTestFile());
  // The command-line tool is run over the installed default list rather than the copy, and only
  // its printed text is checked.
  const std::string printed =
      test::RunZarnctl(L"scan --base-list \"" + ModuleFolder() + L"default-base\\zarn.set\" \"" + copy.Path(L"eicar.com") +
                       L"\"").out;
  EXPECT_NE(printed.find("-> 1 bases"), std::string::npos) << printed;
  EXPECT_NE(printed.find("status 1 (infected)"), std::string::npos) << printed;
  EXPECT_NE(printed.find("detection \"EICAR-Test-File\""), std::string::npos) << printed;
}

TEST_F(DefaultBaseTest, ABaseWhoseSignatureNoLongerHoldsIsRefused) {
  auto bytes = test::ReadBytes(copy.Path(L"Base\\zarn-default.AVB"));
  ASSERT_GT(bytes.size(), 300u);
  // A single bit is flipped in a copy. The untouched original still loads afterwards, so the
  // refusal comes from the changed bytes and not from a lasting engine state.
  bytes[260] ^= 0x01;
  test::WriteBytes(copy.Path(L"Base\\tampered.AVB"), bytes);
  EXPECT_EQ(engine->LoadBase(Narrow(copy.Path(L"Base\\tampered.AVB")).c_str()), answer::kBaseSignatureFailed);
  EXPECT_EQ(engine->LoadBase(Narrow(copy.Path(L"Base\\zarn-default.AVB")).c_str()), answer::kBaseLoaded);
}

// The key the install writes (tools/engine-install-key.reg, imported by the system's registry
// editor as tools/install-prefix.sh does) leads the engine to the install's default base list.
TEST_F(DefaultBaseTest, TheInstallsKeyLeadsLoadDefaultBasesToTheInstalledList) {
  const wchar_t* key = L"Software\\Brivane Labs\\Zarn4";
  const std::wstring installed = L"C:\\Program Files\\Tuvora\\";
  // Deleting the key first means the first LoadDefaultBases has neither a key nor a root list, so
  // it must answer 0.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, key);
  EXPECT_EQ(engine->LoadDefaultBases(), 0) << "no key and no list at the drive root";

  const char* source = std::getenv("TUVORA_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::wstring reg_file = L"Z:";
  // The source folder is mapped onto drive Z: with each '/' turned into '\'. For example, "/src/x"
  // becomes "Z:\src\x", and the .reg path is appended to that.
  for (const char* c = source; *c; ++c) reg_file += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
  reg_file += L"\\tools\\engine-install-key.reg";
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring regedit = std::wstring(windows) + L"\\regedit.exe";
  // regedit's /s imports without asking. The command is kept in a modifiable string because
  // CreateProcessW may write to its command-line buffer.
  std::wstring command = L"\"" + regedit + L"\" /s \"" + reg_file + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(regedit.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                             nullptr, &startup, &process));
  WaitForSingleObject(process.hProcess, 30000);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  wchar_t value[MAX_PATH] = {};
  // RegGetValueW takes and returns the buffer size in bytes, not characters.
  DWORD size = sizeof value;
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, key, L"Path", RRF_RT_REG_SZ, nullptr, value, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(value), installed);

  CreateDirectoryW(installed.c_str(), nullptr);
  CreateDirectoryW((installed + L"Base").c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(copy.Path(L"zarn.set").c_str(), (installed + L"zarn.set").c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(copy.Path(L"Base\\zarn-default.AVB").c_str(), (installed + L"Base\\zarn-default.AVB").c_str(),
                        FALSE));
  // With the key present, the installed folder's list loads one base. Its file name joins the
  // folder and the list line as written, so it ends in "Base/zarn-default.AVB".
  EXPECT_EQ(engine->LoadDefaultBases(), 1);
  Ref<IZarnBases> bases;
  engine->GetBases(bases.Put());
  Ref<IZarnBase> base;
  if (bases->GetCount() > 0) bases->GetItem(0, base.Put());
  ASSERT_TRUE(base);
  EXPECT_EQ(std::string(base->GetFileName()), "C:\\Program Files\\Tuvora\\Base/zarn-default.AVB");

  // This clean-up runs only if no ASSERT above failed. Otherwise the installed folder and the key
  // stay behind.
  DeleteFileW((installed + L"Base\\zarn-default.AVB").c_str());
  DeleteFileW((installed + L"zarn.set").c_str());
  RemoveDirectoryW((installed + L"Base").c_str());
  RemoveDirectoryW(installed.c_str());
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, key);
}

}  // namespace
}  // namespace zarnkit
