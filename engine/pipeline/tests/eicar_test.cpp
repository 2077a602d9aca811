// End to end through Zarnkit4.dll with its real plug-ins and the default
// signed base of the install: the standard anti-virus test file and our own
// test pattern are reported, other files are clean, and a base whose
// signature no longer holds is refused.
#include <gtest/gtest.h>

#include "engine/tests/engine_harness.h"
#include "plugins/kernel/tests/samples.h"

namespace zarnkit {
namespace {

using test::EngineCopy;
using test::ModuleFolder;
using test::Narrow;
using test::RecordingNotifier;
using kernel::samples::AntivirusTestFile;

struct Verdict {
  int32_t status = -1;
  std::string name;
  int afterScans = 0;
};

Verdict Scan(IZarnkit* engine, const std::wstring& path) {
  Verdict verdict;
  auto notifier = MakeCounted<RecordingNotifier>();
  notifier->on_after_scan = [&](IFileInfo* object) {
    verdict.status = object->GetStatus();
    verdict.name = object->GetMalwareName();
    ++verdict.afterScans;
  };
  EXPECT_EQ(engine->ScanFile(Narrow(path).c_str(), notifier.Get()), answer::kDone);
  return verdict;
}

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
    engine.Reset();
    copy.Unload();
  }

  EngineCopy copy{L"zarn_default_base"};
  Ref<IZarnkit> engine;
};

TEST_F(DefaultBaseTest, AFreshInstallReportsTheAntivirusTestFileAndOurTestPattern) {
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
  test::WriteText(copy.Path(L"other.com"), std::string(68, 'A'));
  test::WriteText(copy.Path(L"note.txt"), "just a note\r\n");

  const Verdict eicar = Scan(engine.Get(), copy.Path(L"eicar.com"));
  EXPECT_EQ(eicar.status, status::kFoundKind0);
  EXPECT_EQ(eicar.name, "EICAR-Test-File");
  EXPECT_EQ(eicar.afterScans, 1);
  const Verdict pattern = Scan(engine.Get(), copy.Path(L"zarn-test.bat"));
  EXPECT_EQ(pattern.status, status::kFoundKind1);
  EXPECT_EQ(pattern.name, "Zarn-Test-Pattern");
  EXPECT_EQ(Scan(engine.Get(), copy.Path(L"other.com")).status, status::kClean);
  EXPECT_EQ(Scan(engine.Get(), copy.Path(L"note.txt")).status, status::kClean);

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
    EXPECT_EQ(verdict.afterScans, 1);
  }
}

TEST_F(DefaultBaseTest, AVersion400BaseBuiltFromARecordTableDetectsItsPattern) {
  ASSERT_EQ(engine->LoadBase(Narrow(ModuleFolder() + L"testdata\\pattern.AVB").c_str()), answer::kBaseLoaded);
  Ref<IZarnBases> bases;
  engine->GetBases(bases.Put());
  Ref<IZarnBase> base;
  bases->GetItem(0, base.Put());
  EXPECT_EQ(std::string(base->GetDescription()), "4.00");
  EXPECT_EQ(base->GetDate() >> 16, (2025u - 1980) << 9 | 3 << 5 | 4);
  test::WriteText(copy.Path(L"zarn-test.bat"),
                  "@echo off\r\nrem ZARN-TEST-PATTERN: a harmless file that the Zarn engine reports as a test "
                  "detection.\r\n");
  const Verdict pattern = Scan(engine.Get(), copy.Path(L"zarn-test.bat"));
  EXPECT_EQ(pattern.status, status::kFoundKind1);
  EXPECT_EQ(pattern.name, "Zarn-Test-Pattern-400");
}

TEST_F(DefaultBaseTest, ARecordWithKernelDataIsMatchedByTheKernel) {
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
  bytes[260] ^= 0x01;
  test::WriteBytes(copy.Path(L"Base\\tampered.AVB"), bytes);
  EXPECT_EQ(engine->LoadBase(Narrow(copy.Path(L"Base\\tampered.AVB")).c_str()), answer::kBaseSignatureFailed);
  EXPECT_EQ(engine->LoadBase(Narrow(copy.Path(L"Base\\zarn-default.AVB")).c_str()), answer::kBaseLoaded);
}

}  // namespace
}  // namespace zarnkit
