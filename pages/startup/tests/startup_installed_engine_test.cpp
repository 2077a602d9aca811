// The page with the engine the install ships, loaded from the program's own
// folder: the standard anti-virus test file, written by the test from its
// published text, named by a Run value, is marked Virus, and the engine is
// asked at once to disinfect it; what becomes of the file is what the
// matching record's method does.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/win32/files/text_file.h"
#include "common/win32/owned_handle.h"
#include "common/win32/proc_address.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "engine/api/counted.h"
#include "engine/api/plugin_abi.h"
#include "pages/startup/tests/fake_page_host.h"
#include "pages/startup/tests/startup_fixtures.h"
#include "plugins/kernel/tests/samples.h"

namespace tuvora::startup {
namespace {

using test::FakePageHost;
using test::Folder;
using test::RowNamed;

void CopyBuilt(const std::wstring& from, const std::wstring& to) {
  ASSERT_TRUE(CopyFileW((ExecutableFolder() + from).c_str(), to.c_str(), FALSE)) << GetLastError();
}

// What the page made of the engine: the bases loaded and the three switches.
struct EngineSetUp {
  std::int32_t bases = -1;
  bool extraVerdicts = false, scanArchives = false, scanMail = false;
  bool operator==(const EngineSetUp&) const = default;
};

EngineSetUp SetUpOf(const StartupPage& page) {
  EngineSetUp seen;
  zarnkit::IZarnkit* engine = page.engine().ZarnkitApi();
  if (engine == nullptr) return seen;
  zarnkit::Ref<zarnkit::IZarnBases> bases;
  engine->GetBases(bases.Put());
  seen.bases = bases ? bases->GetCount() : -1;
  zarnkit::Ref<zarnkit::IZarnSettings> settings;
  engine->GetSettings(settings.Put());
  if (!settings) return seen;
  seen.extraVerdicts = zarnkit::IsTrue(settings->GetExtraVerdicts());
  seen.scanArchives = zarnkit::IsTrue(settings->GetScanArchives());
  seen.scanMail = zarnkit::IsTrue(settings->GetScanMail());
  return seen;
}

class InstalledEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW((app_.path() + L"Base").c_str(), nullptr));
    SetEnvironmentVariableW(L"ZARNKIT_QUARANTINE_DIR", quarantine_.WithoutFinalBackslash().c_str());
  }
  void TearDown() override {
    page_.reset();
    SetEnvironmentVariableW(L"ZARNKIT_QUARANTINE_DIR", nullptr);
  }
  // The base list and its base from a folder the build made, into the program folder.
  void InstallBases(const std::wstring& builtFolder, const std::wstring& baseName) {
    CopyBuilt(builtFolder + L"\\zarn.set", app_.path() + kBaseListFileName);
    CopyBuilt(builtFolder + L"\\Base\\" + baseName, app_.path() + L"Base\\" + baseName);
  }
  std::wstring WriteTestFile(const std::wstring& name) {
    const std::wstring path = files_.path() + name;
    EXPECT_EQ(WriteFileBytes(path, zarnkit::kernel::samples::AntivirusTestFile(), WriteMode::CreateNew),
              static_cast<DWORD>(ERROR_SUCCESS));
    return path;
  }
  StartupPage& ShowPage() {
    page_ = std::make_unique<StartupPage>(host_, details_, setting_.removal(), setting_.folders(),
                                          test::PageSetting::kWindowsMajorVersion);
    page_->Create();  // the engine beside the test program, as the install has it beside Tuvora.exe
    setting_.removal().SetStartupFolders({});
    page_->Show();
    return *page_;
  }
  std::optional<StartupMark> MarkOf(const std::wstring& name) const {
    const std::optional<size_t> row = RowNamed(page_->list(), name);
    return row ? page_->list().mark(*row) : std::nullopt;
  }

  Folder app_{L"InstalledApp"};
  Folder files_{L"InstalledFiles"};
  Folder quarantine_{L"InstalledQuarantine"};
  test::PageSetting setting_{app_.path()};
  FakePageHost host_;
  DetailList details_;
  std::unique_ptr<StartupPage> page_;
};

TEST_F(InstalledEngineTest, TheShippedBaseMarksTheTestFileVirusAndSwitchesArchivesAndMailOff) {
  InstallBases(L"default-base", L"zarn-default.AVB");
  const std::wstring eicar = WriteTestFile(L"eicar-test.com");
  const std::wstring plain = files_.path() + L"plain.exe";
  ASSERT_EQ(WriteFileBytes(plain, std::string(68, 'A'), WriteMode::CreateNew), static_cast<DWORD>(ERROR_SUCCESS));
  test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT eicar", L"\"" + eicar + L"\" /start");
  test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT plain", plain);
  StartupPage& page = ShowPage();

  EXPECT_EQ(SetUpOf(page), (EngineSetUp{1, true, false, false}));

  EXPECT_EQ(MarkOf(L"TvT eicar"), StartupMark::Virus);
  EXPECT_EQ(MarkOf(L"TvT plain"), StartupMark::UserChoice);
  // The shipped record names no disinfection method: the engine cannot act, the file stays.
  EXPECT_EQ(test::FileBytes(eicar), zarnkit::kernel::samples::AntivirusTestFile());
  EXPECT_EQ(test::FilesIn(quarantine_.path()), 0);
  EXPECT_EQ(page.list().marks().size(), page.list().size());
}

TEST_F(InstalledEngineTest, AProgramFolderTheEnginesAnsiTextCannotNameStillHasItsBasesLoaded) {
  // The engine takes ANSI names; a folder name outside the code page goes by its short name,
  // never by a name in the working directory, which need not be the program folder.
  const Folder other(L"\u0416\u0430\u0440");
  if (EncodeAnsiExact(other.path())) GTEST_SKIP() << "the ANSI code page holds these letters";
  ASSERT_TRUE(CreateDirectoryW((other.path() + L"Base").c_str(), nullptr));
  CopyBuilt(L"default-base\\zarn.set", other.path() + kBaseListFileName);
  CopyBuilt(L"default-base\\Base\\zarn-default.AVB", other.path() + L"Base\\zarn-default.AVB");
  setting_.folders().appDir = other.path();
  const std::wstring eicar = WriteTestFile(L"eicar-far.com");
  test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT eicar", eicar);
  StartupPage& page = ShowPage();
  EXPECT_EQ(SetUpOf(page).bases, 1);
  EXPECT_EQ(MarkOf(L"TvT eicar"), StartupMark::Virus);
}

TEST_F(InstalledEngineTest, WithoutTheBaseListNoBaseIsLoadedAndTheSwitchesKeepTheirDefaults) {
  const std::wstring eicar = WriteTestFile(L"eicar-test.com");
  test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT eicar", eicar);
  StartupPage& page = ShowPage();
  EXPECT_EQ(SetUpOf(page), (EngineSetUp{0, true, true, true}));
  EXPECT_EQ(MarkOf(L"TvT eicar"), StartupMark::UserChoice) << "no base, no verdict";
}

TEST_F(InstalledEngineTest, ARecordThatQuarantinesTakesTheFileAwayRestorablyAndTheRowStaysVirus) {
  InstallBases(L"testdata\\startup-quarantine", L"zarn-quarantine.AVB");
  const std::wstring eicar = WriteTestFile(L"eicar-quarantined.com");
  test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT eicar", eicar);
  ShowPage();
  EXPECT_EQ(MarkOf(L"TvT eicar"), StartupMark::Virus);
  EXPECT_FALSE(FileExists(eicar)) << "disinfected at once, without a question";
  EXPECT_TRUE(host_.asked.empty());
  page_.reset();

  // The quarantine's record leads the file back.
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((quarantine_.path() + L"*.ini").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  FindClose(search);
  const win32::Module kernel(LoadLibraryW((ExecutableFolder() + L"kernel40.dll").c_str()));
  ASSERT_TRUE(kernel);
  using RestoreFn = std::int32_t (*)(const char*, std::uint16_t*);
  const auto restore = ProcAddress<RestoreFn>(kernel.get(), "_RestoreQuarantined4");
  ASSERT_NE(restore, nullptr);
  std::uint16_t status = 1;
  restore(EncodeAnsiExact(quarantine_.path() + found.cFileName)->c_str(), &status);
  EXPECT_EQ(status, zarnkit::kernel_status::kOk);
  EXPECT_EQ(test::FileBytes(eicar), zarnkit::kernel::samples::AntivirusTestFile());
}

}  // namespace
}  // namespace tuvora::startup
