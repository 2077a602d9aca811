// The scan and disinfect dispatchers with a scripted kernel and notifier:
// the order of notifier calls, every status the dispatchers set, the rescan
// after a disinfection and the bound on nested disinfections.
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <memory>

#include "engine/api/win_text.h"
#include "engine/api/engine_paths.h"
#include "engine/api/malware_name.h"
#include "engine/filetypes/tests/page_area_fixture.h"
#include "engine/pipeline/file_facts.h"
#include "engine/pipeline/scan_pipeline.h"
#include "engine/pipeline/tests/pipeline_fakes.h"

namespace zarnkit {
namespace {

using testing::FakeBases;
using testing::FakeFileInfo;
using testing::FakeSettings;
using testing::Kernel;
using testing::ScriptedNotifier;
using Log = std::vector<std::string>;

class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kernel() is one static script shared by every test, so it is reset before the pipeline
    // exists; otherwise a fault, a callback or a counter left by an earlier test would carry over.
    Kernel() = testing::KernelScript{};
    // Records made by AddMatchingRecord are cut from these pages, so they must be set before any
    // record is added.
    Kernel().pages = zarnkit::testing::RandomPages();
    EngineServices services;
    services.settings = settings.Get();
    services.bases = bases.Get();
    // The pipeline takes its kernel entry points through this factory, and each call of it runs
    // ScriptedPlugins again. That call fires on_calls_taken and reads Kernel().identities as they
    // stand at that moment, so scripting those fields later affects the next call.
    pipeline = std::make_unique<ZarnPipeline>(services, [] { return testing::ScriptedPlugins(); });
  }

  // A record of the category for `file_type` that matches the scripted pages.
  void AddMatchingRecord(uint8_t kind, uint8_t file_type, uint8_t method = 0, uint16_t offset = 0) {
    // The fields are built from the scripted pages as they are now, with offset moving where the
    // match lies; changing Kernel().pages afterwards leaves a record that no longer matches.
    SignatureFields f = zarnkit::testing::MatchingFields(Kernel().pages, kind, 1, offset, 64);
    f.type_code = file_type;
    f.method = method;
    f.name = "Test.Pattern." + std::to_string(kind);
    Ref<IFileType> category;
    pipeline->FileTypes()->GetItem(0, category.Put());
    Ref<IFileTypesInternal> registry = Ref<IFileTypes>(pipeline->FileTypes()).As<IFileTypesInternal>();
    // ByCode overwrites whatever GetItem put in category; if it ends empty, there is no category
    // for that type code and the test stops here.
    registry->ByCode(file_type, category.Put());
    ASSERT_TRUE(category);
    category.As<IFileTypeInternal>()->AddRecord(MakeSignatureRecord(f));
  }

  // The default folder does not exist, so the kernel's CreateFileA fails, detection sees
  // INVALID_HANDLE_VALUE and the type comes only from Kernel().file_type.
  Ref<FakeFileInfo> Object(const std::string& path = "C:\\no such folder\\sample.exe") {
    return MakeCounted<FakeFileInfo>(path);
  }

  // Each test gets its own fixture, so these fakes and the pipeline built on them start fresh per
  // test.
  Ref<FakeSettings> settings = MakeCounted<FakeSettings>();
  Ref<FakeBases> bases = MakeCounted<FakeBases>();
  Ref<ScriptedNotifier> notifier = MakeCounted<ScriptedNotifier>();
  std::unique_ptr<ZarnPipeline> pipeline;
};

TEST_F(PipelineTest, TerminatedAndDeclinedScansEndBeforeAnythingIsRead) {
  notifier->terminated = kTrue;
  auto object = Object();
  pipeline->ScanObject(object.Get(), notifier.Get());
  // Terminated is asked first and ends the scan with -20 before BeforeScan; declining in
  // BeforeScan gives -21. Neither case reaches the kernel.
  EXPECT_EQ(notifier->log, (Log{"Terminated", "AfterScan:-20"}));

  notifier->terminated = kFalse;
  notifier->go_on = kFalse;
  notifier->log.clear();
  object = Object();
  pipeline->ScanObject(object.Get(), notifier.Get());
  EXPECT_EQ(notifier->log, (Log{"Terminated", "BeforeScan", "AfterScan:-21"}));
  EXPECT_EQ(Kernel().detections, 0);
}

TEST_F(PipelineTest, TheDetectionAnswerAndTheCategoryDecideTheStatus) {
  struct Row {
    const char* what;
    uint8_t file_type;
    uint16_t detect_status;
    bool throw_in_detect;
    int32_t status;
  } rows[] = {
      {"a Win32 executable matching its record", 2, 0, false, 1},
      {"type 19 belongs to no category", 19, 0, false, 0},
      {"type 45 belongs to no category", 45, 0, false, 0},
      {"a type with a category but no matching record", 9, 0, false, 0},
      {"a kernel status passes through", 2, 0x0101, false, 0x0101},
      {"an exception in the kernel", 2, 0, true, 0xEEEE},
  };
  // Only category 2 gets a record, so type 9 has a category but nothing to match and scans clean.
  AddMatchingRecord(0, 2);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Kernel().file_type = row.file_type;
    Kernel().detect_status = row.detect_status;
    Kernel().throw_in_detect = row.throw_in_detect;
    notifier->log.clear();
    auto object = Object();
    pipeline->ScanObject(object.Get(), notifier.Get());
    EXPECT_EQ(object->status, row.status);
    EXPECT_EQ(notifier->log, (Log{"Terminated", "BeforeScan", "AfterScan:" + std::to_string(row.status)}));
  }
  // Without a notifier nothing is asked and the verdict is still set.
  Kernel().file_type = 2;
  Kernel().detect_status = 0;
  Kernel().throw_in_detect = false;
  auto object = Object();
  pipeline->ScanObject(object.Get(), nullptr);
  EXPECT_EQ(object->status, 1);
  EXPECT_EQ(RecordDetectionName(object->record), "Test.Pattern.0");
}

TEST_F(PipelineTest, ExtraVerdictsLetKind2RecordsCount) {
  AddMatchingRecord(2, 2);
  auto object = Object();
  pipeline->ScanObject(object.Get(), nullptr);
  EXPECT_EQ(object->status, 0);
  settings->extra = kTrue;
  // The same object is rescanned: the kind-2 record is ignored until extra verdicts are on, and
  // then it reports status 3.
  pipeline->ScanObject(object.Get(), nullptr);
  EXPECT_EQ(object->status, 3);
}

TEST_F(PipelineTest, ANotifierExceptionStillGetsItsAfterScanAndGoesOn) {
  notifier->throw_in_before_scan = true;
  auto object = Object();
  // The exception from BeforeScan escapes ScanObject, yet AfterScan was still called first, with
  // status 0.
  EXPECT_THROW(pipeline->ScanObject(object.Get(), notifier.Get()), std::runtime_error);
  EXPECT_EQ(notifier->log, (Log{"Terminated", "BeforeScan", "AfterScan:0"}));
}

TEST_F(PipelineTest, AStructuredExceptionInAKernelCallLeavesTheObjectAt0xEEEE) {
  using testing::KernelFault;
  // A kernel-matched record first (answered by _GetSeekOnBase), then one the pages match.
  AddMatchingRecord(0, 2, disinfect_method::kCutAppended, 100);
  Ref<IFileTypesInternal> registry = Ref<IFileTypes>(pipeline->FileTypes()).As<IFileTypesInternal>();
  Ref<IFileType> category;
  registry->ByCode(2, category.Put());
  SignatureRecord kernel_record{};
  kernel_record.type_code = 2;
  // This marker in kernel_data makes the record one the kernel matches through its seek call, not
  // through the pages.
  kernel_record.kernel_data[kKernelMarkerSecond] = 1;
  Ref<IFileTypeInternal> internal = category.As<IFileTypeInternal>();
  SignatureRecord page_record;
  // The page record is taken out and added again after the kernel record, so every scan asks
  // _GetSeekOnBase before it compares pages.
  internal->GetRecord(0, &page_record);
  internal->ClearRecords();
  internal->AddRecord(kernel_record);
  internal->AddRecord(page_record);
  const struct {
    const char* what;
    KernelFault fault;
    Log log;
  } rows[] = {
      {"_GetFileType4", KernelFault::kDetect, {"Terminated", "BeforeScan", "AfterScan:61166"}},
      {"_PagesToAPI4", KernelFault::kPages, {"Terminated", "BeforeScan", "AfterScan:61166"}},
      {"_GetSeekOnBase", KernelFault::kSeek, {"Terminated", "BeforeScan", "AfterScan:61166"}},
      {"_ExecDisinfectMethod", KernelFault::kDisinfect, {"Terminated", "BeforeScan", "AfterScan:1",
                                                         "Terminated", "AfterDisinfect:61166"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Kernel().access_violation_in = row.fault;
    notifier->log.clear();
    auto object = Object();
    pipeline->ScanObject(object.Get(), notifier.Get());
    // Only the disinfect row scans to 1; in the other rows the scan itself faults and leaves
    // 0xEEEE, shown in the log as its decimal 61166.
    if (object->status == 1) pipeline->DisinfectObject(object.Get(), notifier.Get());
    EXPECT_EQ(object->status, status::kKernelException);
    EXPECT_EQ(notifier->log, row.log);
  }
  // The kernel's record stays attached when its own match faulted.
  Kernel().access_violation_in = KernelFault::kSeek;
  auto object = Object();
  pipeline->ScanObject(object.Get(), nullptr);
  // The faulting kernel record remains the object's record, so the marker set above is still
  // there.
  EXPECT_EQ(object->record.kernel_data[kKernelMarkerSecond], 1);
  // And with the kernel behaving again, the page record matches as before.
  Kernel().access_violation_in = KernelFault::kNone;
  object = Object();
  pipeline->ScanObject(object.Get(), nullptr);
  EXPECT_EQ(object->status, 1);
}

TEST_F(PipelineTest, ASuccessfulDisinfectionIsRescannedOnlyWhileTheSettingIsOn) {
  AddMatchingRecord(0, 2, disinfect_method::kCutAppended);
  for (Bool8 rescan : {kTrue, kFalse}) {
    SCOPED_TRACE(rescan ? "rescan on" : "rescan off");
    settings->rescan = rescan;
    auto object = Object();
    pipeline->ScanObject(object.Get(), nullptr);
    ASSERT_EQ(object->status, 1);
    pipeline->DisinfectObject(object.Get(), notifier.Get());
    // With the setting on, a disinfection answered 0 is followed by a fresh scan, and the file
    // still matches the pages, so it reports 1 again.
    const Log expected = rescan ? Log{"Terminated", "AfterDisinfect:0", "Terminated", "BeforeScan", "AfterScan:1"}
                                : Log{"Terminated", "AfterDisinfect:0"};
    EXPECT_EQ(notifier->log, expected);
    notifier->log.clear();
  }
}

TEST_F(PipelineTest, AQuarantinedFileOfTheDetectedTypeIsNotRescanned) {
  AddMatchingRecord(0, 2, disinfect_method::kQuarantine);
  auto object = Object();
  pipeline->ScanObject(object.Get(), nullptr);
  pipeline->DisinfectObject(object.Get(), notifier.Get());
  // A quarantine method ends with status 0 and no rescan, even though rescan is on by default.
  EXPECT_EQ(notifier->log, (Log{"Terminated", "AfterDisinfect:0"}));
}

TEST_F(PipelineTest, TerminatedBeforeADisinfectionLeavesTheFileAlone) {
  AddMatchingRecord(0, 2, disinfect_method::kCutAppended);
  auto object = Object();
  pipeline->ScanObject(object.Get(), nullptr);
  notifier->terminated = kTrue;
  pipeline->DisinfectObject(object.Get(), notifier.Get());
  // Terminated is checked before the kernel is called; the disinfection ends with -20 and the
  // disinfection count stays 0.
  EXPECT_EQ(notifier->log, (Log{"Terminated", "AfterDisinfect:-20"}));
  EXPECT_EQ(Kernel().disinfections, 0);
}

TEST_F(PipelineTest, PlainDisinfectionRefusesWhatItMayNotTouchWithoutAKernelCall) {
  struct Row {
    const char* what;
    uint8_t kind;
    uint8_t method;
    uint32_t container_flags;
  } rows[] = {
      {"a kind-2 verdict (status 3)", 2, 1, 0},
      {"a record without a method", 0, 0, 0},
      {"an item taken out of a container", 0, 1, container_flags::kTakenFromContainer},
  };
  // Extra verdicts are on so that the kind-2 row reaches status 3 and actually tries to disinfect.
  settings->extra = kTrue;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Ref<IFileTypesInternal> registry = Ref<IFileTypes>(pipeline->FileTypes()).As<IFileTypesInternal>();
    // Each row clears the records, so only that row's record can match.
    registry->ClearRecords();
    AddMatchingRecord(row.kind, 2, row.method);
    auto object = Object();
    object->container_flags = row.container_flags;
    pipeline->ScanObject(object.Get(), nullptr);
    pipeline->DisinfectObject(object.Get(), nullptr);
    EXPECT_EQ(object->status, status::kCannotDisinfect);
  }
  EXPECT_EQ(Kernel().disinfections, 0);
  // A kernel that cannot repair: its status, and no rescan.
  Ref<IFileTypesInternal>(Ref<IFileTypes>(pipeline->FileTypes()).As<IFileTypesInternal>())->ClearRecords();
  AddMatchingRecord(0, 2, 1);
  Kernel().disinfect_status = 0x0111;
  auto object = Object();
  pipeline->ScanObject(object.Get(), nullptr);
  pipeline->DisinfectObject(object.Get(), notifier.Get());
  // 273 is 0x0111 passed through from the kernel; a status other than 0 gets no rescan.
  EXPECT_EQ(notifier->log, (Log{"Terminated", "AfterDisinfect:273"}));
}

TEST_F(PipelineTest, DisinfectingFromInsideAfterScanStopsAfterTwoNestedDisinfections) {
  // The kernel keeps answering 0 and the file keeps matching: without a bound
  // this would disinfect and rescan forever.
  AddMatchingRecord(0, 2, disinfect_method::kCutAppended);
  std::vector<int32_t> answers;
  // Each verdict in AfterScan starts a disinfection, whose rescan calls AfterScan again, so the
  // calls nest inside one another.
  notifier->on_after_scan = [&](IFileInfo* view) {
    if (!status::IsVerdict(view->GetStatus())) return;
    Ref<IFileInfoInternal> object = Ref<IFileInfo>(view).As<IFileInfoInternal>();
    pipeline->DisinfectObject(object.Get(), notifier.Get());
    answers.push_back(object->GetStatus());
  };
  auto object = Object();
  pipeline->ScanObject(object.Get(), notifier.Get());
  EXPECT_EQ(Kernel().disinfections, 2);
  // The third, past the bound, answers -30, which the two around it then see too.
  EXPECT_EQ(answers, (std::vector<int32_t>(3, status::kCannotDisinfect)));
  EXPECT_EQ(notifier->log.back(), "AfterDisinfect:-30");
  EXPECT_EQ(object->status, status::kCannotDisinfect);
}

TEST_F(PipelineTest, FileFactsCarryTheFull64BitSize) {
  const std::string path = WideToAnsi(GetSystemTempFolder()) + "zarn_big_sparse.bin";
  const HANDLE file = CreateFileW(AnsiToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD ignored = 0;
  // A sparse file can have a 5 GiB length without using that much disk space.
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER size;
  // 5 GiB plus 7 is 5368709127 bytes, which needs more than 32 bits, so any truncation would show
  // up in the size.
  size.QuadPart = (5LL << 30) + 7;
  SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  CloseHandle(file);
  auto object = Object(path);
  FillFileFacts(object.Get());
  // The file is deleted before the checks, so it does not stay behind when one of them fails.
  DeleteFileW(AnsiToWide(path).c_str());
  EXPECT_EQ(object->size, (5LL << 30) + 7);
  EXPECT_NE(object->date_time, 0u);
  EXPECT_FALSE(object->attributes & FILE_ATTRIBUTE_DIRECTORY);

  auto missing = Object("C:\\no such folder\\x.bin");
  FillFileFacts(missing.Get());
  // A file that cannot be found leaves the size at -1, the value FakeFileInfo starts with.
  EXPECT_EQ(missing->size, -1);
}

TEST(TempPaths, FreeNamesAreUsedAndTakenOrUnsafeOnesGetASystemName) {
  const std::string folder = WideToAnsi(GetSystemTempFolder());
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  // Only the last part of the name, after either kind of separator, is kept, and it goes straight
  // into the temp folder.
  const std::string free = MakeTempPath(folder, "archive\\dir/zarn_free_item.txt", "ZIP");
  EXPECT_EQ(free, folder + "zarn_free_item.txt");
  EXPECT_TRUE(FileExists(free));  // reserved at once: nothing can be put there in between
  DeleteFileW(AnsiToWide(free).c_str());

  const std::string taken = folder + "zarn_taken_item.txt";
  CloseHandle(CreateFileW(AnsiToWide(taken).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  // Each of these names is taken, empty, a device name or otherwise unusable. Each one gets a
  // generated name that starts with the first three letters of the kind, and the file already
  // exists on return.
  for (const char* name : {"zarn_taken_item.txt", "", "..", "CON", "com1.txt", "bad|name", "trailing."}) {
    SCOPED_TRACE(name);
    const std::string made = MakeTempPath(folder, name, "MACRO");
    ASSERT_FALSE(made.empty());
    EXPECT_NE(made, taken);
    EXPECT_EQ(made.rfind(folder + "MAC", 0), 0u) << made;
    EXPECT_TRUE(FileExists(made));
    DeleteFileW(AnsiToWide(made).c_str());
  }
  DeleteFileW(AnsiToWide(taken).c_str());
  // When the folder does not exist, no name can be reserved, and the result is an empty string.
  EXPECT_EQ(MakeTempPath(folder + "no such folder\\", "", "MAIL"), "");
  }

}  // namespace
}  // namespace zarnkit
