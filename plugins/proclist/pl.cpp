// pl.dll: the list of processes in this session that have the engine loaded. The engine
// registers its process after loading this plug-in and unregisters it before unloading it;
// an updater reads the list to tell whether engine files are in use.
//
// The list is a small table in a named shared-memory section of the session, guarded by a
// named mutex. Entries of processes that ended without unregistering are dropped whenever
// the table is changed. Registering a listed process again counts up; it leaves the list
// when the count is back at zero. Any process of the logon can write the section, so each
// call works on a checked private copy of the table (process_table.h) and stores it back.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/win32/owned_handle.h"
#include "engine/api/limits.h"
#include "plugins/proclist/process_table.h"

namespace {

using zarnkit::proclist::kSharedTableSize;
using zarnkit::proclist::kUnavailable;
using zarnkit::proclist::kNotListed;
using zarnkit::proclist::ProcessTable;

constexpr wchar_t kSectionName[] = L"Local\\ZarnkitProcessList";
constexpr wchar_t kMutexName[] = L"Local\\ZarnkitProcessListLock";

// The mapped section, opened on first use and held until this library is unloaded.
class SharedList {
 public:
  // Runs use(table) on a private copy of the table under the lock and stores the copy
  // back; answers kUnavailable when the list cannot be had.
  template <typename Use>
  std::int32_t Locked(Use use) {
    if (!Open()) return kUnavailable;
    const DWORD wait = WaitForSingleObject(mutex_.get(), zarnkit::limits::kProcessListLockMs);
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) return kUnavailable;
    const std::span<std::uint8_t> shared(static_cast<std::uint8_t*>(view_.get()), kSharedTableSize);
    ProcessTable table = ProcessTable::Read(shared);
    const std::int32_t result = use(table);
    table.Write(shared);
    ReleaseMutex(mutex_.get());
    return result;
  }

 private:
  bool Open() {
    if (view_) return true;
    if (!mutex_) mutex_.reset(CreateMutexW(nullptr, FALSE, kMutexName));
    if (!mutex_) return false;
    if (!section_) {
      section_.reset(
          CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSharedTableSize, kSectionName));
    }
    if (!section_) return false;
    // A section made smaller by another build cannot be mapped at this size: no list.
    view_.reset(MapViewOfFile(section_.get(), FILE_MAP_ALL_ACCESS, 0, 0, kSharedTableSize));
    return view_.valid();
  }

  // Declared so the view goes first, then the section, then the lock.
  tuvora::win32::KernelHandle mutex_;
  tuvora::win32::KernelHandle section_;
  tuvora::win32::MappedView view_;
};

SharedList g_list;

bool ProcessRuns(std::uint32_t pid) {
  const tuvora::win32::KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;  // exists, but not ours to open
  DWORD code = 0;
  return GetExitCodeProcess(process.get(), &code) && code == STILL_ACTIVE;
}

std::string ImageName(std::uint32_t pid) {
  const tuvora::win32::KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return {};
  char path[MAX_PATH];
  DWORD size = MAX_PATH;
  std::string name;
  if (QueryFullProcessImageNameA(process.get(), 0, path, &size)) {
    const char* slash = std::strrchr(path, '\\');
    name = slash ? slash + 1 : path;
  }
  return name;
}

}  // namespace

extern "C" {

std::int32_t RegisterProcess(std::uint32_t pid) {
  return g_list.Locked([pid](ProcessTable& table) { return table.Register(pid, ProcessRuns, ImageName); });
}

std::int32_t UnregisterProcess(std::uint32_t pid) {
  return g_list.Locked([pid](ProcessTable& table) { return table.Unregister(pid, ProcessRuns); });
}

std::int32_t GetProcessCount() {
  return g_list.Locked([](ProcessTable& table) { return static_cast<std::int32_t>(table.entries().size()); });
}

// Exported as GetProcessId (pl.def): the C name would clash with the system function.
std::uint32_t PlGetProcessId(std::int32_t index) {
  std::uint32_t pid = 0;
  g_list.Locked([&](const ProcessTable& table) {
    if (const auto* listed = table.At(index)) pid = listed->pid;
    return zarnkit::proclist::kDone;
  });
  return pid;
}

std::int32_t GetProcessName(std::int32_t index, char* buffer, std::int32_t size) {
  if (buffer == nullptr || size <= 0) return kNotListed;
  return g_list.Locked([&](const ProcessTable& table) {
    const auto* listed = table.At(index);
    if (!listed) return kNotListed;
    const std::size_t copied = std::min(listed->name.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, listed->name.data(), copied);
    buffer[copied] = '\0';
    return static_cast<std::int32_t>(copied);
  });
}

}  // extern "C"
