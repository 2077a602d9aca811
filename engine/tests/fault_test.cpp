// Zarnkit4.dll under faults in code it calls out to: a client's notifier that writes through a
// null pointer or raises a structured exception gets -11 (after the closing AfterScan) and the
// process and the engine carry on; a kernel plug-in that faults leaves the object at 0xEEEE.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tests/engine_harness.h"

namespace zarnkit {
namespace {

using test::EngineCopy;
using test::Narrow;
using test::RecordingNotifier;
using Calls = std::vector<std::string>;

// The exception code Commit raises. The tests expect the same -11 for it as for an access
// violation.
constexpr DWORD kClientCode = 0xE0004E46u;
// Volatile, so the pointer is read at run time and the write through it cannot be folded away. The
// store really happens and faults with an access violation.
int* volatile g_null = nullptr;

// kNone leaves the notifier well-behaved. kAccessViolation and kRaise are the two kinds of
// structured exception the engine must catch.
enum class Fault { kNone, kAccessViolation, kRaise };
// Which recorded notifier method faults. Each method records its call before it faults, so the
// faulting call still shows in calls.
enum class Where { kTerminated, kBeforeScan, kAfterScan };

// Does nothing for kNone. The raise is non-continuable, so a handler that tried to resume would
// get a further exception instead of returning here.
void Commit(Fault fault) {
  if (fault == Fault::kAccessViolation) *g_null = 1;
  if (fault == Fault::kRaise) RaiseException(kClientCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

// Records like RecordingNotifier, then faults in the chosen method.
class FaultingNotifier final : public Counted<IZarnNotifier> {
 public:
  FaultingNotifier(Where where, Fault fault) : where_(where), fault_(fault) {}
  // Public so a test can compare the whole sequence after ScanFile or Disinfect returns.
  Calls calls;

  // Returns kFalse, and the scan goes on to BeforeScan. When this method faults, the expected
  // calls skip BeforeScan but still end with AfterScan.
  Bool8 STDMETHODCALLTYPE Terminated() override {
    calls.push_back("Terminated");
    if (where_ == Where::kTerminated) Commit(fault_);
    return kFalse;
  }
  // Records the object's status at this point. kTrue lets the scan proceed.
  Bool8 STDMETHODCALLTYPE BeforeScan(IFileInfo* object) override {
    calls.push_back("BeforeScan:" + std::to_string(object->GetStatus()));
    if (where_ == Where::kBeforeScan) Commit(fault_);
    return kTrue;
  }
  // Not recorded, so the expected sequences hold only Terminated, BeforeScan, AfterScan and
  // AfterDisinfect.
  void STDMETHODCALLTYPE ContainerOpened(IFileInfo*) override {}
  Bool8 STDMETHODCALLTYPE BeforeExtract(IFileInfo*) override { return kTrue; }
  void STDMETHODCALLTYPE AfterExtract(IFileInfo*) override {}
  void STDMETHODCALLTYPE AfterScan(IFileInfo* object) override {
    calls.push_back("AfterScan:" + std::to_string(object->GetStatus()));
    if (where_ == Where::kAfterScan) Commit(fault_);
  }
  // Never faults. It only shows that a disinfection delivers its closing call even after
  // Terminated faulted.
  void STDMETHODCALLTYPE AfterDisinfect(IFileInfo* object) override {
    calls.push_back("AfterDisinfect:" + std::to_string(object->GetStatus()));
  }

 private:
  Where where_;
  Fault fault_;
};

// All rows share one engine, so each row also shows that the previous row's fault left it working.
// Every row still reports AfterScan:0 as the last call, even the row where AfterScan itself is the
// one that faults.
TEST(FaultingNotifier, GetsMinusElevenAfterItsAfterScanAndTheEngineGoesOn) {
  EngineCopy copy(L"notifier-fault");
  const std::string path = copy.PlainSample();
  Ref<IZarnkit> engine = copy.Load();
  ASSERT_TRUE(engine);
  const struct {
    const char* what;
    Where where;
    Fault fault;
    Calls calls;
  } rows[] = {
      {"BeforeScan writes through null", Where::kBeforeScan, Fault::kAccessViolation,
       {"Terminated", "BeforeScan:0", "AfterScan:0"}},
      {"BeforeScan raises", Where::kBeforeScan, Fault::kRaise, {"Terminated", "BeforeScan:0", "AfterScan:0"}},
      {"Terminated writes through null", Where::kTerminated, Fault::kAccessViolation, {"Terminated", "AfterScan:0"}},
      {"AfterScan writes through null", Where::kAfterScan, Fault::kAccessViolation,
       {"Terminated", "BeforeScan:0", "AfterScan:0"}},
      {"AfterScan raises", Where::kAfterScan, Fault::kRaise, {"Terminated", "BeforeScan:0", "AfterScan:0"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto notifier = MakeCounted<FaultingNotifier>(row.where, row.fault);
    // -11 is answer::kException, returned whichever method faulted.
    EXPECT_EQ(engine->ScanFile(path.c_str(), notifier.Get()), answer::kException);
    EXPECT_EQ(notifier->calls, row.calls);
    EXPECT_EQ(test::ScanStatus(engine.Get(), path), "0");  // a well-behaved notifier next
  }
}

// First takes a scanned object from a normal scan. Then each fault kind in turn disinfects that
// same object.
TEST(FaultingNotifier, GetsMinusElevenFromADisinfectionAfterItsAfterDisinfect) {
  EngineCopy copy(L"notifier-fault-disinfect");
  const std::string path = copy.PlainSample();
  Ref<IZarnkit> engine = copy.Load();
  ASSERT_TRUE(engine);
  Ref<IFileInfo> scanned;
  auto keeping = MakeCounted<RecordingNotifier>();
  // Holding a Ref taken inside AfterScan keeps the object alive after ScanFile returns, so
  // Disinfect can be called on it later.
  keeping->on_after_scan = [&](IFileInfo* object) { scanned = Ref<IFileInfo>(object); };
  ASSERT_EQ(engine->ScanFile(path.c_str(), keeping.Get()), answer::kDone);
  ASSERT_TRUE(scanned);
  // The same object serves both fault kinds. A faulting disinfection must leave it usable for the
  // next call.
  for (Fault fault : {Fault::kAccessViolation, Fault::kRaise}) {
    auto notifier = MakeCounted<FaultingNotifier>(Where::kTerminated, fault);
    EXPECT_EQ(engine->Disinfect(scanned.Get(), notifier.Get()), answer::kException);
    EXPECT_EQ(notifier->calls, (Calls{"Terminated", "AfterDisinfect:0"}));
  }
  EXPECT_EQ(test::ScanStatus(engine.Get(), path), "0");
}

// Only asc4.dll and pl.dll are copied, with faulting_kernel.dll under the name kernel40.dll.
// Unlike a notifier fault, a kernel fault still ends the scan with kDone. Only the object's status
// reports it.
TEST(FaultingKernel, LeavesTheObjectAt0xEEEEAndTheNextScanWorks) {
  EngineCopy copy(L"kernel-fault", {L"asc4.dll", L"pl.dll"});
  copy.Copy(L"faulting_kernel.dll", L"kernel40.dll");
  Ref<IZarnkit> engine = copy.Load();
  ASSERT_TRUE(engine);
  // Without the kernel loaded, the scans would never reach the faulting exports.
  ASSERT_EQ(test::ModuleState(engine.Get(), "Kernel"), module_state::kLoaded);
  for (const wchar_t* name : {L"detect-access.bin", L"detect-raise.bin", L"pages-access.bin"}) {
    SCOPED_TRACE(Narrow(name));
    const std::string path = Narrow(copy.Path(name));
    // The content is irrelevant: each word in the file name makes the faulting kernel fault in
    // _GetFileType4 or _PagesToAPI4.
    test::WriteText(copy.Path(name), "x");
    auto notifier = MakeCounted<RecordingNotifier>();
    EXPECT_EQ(engine->ScanFile(path.c_str(), notifier.Get()), answer::kDone);
    // The last notifier call is the closing AfterScan. It names the file and carries
    // kKernelException.
    EXPECT_EQ(notifier->calls.back(), "AfterScan:" + path + ":" + std::to_string(status::kKernelException));
    EXPECT_EQ(test::ScanStatus(engine.Get(), copy.PlainSample()), "0");
  }
}

}  // namespace
}  // namespace zarnkit
