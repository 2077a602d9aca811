// Zarnkit4.dll as its client sees it: the exports, the engine object, settings, modules,
// the scanned-object record, and the library's life across loads.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "engine/api/plugin_abi.h"
#include "engine/tests/engine_harness.h"

namespace zarnkit {
namespace {

using test::EngineCopy;
using test::Narrow;
using test::RecordingNotifier;

// Reference count of an object, read without changing it.
ULONG CountOf(IUnknown* object) {
  // AddRef then Release leaves the count as it was, and the count Release returns is read as the
  // current one, so the caller must hold a reference for the object to survive this.
  object->AddRef();
  return object->Release();
}

TEST(Zarnkit4Exports, AreFoundByNameAndOrdinalAndHandOutOneCountedEngine) {
  EngineCopy copy(L"exports");
  // Loaded directly rather than through copy.Load, so the copy's own module handle stays empty and
  // the FreeLibrary at the end is the only release.
  HMODULE library = LoadLibraryW(copy.Path(L"Zarnkit4.dll").c_str());
  ASSERT_NE(library, nullptr);
  auto create = tuvora::ProcAddress<CreateZarnkitFn>(library, "CreateZarnkit");
  auto get = tuvora::ProcAddress<GetZarnkitFn>(library, "GetZarnkit");
  ASSERT_NE(create, nullptr);
  ASSERT_NE(get, nullptr);
  // MAKEINTRESOURCEA(1) asks for ordinal 1 instead of a name; the address must be that of
  // CreateZarnkit, as ordinal 2 must be that of GetZarnkit.
  EXPECT_EQ(reinterpret_cast<void*>(create), reinterpret_cast<void*>(tuvora::ProcAddress<CreateZarnkitFn>(library, MAKEINTRESOURCEA(1))));
  EXPECT_EQ(reinterpret_cast<void*>(get), reinterpret_cast<void*>(tuvora::ProcAddress<GetZarnkitFn>(library, MAKEINTRESOURCEA(2))));
  IZarnkit* first = nullptr;
  IZarnkit* second = nullptr;
  get(&first);
  ASSERT_NE(first, nullptr);
  // The count while exactly one reference from GetZarnkit is held, the base for the next checks.
  const ULONG after_one = CountOf(first);
  create(&second);
  // CreateZarnkit hands out the same engine, not a new one, with one more reference: after_one +
  // 1, then after_one again once that reference is released.
  EXPECT_EQ(first, second);
  EXPECT_EQ(CountOf(first), after_one + 1);
  second->Release();
  EXPECT_EQ(CountOf(first), after_one);
  first->Release();
  // Succeeds only once every reference has been released.
  EXPECT_TRUE(FreeLibrary(library));
}

TEST(Zarnkit4Exports, StoringIntoAVariableThatHoldsTheEngineDoesNotLeak) {
  EngineCopy copy(L"no-leak");
  Ref<IZarnkit> engine = copy.Load();
  ASSERT_TRUE(engine);
  const ULONG held = CountOf(engine.Get());
  auto get = tuvora::ProcAddress<GetZarnkitFn>(copy.library(), "GetZarnkit");
  auto create = tuvora::ProcAddress<CreateZarnkitFn>(copy.library(), "CreateZarnkit");
  for (int i = 0; i < 3; ++i) {
    get(engine.Put());
    create(engine.Put());
  }
  EXPECT_EQ(CountOf(engine.Get()), held);
  // The same rule for every result variable: the settings handed out twice into one variable.
  Ref<IZarnSettings> settings;
  engine->GetSettings(settings.Put());
  const ULONG settings_held = CountOf(settings.Get());
  engine->GetSettings(settings.Put());
  EXPECT_EQ(CountOf(settings.Get()), settings_held);
}

std::string FixedFileVersion(const std::wstring& path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  std::string block(size, '\0');
  GetFileVersionInfoW(path.c_str(), 0, size, block.data());
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length);
  return std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(info->dwFileVersionLS)) + "." + std::to_string(LOWORD(info->dwFileVersionLS));
}

TEST(EngineLibrary, ReportsItsFileVersionAndStartsWithTheDefaultSettings) {
  EngineCopy copy(L"defaults");
  Ref<IZarnkit> engine = copy.Load();
  ASSERT_TRUE(engine);
  EXPECT_EQ(std::string(engine->GetVersion()), FixedFileVersion(copy.Path(L"Zarnkit4.dll")));

  Ref<IZarnSettings> settings;
  engine->GetSettings(settings.Put());
  ASSERT_TRUE(settings);
  // GetTempPathW ends the path with a backslash, and the engine's default temp folder must match
  // it exactly.
  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  EXPECT_EQ(std::string(settings->GetTempFolder()), Narrow(temp));
  EXPECT_EQ(std::string(settings->GetTempFolder()).back(), '\\');
  EXPECT_STREQ(settings->GetNameSeparator(), "/");
  EXPECT_EQ(settings->GetExtraVerdicts(), kTrue);
  EXPECT_EQ(settings->GetScanArchives(), kTrue);
  EXPECT_EQ(settings->GetScanMail(), kTrue);
  EXPECT_EQ(settings->GetRescanAfterDisinfect(), kTrue);

  // Texts are copied unchanged, booleans keep the low byte they are given.
  std::string folder = "C:\\NoSlash";
  // The source string is changed after the call; the engine must still answer the old text, so it
  // keeps a copy rather than the pointer.
  settings->SetTempFolder(folder.c_str());
  folder[0] = 'X';
  EXPECT_STREQ(settings->GetTempFolder(), "C:\\NoSlash");
  // A null separator reads back as an empty string, not as null.
  settings->SetNameSeparator(nullptr);
  EXPECT_STREQ(settings->GetNameSeparator(), "");
  settings->SetScanArchives(kFalse);
  // 0x80 is not folded to kTrue: the getter returns the byte as it was set.
  settings->SetScanMail(0x80);
  EXPECT_EQ(settings->GetScanArchives(), kFalse);
  EXPECT_EQ(settings->GetScanMail(), 0x80);

  // No base is loaded at start-up.
  Ref<IZarnBases> bases;
  engine->GetBases(bases.Put());
  ASSERT_TRUE(bases);
  EXPECT_EQ(bases->GetCount(), 0);
  Ref<IZarnBase> newest;
  // With no base loaded there is no newest base, and the result variable stays empty.
  bases->GetNewest(newest.Put());
  EXPECT_FALSE(newest);
  EXPECT_EQ(bases->GetTotalRecords(), 0);
}

TEST(EngineLibrary, ListsTheTenModulesInOrderWithTheirFilesStatesAndVersions) {
  EngineCopy copy(L"modules");
  Ref<IZarnkit> engine = copy.Load();
  ASSERT_TRUE(engine);
  struct Row {
    const char* name;
    const wchar_t* file;
    bool required;
    std::int32_t state;
    const char* version;
  };
  // These four modules are checked against the version resource of the copied file; the other
  // versions are fixed strings.
  const std::string pl_version = FixedFileVersion(copy.Path(L"pl.dll"));
  const std::string unarj_version = FixedFileVersion(copy.Path(L"unarj.api"));
  const std::string unmscab_version = FixedFileVersion(copy.Path(L"unmscab.api"));
  const std::string thebat_version = FixedFileVersion(copy.Path(L"thebat.api"));
  const std::string oe_version = FixedFileVersion(copy.Path(L"oe.api"));
  const std::string oe4_version = FixedFileVersion(copy.Path(L"oe4.api"));
  const Row rows[] = {
      {"Kernel", L"kernel40.dll", true, module_state::kLoaded, "4.1.2"},
      {"Signature Check", L"asc4.dll", true, module_state::kLoaded, "4.0.1.0"},
      {"ProcessList", L"pl.dll", false, module_state::kLoaded, pl_version.c_str()},
      {"UnZIP", L"unzip.api", false, module_state::kLoaded, "1.0"},
      {"UnRAR", L"unrar.api", false, module_state::kLoaded, "8.0.1"},
      {"UnARJ", L"unarj.api", false, module_state::kLoaded, unarj_version.c_str()},
      {"UnMSCAB", L"unmscab.api", false, module_state::kLoaded, unmscab_version.c_str()},
      {"TheBAT", L"thebat.api", false, module_state::kLoaded, thebat_version.c_str()},
      {"Outlook Express", L"oe.api", false, module_state::kLoaded, oe_version.c_str()},
      {"Outlook Express v4", L"oe4.api", false, module_state::kLoaded, oe4_version.c_str()},
  };
  Ref<IZarnModules> modules;
  engine->GetModules(modules.Put());
  ASSERT_TRUE(modules);
  // Exactly ten modules, in the order of rows; the loop indexes rows by the same position.
  ASSERT_EQ(modules->GetCount(), 10);
  for (std::int32_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(rows[i].name);
    Ref<IZarnModule> module;
    modules->GetItem(i, module.Put());
    ASSERT_TRUE(module);
    EXPECT_STREQ(module->GetName(), rows[i].name);
    // GetFileName is the full path in the copy's folder, converted to ANSI.
    EXPECT_EQ(std::string(module->GetFileName()), Narrow(copy.Path(rows[i].file)));
    EXPECT_EQ(IsTrue(module->IsRequired()), rows[i].required);
    EXPECT_EQ(module->GetState(), rows[i].state);
    EXPECT_STREQ(module->GetVersion(), rows[i].version);
  }
  Ref<IZarnModule> outside;
  // One past the last index yields no module rather than an error object.
  modules->GetItem(10, outside.Put());
  EXPECT_FALSE(outside);
  // A fresh install: every module, the seven readers too, is loaded.
  EXPECT_EQ(engine->GetState(), engine_state::kComplete);
}

TEST(EngineLibrary, ScansWithOptionalReadersMissingAndReportsThroughTheNotifier) {
  // Only the kernel, the signature check and the process list are copied, so the engine reports
  // optional modules missing but still scans.
  EngineCopy copy(L"scan", {L"kernel40.dll", L"asc4.dll", L"pl.dll"});  // no container readers
  const std::string path = copy.PlainSample();
  Ref<IZarnkit> engine = copy.Load();
  ASSERT_TRUE(engine);
  ASSERT_EQ(engine->GetState(), engine_state::kOptionalMissing);

  auto notifier = MakeCounted<RecordingNotifier>();
  EXPECT_EQ(engine->ScanFile(path.c_str(), notifier.Get()), answer::kDone);
  ASSERT_GE(notifier->calls.size(), 2u);
  // Each request first asks Terminated, then BeforeScan with status 0, and ends with AfterScan.
  EXPECT_EQ(notifier->calls.front(), "Terminated");
  EXPECT_EQ(notifier->calls[1], "BeforeScan:" + path + ":0");
  // rfind with start 0 only matches at the beginning: a prefix check, since the final status is
  // not fixed here.
  EXPECT_EQ(notifier->calls.back().rfind("AfterScan:" + path + ":", 0), 0u);

  // Without a notifier the request still runs.
  EXPECT_EQ(engine->ScanFile(path.c_str(), nullptr), answer::kDone);
  // A notifier that declines: status -21, AfterScan still comes.
  auto declining = MakeCounted<RecordingNotifier>();
  declining->allow_scan = false;
  // The request itself still answers kDone; only the object's status shows kSkipped.
  EXPECT_EQ(engine->ScanFile(path.c_str(), declining.Get()), answer::kDone);
  EXPECT_EQ(declining->calls.back(), "AfterScan:" + path + ":" + std::to_string(status::kSkipped));
  // The engine holds the notifier only during the call.
  EXPECT_EQ(CountOf(notifier.Get()), 1u);
}

// A client-made object that pretends to be a scanned object.
class ForeignFileInfo final : public Counted<IFileInfo> {
 public:
  const char* STDMETHODCALLTYPE GetName() override { return "foreign"; }
  std::int64_t STDMETHODCALLTYPE GetSize() override { return 0; }
  std::uint32_t STDMETHODCALLTYPE GetDateTime() override { return 0; }
  std::uint32_t STDMETHODCALLTYPE GetAttributes() override { return 0; }
  std::uint32_t STDMETHODCALLTYPE GetContainerFlags() override { return 0; }
  const char* STDMETHODCALLTYPE GetContainerFormat() override { return ""; }
  std::int32_t STDMETHODCALLTYPE GetStatus() override { return 1; }
  const char* STDMETHODCALLTYPE GetMalwareName() override { return ""; }
};

// Disinfect accepts only objects the engine itself produced; a client-made IFileInfo and a null
// pointer both answer kException before any notifier call.
TEST(EngineLibrary, AnswersAnExceptionForAnObjectItDidNotCreate) {
  EngineCopy copy(L"foreign");
  Ref<IZarnkit> engine = copy.Load();
  ASSERT_TRUE(engine);
  auto foreign = MakeCounted<ForeignFileInfo>();
  auto notifier = MakeCounted<RecordingNotifier>();
  EXPECT_EQ(engine->Disinfect(Ref<IFileInfo>(foreign).Get(), notifier.Get()), answer::kException);
  EXPECT_EQ(engine->Disinfect(nullptr, notifier.Get()), answer::kException);
  EXPECT_TRUE(notifier->calls.empty());
}

TEST(ScannedObjectRecord, StartsEmptyKeepsWideSizesAndTranslatesCodedNames) {
  EngineCopy copy(L"record");
  // The [MalwareName] section maps coded names to display names; only keys starting with $ are
  // expected to take effect, as the names checked at the end show.
  test::WriteText(copy.Path(L"Ostrix5.Ini"), "[MalwareName]\r\n$W.X=Alpha\r\n$W=Beta\r\nPlain=Never\r\n$E=\r\n");
  test::WriteText(copy.Path(L"item.bin"), "x");
  Ref<IZarnkit> engine = copy.Load();
  ASSERT_TRUE(engine);

  std::vector<std::string> names;
  bool checked_empty = false;
  auto notifier = MakeCounted<RecordingNotifier>();
  notifier->on_after_scan = [&](IFileInfo* object) {
    // The object passed to AfterScan must also answer the internal record interface.
    Ref<IFileInfoInternal> record = Ref<IFileInfo>(object).As<IFileInfoInternal>();
    ASSERT_TRUE(record);
    EXPECT_STREQ(object->GetMalwareName(), "");
    SignatureRecord zero{};
    SignatureRecord attached;
    // Filled with 0xAB first, so a GetRecord that wrote nothing would fail the comparison with the
    // all-zero record.
    std::memset(&attached, 0xAB, sizeof(attached));
    record->GetRecord(&attached);
    EXPECT_EQ(std::memcmp(&attached, &zero, sizeof(zero)), 0);
    checked_empty = true;

    // Five billion is beyond 32 bits: the size must come back unchanged as a 64-bit value.
    record->SetSize(5'000'000'000LL);
    EXPECT_EQ(object->GetSize(), 5'000'000'000LL);
    record->SetContainerFormat(nullptr);
    EXPECT_STREQ(object->GetContainerFormat(), "");

    for (const char* coded : {"$W.X.Y", "$W.Q", "Plain", "$E.Z", "$None"}) {
      SignatureRecord with_name{};
      // The name field is length-prefixed: for "$W.Q" name[0] is 4 and the four characters follow,
      // with no terminator.
      with_name.name[0] = static_cast<std::uint8_t>(std::strlen(coded));
      std::memcpy(with_name.name + 1, coded, with_name.name[0]);
      record->SetRecord(with_name);
      names.emplace_back(object->GetMalwareName());
    }
  };
  ASSERT_EQ(engine->ScanFile(Narrow(copy.Path(L"item.bin")).c_str(), notifier.Get()), answer::kDone);
  EXPECT_TRUE(checked_empty);
  // "$W.X.Y" takes the longer key "$W.X" and keeps ".Y"; "$W.Q" falls back to "$W"; "Plain" is
  // left alone; "$E.Z" keeps its code because "$E" maps to nothing; "$None" has no entry.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha.Y", "Beta.Q", "Plain", "$E.Z", "$None"}));
}

// The copy's process list, read through the test's own reference to it (so that it can be
// read while the engine has it unloaded): how often this process is listed.
class ProcessListReader {
 public:
  // A second LoadLibraryW of the copy's pl.dll keeps it mapped while the engine unloads its own
  // reference, so the list can be read between loads.
  explicit ProcessListReader(const EngineCopy& copy) : list_(LoadLibraryW(copy.Path(L"pl.dll").c_str())) {
    EXPECT_TRUE(list_.valid());
    count_ = tuvora::ProcAddress<PlGetProcessCountFn>(list_.get(), "GetProcessCount");
    id_ = tuvora::ProcAddress<PlGetProcessIdFn>(list_.get(), "GetProcessId");
    EXPECT_TRUE(count_ && id_);
  }
  ProcessListReader(const ProcessListReader&) = delete;
  ProcessListReader& operator=(const ProcessListReader&) = delete;

  int TimesListed() const {
    int times = 0;
    // The comparison adds 1 per entry equal to this process's id; 0 means unregistered, and
    // anything above 1 a duplicate registration.
    for (std::int32_t i = 0; count_ && i < count_(); ++i) times += id_(i) == GetCurrentProcessId();
    return times;
  }

 private:
  tuvora::win32::Module list_;
  PlGetProcessCountFn count_ = nullptr;
  PlGetProcessIdFn id_ = nullptr;
};

TEST(EngineLibrary, BuildsAndReleasesItselfOnEachLoadInOneProcess) {
  EngineCopy copy(L"reload");
  // Made before the first load so the count can be checked at zero before, during and after each
  // round.
  const ProcessListReader list(copy);
  auto listed = [&] { return list.TimesListed(); };
  EXPECT_EQ(listed(), 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    {
      Ref<IZarnkit> engine = copy.Load();
      ASSERT_TRUE(engine);
      EXPECT_EQ(engine->GetState(), engine_state::kComplete);
      EXPECT_TRUE(copy.IsLoaded(L"kernel40.dll"));
      EXPECT_EQ(listed(), 1);
    }
    copy.Unload();
    EXPECT_FALSE(copy.IsLoaded(L"Zarnkit4.dll"));
    EXPECT_FALSE(copy.IsLoaded(L"kernel40.dll"));
    EXPECT_FALSE(copy.IsLoaded(L"asc4.dll"));
    // After unloading, this process must be gone from the list, not left over from the round
    // before.
    EXPECT_EQ(listed(), 0);  // registered once, unregistered once
  }
}

TEST(EngineLibrary, TearsDownAtTheEnginesLastReleaseAndBuildsAgainOnTheNextCall) {
  EngineCopy copy(L"last-release");
  const std::string sample = copy.PlainSample();
  const ProcessListReader list(copy);
  Ref<IZarnkit> engine = copy.Load();
  ASSERT_TRUE(engine);
  Ref<IZarnkit> second;
  // A second reference through CreateZarnkit, so releasing the first one must not yet tear
  // anything down.
  tuvora::ProcAddress<CreateZarnkitFn>(copy.library(), "CreateZarnkit")(second.Put());
  EXPECT_EQ(list.TimesListed(), 1);
  // A settings object the client keeps outlives the teardown as an object of its own.
  Ref<IZarnSettings> settings;
  engine->GetSettings(settings.Put());
  engine.Reset();
  EXPECT_TRUE(copy.IsLoaded(L"kernel40.dll"));  // one reference is still out
  // The last reference: the engine unloads its plug-ins and unregisters, though Zarnkit4.dll
  // itself stays mapped.
  second.Reset();
  // The library stays loaded; what it built is gone, plug-ins first.
  EXPECT_TRUE(copy.IsLoaded(L"Zarnkit4.dll"));
  EXPECT_FALSE(copy.IsLoaded(L"kernel40.dll"));
  EXPECT_FALSE(copy.IsLoaded(L"asc4.dll"));
  EXPECT_EQ(list.TimesListed(), 0);
  // The kept settings object still answers its default after the teardown.
  EXPECT_STREQ(settings->GetNameSeparator(), "/");
  settings.Reset();

  // GetZarnkit after a teardown builds a complete engine again, with the plug-ins reloaded and
  // registered once more.
  tuvora::ProcAddress<GetZarnkitFn>(copy.library(), "GetZarnkit")(engine.Put());
  ASSERT_TRUE(engine);
  EXPECT_EQ(engine->GetState(), engine_state::kComplete);
  EXPECT_TRUE(copy.IsLoaded(L"kernel40.dll"));
  EXPECT_EQ(list.TimesListed(), 1);
  EXPECT_EQ(test::ScanStatus(engine.Get(), sample), "0");
  engine.Reset();
  copy.Unload();
  EXPECT_FALSE(copy.IsLoaded(L"Zarnkit4.dll"));
  EXPECT_EQ(list.TimesListed(), 0);
}

TEST(EngineLibrary, AClientThatDropsItsLastReferenceInsideItsNotifierGetsItsScanFinished) {
  EngineCopy copy(L"drop-in-notifier");
  const std::string sample = copy.PlainSample();
  Ref<IZarnkit> engine = copy.Load();
  ASSERT_TRUE(engine);
  // A raw pointer is kept because the notifier drops the only Ref during BeforeScan; the call must
  // still finish and report AfterScan.
  IZarnkit* const borrowed = engine.Get();
  auto notifier = MakeCounted<RecordingNotifier>();
  notifier->on_before_scan = [&](IFileInfo*) { engine.Reset(); };
  EXPECT_EQ(borrowed->ScanFile(sample.c_str(), notifier.Get()), answer::kDone);
  EXPECT_EQ(notifier->calls.back(), "AfterScan:" + sample + ":0");
  // The teardown the dropped reference triggers happens only once ScanFile returns.
  EXPECT_FALSE(copy.IsLoaded(L"kernel40.dll"));  // torn down when the request ended
}

TEST(EngineLibrary, ModulesAClientKeepsAreUnloadedByTheTeardownAndLeaveTheNextEngineAlone) {
  EngineCopy copy(L"kept-modules");
  const std::string sample = copy.PlainSample();
  Ref<IZarnkit> engine = copy.Load();
  ASSERT_TRUE(engine);
  Ref<IZarnModules> kept;
  engine->GetModules(kept.Put());
  Ref<IZarnModule> kernel;
  kept->GetItem(0, kernel.Put());
  ASSERT_EQ(kernel->GetState(), module_state::kLoaded);
  engine.Reset();
  // The module object the client still holds reports missing and an empty version once the engine
  // that made it is gone.
  EXPECT_EQ(kernel->GetState(), module_state::kMissing);  // unloaded
  EXPECT_STREQ(kernel->GetVersion(), "");
  EXPECT_FALSE(copy.IsLoaded(L"kernel40.dll"));

  tuvora::ProcAddress<GetZarnkitFn>(copy.library(), "GetZarnkit")(engine.Put());
  ASSERT_TRUE(engine);
  EXPECT_EQ(test::ModuleState(engine.Get(), "Kernel"), module_state::kLoaded);
  // Dropping the old modules touches nothing of the new engine's.
  kernel.Reset();
  kept.Reset();
  EXPECT_EQ(engine->GetState(), engine_state::kComplete);
  EXPECT_EQ(test::ScanStatus(engine.Get(), sample), "0");
}

TEST(EngineLibrary, FreedWhileTheClientStillHoldsTheEngineItUnloadsNothingAndLoadsAgain) {
  // Without the process list, so that the abandoned engine leaves no entry in it.
  EngineCopy copy(L"held-at-unload", {L"kernel40.dll", L"asc4.dll"});
  const std::string sample = copy.PlainSample();
  Ref<IZarnkit> engine = copy.Load();
  ASSERT_TRUE(engine);
  ASSERT_EQ(test::ScanStatus(engine.Get(), sample), "0");
  // The client's fault: it frees the library first. Its reference then points into freed code
  // and is abandoned here, never used again.
  engine.Detach();
  copy.Unload();
  EXPECT_FALSE(copy.IsLoaded(L"Zarnkit4.dll"));
  // The plug-ins stay mapped after the library is freed, since no teardown ran.
  EXPECT_TRUE(copy.IsLoaded(L"kernel40.dll"));  // nothing was unloaded while the library was freed

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Each new load builds a fresh engine alongside the abandoned one and must scan normally.
    engine = copy.Load();
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->GetState(), engine_state::kOptionalMissing);
    EXPECT_EQ(test::ScanStatus(engine.Get(), sample), "0");
    engine.Reset();
    copy.Unload();
  }
}

}  // namespace
}  // namespace zarnkit
