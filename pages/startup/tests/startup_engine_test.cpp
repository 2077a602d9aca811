// The page with an engine bound: a stand-in engine library whose answers the
// scanned files script (tests/test_engine), a library without its export, no
// library at all, and how the binding loads and lets go of the library.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/limits.h"
#include "common/win32/files/text_file.h"
#include "common/win32/program/folders.h"
#include "common/win32/registry/reg_unit.h"
#include "pages/startup/tests/fake_page_host.h"
#include "pages/startup/tests/startup_fixtures.h"
#include "pages/startup/tests/test_engine/test_engine_probe.h"

namespace tuvora::startup {
namespace {

using test::FakePageHost;
using test::Folder;
using test::RowNamed;
using test::TestEngineProbe;

// Appends name to ExecutableFolder() with no separator added, giving the path of a library built
// beside the test program.
std::wstring BuiltFile(const wchar_t* name) { return ExecutableFolder() + name; }

// The ASSERT returns from this helper only. The calling test goes on after a failed write and
// fails later on the missing text.
void WriteText(const std::wstring& path, const std::string& text) {
  ASSERT_EQ(WriteFileBytes(path, text, WriteMode::Replace), static_cast<DWORD>(ERROR_SUCCESS));
}

// Counts exact matches only. Matching by prefix is done by Starting.
size_t Count(const std::vector<std::string>& events, const std::string& event) {
  return static_cast<size_t>(std::count(events.begin(), events.end(), event));
}

// Events that begin with prefix, in order.
std::vector<std::string> Starting(const std::vector<std::string>& events, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& event : events) {
    // rfind with position 0 only tries a match at the start, so this is a starts-with test.
    if (event.rfind(prefix, 0) == 0) found.push_back(event);
  }
  return found;
}

// Which library the engine folder holds as Zarnkit4.dll.
enum class Library { TestEngine, WithoutExport, None };

// Each test gets fresh engine, app and files folders. The probe writes every call of the test
// engine into events_, and the host's pump adds "pump", so one vector holds the order of engine
// calls and message pumping. The members are declared so that setting_ is built after app_.
class StartupEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    // A lambda with no captures converts to a plain function pointer that the engine library can
    // call. The vector it fills comes back through context.
    probe_.record = [](void* context, const char* event) {
      static_cast<std::vector<std::string>*>(context)->push_back(event);
    };
    probe_.context = &events_;
    // The probe's address reaches the test engine through an environment variable as hexadecimal
    // text. A 64-bit pointer needs at most 16 digits plus the terminator, which fits in 32
    // characters.
    wchar_t address[32];
    std::swprintf(address, 32, L"%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&probe_)));
    SetEnvironmentVariableW(test::kTestEngineProbeVariable, address);
    host_.onPump = [this] { events_.push_back("pump"); };
  }
  void TearDown() override {
    // The page ends before the variable is cleared, so its engine is released and its library
    // freed while the probe address is still set.
    page_.reset();
    SetEnvironmentVariableW(test::kTestEngineProbeVariable, nullptr);
  }

  // Copies the chosen built library into the engine folder under the engine's file name,
  // overwriting any copy there. Library::None copies nothing, so the folder holds no library at
  // all.
  void Install(Library library) {
    const wchar_t* built = library == Library::TestEngine      ? L"startup_test_engine.dll"
                           : library == Library::WithoutExport ? L"startup_test_engine_unbound.dll"
                                                               : nullptr;
    if (built) {
      ASSERT_TRUE(CopyFileW(BuiltFile(built).c_str(), enginePath().c_str(), FALSE));
    }
  }
  // With this file in the app folder, the page loads the base list and sets the engine's switches
  // (see WithTheBaseList...).
  void WriteBaseList() { WriteText(app_.path() + kBaseListFileName, "Base/none.AVB\r\n"); }
  // The page over the engine folder, created.
  StartupPage& Create() {
    // The engine folder is set between construction and Create, so the binding made during Create
    // loads from the scratch engine folder.
    page_ = std::make_unique<StartupPage>(host_, details_, setting_.removal(), setting_.folders(),
                                          test::PageSetting::kWindowsMajorVersion);
    page_->SetEngineFolder(engine_.path());
    page_->Create();
    setting_.removal().SetStartupFolders({});
    return *page_;
  }
  // A Run value naming a file in the files folder whose text is script.
  std::wstring AddScripted(const std::wstring& name, const std::string& script) {
    // The file's text is the script the test engine answers with. The Run value takes the "TvT"
    // prefix, so RemoveFixtureEntries can find it.
    const std::wstring path = files_.path() + name + L".exe";
    WriteText(path, script);
    test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT " + name, path);
    return path;
  }
  // Gives nullopt both when no row has that name and when the row has no mark yet.
  std::optional<StartupMark> MarkOf(const std::wstring& name) const {
    const std::optional<size_t> row = RowNamed(page_->list(), L"TvT " + name);
    return row ? page_->list().mark(*row) : std::nullopt;
  }
  // The events of the one scan of path, up to the next scan request.
  std::vector<std::string> ScanEvents(const std::wstring& path) const {
    // The page hands over the path as it judged it, upper-cased.
    const std::string request = "ScanFile:" + *EncodeAnsiExact(UpperCaseSystem(path));
    // Only the first request for the path counts. Events are collected until the next "ScanFile:"
    // and pumps are dropped. For example, "ScanFile:A", "pump", "BeforeScan=1", "ScanFile:B" gives
    // {"BeforeScan=1"}.
    auto first = std::find(events_.begin(), events_.end(), request);
    std::vector<std::string> found;
    if (first == events_.end()) return found;
    for (auto event = first + 1; event != events_.end() && event->rfind("ScanFile:", 0) != 0; ++event) {
      if (*event != "pump") found.push_back(*event);
    }
    return found;
  }
  std::wstring enginePath() const { return engine_.path() + kZarnkitFileName; }
  // GetModuleHandleW with the full path is non-null only while that exact library is mapped into
  // the process.
  bool EngineLibraryLoaded() const { return GetModuleHandleW(enginePath().c_str()) != nullptr; }

  Folder engine_{L"EngineFolder"};
  Folder app_{L"EngineApp"};
  Folder files_{L"EngineFiles"};
  test::PageSetting setting_{app_.path()};
  std::vector<std::string> events_;
  TestEngineProbe probe_;
  FakePageHost host_;
  DetailList details_;
  std::unique_ptr<StartupPage> page_;  // last: gone before the folders and the probe
};

// Nine scripted files. Only the scripts "1", "2" and "3" lead to a Virus mark and one
// disinfection. Every other answer, including no answer and an empty file, leaves UserChoice.
TEST_F(StartupEngineTest, EachScriptedStatusGivesItsMarkAndOnlyVerdictsAskForDisinfection) {
  Install(Library::TestEngine);
  struct Case {
    const wchar_t* name;
    const char* script;
    StartupMark mark;
    bool disinfected;
  };
  const Case cases[] = {
      {L"kind0", "1", StartupMark::Virus, true},      {L"kind1", "2", StartupMark::Virus, true},
      {L"kind2", "3", StartupMark::Virus, true},      {L"partial", "5", StartupMark::UserChoice, false},
      {L"skipped", "-21", StartupMark::UserChoice, false},
      {L"exception", "61166", StartupMark::UserChoice, false},
      {L"clean", "0", StartupMark::UserChoice, false}, {L"silent", "silent", StartupMark::UserChoice, false},
      {L"empty", "", StartupMark::UserChoice, false},
  };
  std::vector<std::wstring> paths;
  // paths keeps the order of cases, so paths[i] belongs to cases[i] below.
  for (const Case& c : cases) paths.push_back(AddScripted(c.name, c.script));
  // This row is a rundll32 command. It is marked System without a scan, so the nine ScanFile
  // events come only from the cases.
  test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT system", L"rundll32.exe " + files_.path() + L"kind0.exe");
  // No file is written for gone.exe. The row is marked Virus without any scan.
  test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT missing", files_.path() + L"gone.exe");
  Create().Show();

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "script \"" << c.script << "\"");
    EXPECT_EQ(MarkOf(c.name), c.mark);
    const std::vector<std::string> scan = ScanEvents(paths[i]);
    EXPECT_EQ(Count(scan, "Disinfect"), c.disinfected ? 1u : 0u);
    if (c.disinfected) {
      // At once, from inside the after-scan callback; the failed disinfection changes no mark.
      const std::vector<std::string> expected = {"Terminated=0", "BeforeScan=1", std::string("AfterScan:") + c.script,
                                                 "Disinfect", "AfterDisinfect:-30"};
      EXPECT_EQ(scan, expected);
    }
  }
  EXPECT_EQ(MarkOf(L"system"), StartupMark::System);
  EXPECT_EQ(MarkOf(L"missing"), StartupMark::Virus);
  EXPECT_EQ(Starting(events_, "ScanFile:").size(), std::size(cases)) << "neither the system row nor the missing file";
  EXPECT_EQ(Starting(events_, "Disinfect:").size(), 0u) << "always the object the scan handed over";
  // Every row ends with a mark, those never scanned included.
  EXPECT_EQ(page_->list().marks().size(), page_->list().size());
}

TEST_F(StartupEngineTest, TheRescanInsideTheDisinfectionDecidesAndEachRowKeepsOneMark) {
  Install(Library::TestEngine);
  // Each number is one answer of the script, used scan by scan: the first verdict, the
  // disinfection, then the rescan.
  const std::wstring cured = AddScripted(L"cured", "1 0 0");      // found, disinfected, clean again
  const std::wstring stubborn = AddScripted(L"stubborn", "2 0 3 -30");  // found again by the rescan
  const std::wstring endless = AddScripted(L"endless", "loop");  // an engine that never stops
  StartupPage& page = Create();
  page.Show();

  EXPECT_EQ(MarkOf(L"cured"), StartupMark::UserChoice);
  const std::vector<std::string> curedEvents = {"Terminated=0", "BeforeScan=1", "AfterScan:1", "Disinfect",
                                                "AfterDisinfect:0", "BeforeScan=1", "AfterScan:0"};
  EXPECT_EQ(ScanEvents(cured), curedEvents);
  const size_t curedRow = *RowNamed(page.list(), L"TvT cured");
  std::vector<StartupMark> shown;
  // host_.marks records every mark shown, in order. This keeps the ones shown for the cured row.
  for (const auto& [row, mark] : host_.marks) {
    if (row == curedRow) shown.push_back(mark);
  }
  // Shown first as UserChoice, then Virus after the first verdict, then UserChoice again after the
  // rescan inside the disinfection.
  const std::vector<StartupMark> expectedShown = {StartupMark::UserChoice, StartupMark::Virus, StartupMark::UserChoice};
  EXPECT_EQ(shown, expectedShown);

  EXPECT_EQ(MarkOf(L"stubborn"), StartupMark::Virus);
  EXPECT_EQ(Count(ScanEvents(stubborn), "Disinfect"), 2u) << "the rescan's verdict asks again, one level deeper";

  EXPECT_EQ(MarkOf(L"endless"), StartupMark::Virus);
  // The script never stops finding, so disinfections nest until limits::kMaxNestedDisinfections
  // and the row stays Virus.
  EXPECT_EQ(Count(ScanEvents(endless), "Disinfect"), static_cast<size_t>(limits::kMaxNestedDisinfections));

  EXPECT_EQ(page.list().marks().size(), page.list().size());
  for (size_t row = 0; row < page.list().size(); ++row) EXPECT_TRUE(page.list().mark(row)) << row;
}

TEST_F(StartupEngineTest, WithTheBaseListTheEngineLoadsItAndSwitchesArchivesAndMailOffWhileBusy) {
  Install(Library::TestEngine);
  WriteBaseList();
  bool busyWhilePumped = false;
  // This replaces the SetUp pump before Create, so it sees the pumps that happen during creation.
  host_.onPump = [this, &busyWhilePumped] {
    events_.push_back("pump");
    // Each pump overwrites the flag, so it holds the busy state at the last pump. The null check
    // covers a pump that happens before page_ is assigned.
    busyWhilePumped = page_ && page_->busy();
  };
  StartupPage& page = Create();
  // The order holds: the engine is taken, a pump comes, then the base list is loaded, and then
  // three switches are each set after reading the settings.
  const std::vector<std::string> expected = {
      "GetZarnkit",  "pump", "LoadBaseList:" + *EncodeAnsiExact(app_.path() + kBaseListFileName),
      "GetSettings", "SetExtraVerdicts:1", "GetSettings", "SetScanArchives:0", "GetSettings", "SetScanMail:0"};
  EXPECT_EQ(events_, expected);
  EXPECT_TRUE(busyWhilePumped);
  EXPECT_FALSE(page.busy());
  // The cursor is switched on once and off once around the loading.
  EXPECT_EQ(host_.cursors, (std::vector<bool>{true, false}));
  EXPECT_EQ(probe_.liveReferences, 1) << "the binding holds one reference";
}

TEST_F(StartupEngineTest, WithoutTheBaseListNoBaseIsLoadedNoSwitchTouchedAndContainersStillDeclined) {
  Install(Library::TestEngine);
  // The engine answers "container" and then 0.
  const std::wstring packed = AddScripted(L"packed", "container 0");
  StartupPage& page = Create();
  // Without a base list, creation calls the engine once and sets no cursor.
  EXPECT_EQ(events_, std::vector<std::string>{"GetZarnkit"});
  EXPECT_TRUE(host_.cursors.empty());
  page.Show();
  EXPECT_EQ(Starting(events_, "LoadBase").size(), 0u);
  EXPECT_EQ(Starting(events_, "GetSettings").size(), 0u);
  const std::vector<std::string> scan = ScanEvents(packed);
  // The notifier answers BeforeExtract with false, so the container is not opened.
  EXPECT_NE(std::find(scan.begin(), scan.end(), "BeforeExtract=0"), scan.end());
  EXPECT_EQ(MarkOf(L"packed"), StartupMark::UserChoice);
}

TEST_F(StartupEngineTest, ALibraryWithoutItsExportStaysLoadedUnboundAndIsNeverCalled) {
  Install(Library::WithoutExport);
  WriteBaseList();
  AddScripted(L"found", "1");
  StartupPage& page = Create();
  // The library is loaded, but its export is missing, so the binding has no API.
  EXPECT_TRUE(page.engine().ZarnkitLoaded());
  EXPECT_EQ(page.engine().ZarnkitApi(), nullptr);
  page.Show();
  EXPECT_EQ(MarkOf(L"found"), StartupMark::UserChoice);
  // Every recorded event is a pump, so the engine was never called.
  EXPECT_EQ(Count(events_, "pump"), events_.size()) << "no engine call at all, CreateZarnkit included";
  EXPECT_TRUE(EngineLibraryLoaded());
  // Destroy frees the library even though it was never bound.
  page.Destroy();
  EXPECT_FALSE(EngineLibraryLoaded());
  EXPECT_EQ(probe_.unloaded, 1);
}

TEST_F(StartupEngineTest, AMissingLibraryLeavesEveryExistingFileUserChoiceWithTheBaseListPresent) {
  Install(Library::None);
  WriteBaseList();
  AddScripted(L"found", "1");
  test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT missing", files_.path() + L"gone.exe");
  StartupPage& page = Create();
  EXPECT_FALSE(page.engine().ZarnkitLoaded());
  EXPECT_FALSE(page.busy());
  page.Show();
  EXPECT_EQ(MarkOf(L"found"), StartupMark::UserChoice);
  EXPECT_EQ(MarkOf(L"missing"), StartupMark::Virus);
  // A missing library brings no message to the user through the host.
  EXPECT_TRUE(host_.told.empty());
}

TEST_F(StartupEngineTest, TheEngineIsReleasedBeforeItsLibraryIsFreed) {
  Install(Library::TestEngine);
  AddScripted(L"found", "1 0 0");
  // The same fixture is run twice: once the window is destroyed before the page ends, once only
  // the page ends.
  for (const bool destroyFirst : {true, false}) {
    SCOPED_TRACE(destroyFirst ? "the window's destruction" : "the page's end alone");
    // The counters are reset on each pass. The -1 makes a pass in which the unload is never
    // recorded fail the check against 0.
    probe_.unloaded = 0;
    probe_.referencesAtUnload = -1;
    StartupPage& page = Create();
    page.Show();
    EXPECT_EQ(probe_.liveReferences, 1);
    if (destroyFirst) page.Destroy();
    page_.reset();
    EXPECT_EQ(probe_.unloaded, 1);
    EXPECT_EQ(probe_.referencesAtUnload, 0);
    EXPECT_FALSE(EngineLibraryLoaded());
  }
}

TEST_F(StartupEngineTest, AThousandRowsWithTheEngineBoundArePumpedBetweenEveryTwoScans) {
  Install(Library::TestEngine);
  // All 1000 Run values name this one file, which the engine answers with 0.
  const std::wstring path = files_.path() + L"common.exe";
  WriteText(path, "0");
  for (int i = 0; i < 1000; ++i) test::SetString(HKEY_CURRENT_USER, kRunKey, L"TvT row " + std::to_wstring(i), path);
  Create().Show();
  size_t scans = 0;
  // Starts as true, so the first scan needs no pump before it.
  bool pumpedSinceLastScan = true;
  for (const std::string& event : events_) {
    if (event == "pump") pumpedSinceLastScan = true;
    if (event.rfind("ScanFile:", 0) != 0) continue;
    ++scans;
    EXPECT_TRUE(pumpedSinceLastScan) << "scan " << scans << " followed the one before without a pump";
    pumpedSinceLastScan = false;
  }
  // At least 1000, because Run values that are not fixtures are also scanned.
  EXPECT_GE(scans, 1000u);
  EXPECT_EQ(page_->list().marks().size(), page_->list().size());
}

TEST_F(StartupEngineTest, AFileWhoseNameTheEnginesAnsiTextCannotHoldIsNotScanned) {
  Install(Library::TestEngine);
  // No best-fit stand-in: "?" or a look-alike would name, and disinfect, some other file.
  const std::wstring path = AddScripted(L"wide \u6587", "1");
  // Checks that the path really cannot be held exactly in ANSI text; otherwise the test would
  // prove nothing.
  ASSERT_FALSE(IsExactAnsi(path));
  AddScripted(L"narrow", "1");
  Create().Show();
  EXPECT_EQ(MarkOf(L"wide \u6587"), StartupMark::UserChoice);
  EXPECT_EQ(MarkOf(L"narrow"), StartupMark::Virus);
  // Only the narrow file was handed to the engine.
  EXPECT_EQ(Starting(events_, "ScanFile:").size(), 1u);
}

TEST_F(StartupEngineTest, AFaultOfTheWindowInsideACallbackNeverReachesTheEngine) {
  Install(Library::TestEngine);
  AddScripted(L"found", "1 0 0");
  AddScripted(L"after", "2");
  // Throws whenever a Virus mark is shown, and both scripts lead to one.
  host_.onShowMark = [](size_t, StartupMark mark) {
    if (mark == StartupMark::Virus) throw std::runtime_error("the list view failed");
  };
  StartupPage& page = Create();
  // The exception from the host stays inside the page. The page ends not busy and keeps judging
  // rows.
  EXPECT_NO_THROW(page.Show());
  EXPECT_FALSE(page.busy());
  EXPECT_EQ(Starting(events_, "ScanFile:").size(), 2u) << "the rows after it are still judged";
  EXPECT_EQ(page.list().marks().size(), page.list().size());
}

TEST_F(StartupEngineTest, TheNotifierAnswersItsOwnInterfacesAndCountsNoReference) {
  // No library is installed here. Only the notifier object itself is tested.
  StartupPage& page = Create();
  zarnkit::IZarnNotifier& notifier = page.notifier();
  void* out = nullptr;
  EXPECT_EQ(notifier.QueryInterface(zarnkit::IZarnNotifier::kIid, &out), S_OK);
  EXPECT_EQ(out, &notifier);
  EXPECT_EQ(notifier.QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<IUnknown*>(&notifier));
  EXPECT_EQ(notifier.QueryInterface(zarnkit::IZarnkit::kIid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(notifier.QueryInterface(zarnkit::IZarnNotifier::kIid, nullptr), E_POINTER);
  // AddRef and Release give a fixed value and keep no count.
  EXPECT_EQ(notifier.AddRef(), static_cast<ULONG>(-1));
  EXPECT_EQ(notifier.Release(), static_cast<ULONG>(-1));
  EXPECT_EQ(notifier.Terminated(), zarnkit::kFalse);
  EXPECT_EQ(notifier.BeforeScan(nullptr), zarnkit::kTrue);
  EXPECT_EQ(notifier.BeforeExtract(nullptr), zarnkit::kFalse);
  // Callbacks outside a scan request change nothing.
  notifier.ContainerOpened(nullptr);
  notifier.AfterExtract(nullptr);
  notifier.AfterScan(nullptr);
  notifier.AfterDisinfect(nullptr);
  EXPECT_TRUE(host_.marks.empty());
}

TEST(ZarnkitBindingTest, LoadsOnlyByAFullPathNeverThroughTheSearchOrder) {
  // The current directory holds a real engine copy, and empty holds none. A load that succeeded
  // from empty's path would show a fall back to the search order.
  Folder current{L"BindingCurrent"};
  Folder empty{L"BindingEmpty"};
  ASSERT_TRUE(CopyFileW(BuiltFile(L"startup_test_engine.dll").c_str(), (current.path() + kZarnkitFileName).c_str(),
                        FALSE));
  // The current directory is saved and set back after the binding's scope, so later tests start
  // from the same directory.
  wchar_t saved[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(current.path().c_str()));
  {
    // The binding lives in the block, so it is destroyed before the directory is restored.
    ZarnkitBinding binding;
    EXPECT_EQ(binding.LoadZarnkit(empty.path()), nullptr) << "not taken from the current directory";
    EXPECT_FALSE(binding.ZarnkitLoaded());
    EXPECT_EQ(binding.LoadZarnkit(L"."), nullptr) << "a relative folder is no full path";
    // A UNC folder is also refused.
    EXPECT_EQ(binding.LoadZarnkit(L"\\\\server\\share\\"), nullptr);
    // With no folder: the running program's own one, which holds the real engine.
    const HMODULE own = binding.LoadZarnkit();
    ASSERT_NE(own, nullptr);
    wchar_t loaded[MAX_PATH] = {};
    GetModuleFileNameW(own, loaded, MAX_PATH);
    EXPECT_EQ(UpperCaseSystem(loaded), UpperCaseSystem(BuiltFile(kZarnkitFileName)));
    EXPECT_NE(binding.ZarnkitApi(), nullptr);
    // A second load with another folder returns the handle already held and does not load again.
    EXPECT_EQ(binding.LoadZarnkit(current.path()), own) << "loaded once";
    binding.UnloadZarnkit();
    EXPECT_FALSE(binding.ZarnkitLoaded());
    EXPECT_EQ(binding.ZarnkitApi(), nullptr);
  }
  SetCurrentDirectoryW(saved);
}

}  // namespace
}  // namespace tuvora::startup
