/*
 * Reads the machine's processor load through the native system-information query, and sets
 * priority classes: those of other processes through held handles, and this process's own through
 * a scoped raise. NativeQuery finds the query in ntdll once. ReadLoadSample asks it for the
 * time-of-day and performance records and takes two raw 64-bit counters for the load meter: the
 * first 8 bytes of the performance record and bytes 8 to 15 of the time-of-day record.
 * WinBoosterSystem opens a process with query and set rights and wraps the handle, so later calls
 * act on that same process.
 */
#include "booster/win32/booster_system.h"

#include <cstring>

#include "common/win32/owned_handle.h"

namespace tuvora::booster {

namespace {

// The information classes of the native query and the bytes the booster reads of them.
constexpr ULONG kSystemPerformanceInformation = 2;
constexpr ULONG kSystemTimeOfDayInformation = 3;
// The buffers keep these whole sizes although only 8 bytes of each are read.
constexpr std::size_t kPerformanceBytes = 312;
constexpr std::size_t kTimeOfDayBytes = 32;

using QueryFunction = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);

QueryFunction NativeQuery() {
  // A function-local static, so the lookup runs once even when threads race to it, and a missing
  // module or export stays nullptr for every later call.
  static const QueryFunction query = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<QueryFunction>(
                       reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")))
                 : nullptr;
  }();
  return query;
}

// memcpy reads the 8 bytes whatever their alignment, in the machine's byte order, without a
// type-punned pointer read.
std::uint64_t Read64(const unsigned char* bytes) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

bool SetOwnClass(DWORD priorityClass) {
  // The handle is opened by this process's own id with set rights only, and it closes when self
  // leaves the scope.
  win32::KernelHandle self(OpenProcess(PROCESS_SET_INFORMATION, FALSE, GetCurrentProcessId()));
  return self && ::SetPriorityClass(self.get(), priorityClass);
}

}  // namespace

std::optional<LoadSample> ReadLoadSample() {
  const QueryFunction query = NativeQuery();
  if (!query) return std::nullopt;
  alignas(8) unsigned char timeOfDay[kTimeOfDayBytes] = {};
  alignas(8) unsigned char performance[kPerformanceBytes] = {};
  // Any non-zero status answers nothing, so no sample is ever made from only one of the two
  // records.
  if (query(kSystemTimeOfDayInformation, timeOfDay, sizeof timeOfDay, nullptr) != 0) return std::nullopt;
  if (query(kSystemPerformanceInformation, performance, sizeof performance, nullptr) != 0) return std::nullopt;
  return LoadSample{Read64(performance), Read64(timeOfDay + 8)};
}

std::uint32_t ProcessorCount() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  // A reported count of 0 becomes 1, so the meter is never built with zero processors.
  return info.dwNumberOfProcessors == 0 ? 1 : info.dwNumberOfProcessors;
}

std::int32_t SampleCpuLoad(LoadMeter& meter) {
  const std::optional<LoadSample> sample = ReadLoadSample();
  if (!sample) return 0;
  return meter.Sample(sample->idleTime, sample->systemTime);
}

namespace {

// The handle keeps the process object alive: its id cannot pass to another
// process while the booster holds it.
class WinProcessPriority final : public ProcessPriority {
 public:
  explicit WinProcessPriority(win32::KernelHandle process) : process_(std::move(process)) {}
  std::optional<std::uint32_t> PriorityClass() override {
    const DWORD priorityClass = GetPriorityClass(process_.get());
    // 0 is GetPriorityClass's failure answer, read as no class.
    if (priorityClass == 0) return std::nullopt;
    return priorityClass;
  }
  bool SetPriorityClass(std::uint32_t priorityClass) override {
    return ::SetPriorityClass(process_.get(), priorityClass) != FALSE;
  }

 private:
  win32::KernelHandle process_;
};

}  // namespace

std::unique_ptr<ProcessPriority> WinBoosterSystem::OpenProcess(std::uint32_t processId) {
  // Both rights are asked at once; a process that refuses either, or an id no longer in use, gives
  // nullptr.
  win32::KernelHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_SET_INFORMATION, FALSE, processId));
  if (!process) return nullptr;
  return std::make_unique<WinProcessPriority>(std::move(process));
}

// The result of both the raise and the return to normal is ignored, so the booster runs on at
// whatever class it has.
OwnPriorityRaise::OwnPriorityRaise() { SetOwnClass(HIGH_PRIORITY_CLASS); }
OwnPriorityRaise::~OwnPriorityRaise() { SetOwnClass(NORMAL_PRIORITY_CLASS); }

}  // namespace tuvora::booster
