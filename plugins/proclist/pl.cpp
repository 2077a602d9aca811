// pl.dll: the list of processes in this session that have the engine loaded. The engine
// registers its process after loading this plug-in and unregisters it before unloading it;
// an updater reads the list to tell whether engine files are in use.
//
// The list is a small table in a named shared-memory section of the session, guarded by a
// named mutex. Entries of processes that ended without unregistering are dropped whenever
// the table is changed. Registering a listed process again counts up; it leaves the list
// when the count is back at zero.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/api/plugin_abi.h"
#include "engine/api/limits.h"

namespace {

constexpr wchar_t kSectionName[] = L"Local\\ZarnkitProcessList";
constexpr wchar_t kMutexName[] = L"Local\\ZarnkitProcessListLock";
constexpr std::uint32_t kMagic = 0x4C50525Au;  // "ZRPL"
constexpr std::uint32_t kMaxProcesses = zarnkit::limits::kMaxListedProcesses;

constexpr std::int32_t kDone = 0;
constexpr std::int32_t kUnavailable = -1;
constexpr std::int32_t kNotListed = -2;

struct Entry {
  std::uint32_t pid;
  std::uint32_t registrations;
  char name[MAX_PATH];
};

struct Table {
  std::uint32_t magic;
  std::uint32_t count;
  Entry entries[kMaxProcesses];
};

// The mapped table, opened on first use and held until this library is unloaded.
class SharedList {
 public:
  SharedList() = default;
  SharedList(const SharedList&) = delete;
  SharedList& operator=(const SharedList&) = delete;
  ~SharedList() {
    if (table_) UnmapViewOfFile(table_);
    if (section_) CloseHandle(section_);
    if (mutex_) CloseHandle(mutex_);
  }

  // Runs change(table) under the lock; answers kUnavailable when the list cannot be had.
  template <typename Change>
  std::int32_t Locked(Change change) {
    if (!Open()) return kUnavailable;
    const DWORD wait = WaitForSingleObject(mutex_, zarnkit::limits::kProcessListLockMs);
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) return kUnavailable;
    if (table_->magic != kMagic) {
      std::memset(table_, 0, sizeof(Table));
      table_->magic = kMagic;
    }
    const std::int32_t result = change(*table_);
    ReleaseMutex(mutex_);
    return result;
  }

 private:
  bool Open() {
    if (table_) return true;
    if (!mutex_) mutex_ = CreateMutexW(nullptr, FALSE, kMutexName);
    if (!mutex_) return false;
    if (!section_) {
      section_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Table), kSectionName);
    }
    if (!section_) return false;
    table_ = static_cast<Table*>(MapViewOfFile(section_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Table)));
    return table_ != nullptr;
  }

  HANDLE mutex_ = nullptr;
  HANDLE section_ = nullptr;
  Table* table_ = nullptr;
};

SharedList g_list;

bool ProcessRuns(std::uint32_t pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;  // exists, but not ours to open
  DWORD code = 0;
  const bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return runs;
}

void ImageName(std::uint32_t pid, char (&name)[MAX_PATH]) {
  name[0] = '\0';
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return;
  char path[MAX_PATH];
  DWORD size = MAX_PATH;
  if (QueryFullProcessImageNameA(process, 0, path, &size)) {
    const char* slash = std::strrchr(path, '\\');
    const char* file = slash ? slash + 1 : path;
    const std::size_t length = std::min<std::size_t>(std::strlen(file), MAX_PATH - 1);
    std::memcpy(name, file, length);
    name[length] = '\0';
  }
  CloseHandle(process);
}

void RemoveAt(Table& table, std::uint32_t index) {
  for (std::uint32_t i = index; i + 1 < table.count; ++i) table.entries[i] = table.entries[i + 1];
  --table.count;
}

void DropEnded(Table& table) {
  for (std::uint32_t i = table.count; i-- > 0;) {
    if (!ProcessRuns(table.entries[i].pid)) RemoveAt(table, i);
  }
}

std::int32_t Find(const Table& table, std::uint32_t pid) {
  for (std::uint32_t i = 0; i < table.count && i < kMaxProcesses; ++i) {
    if (table.entries[i].pid == pid) return static_cast<std::int32_t>(i);
  }
  return -1;
}

}  // namespace

extern "C" {

std::int32_t RegisterProcess(std::uint32_t pid) {
  return g_list.Locked([pid](Table& table) {
    DropEnded(table);
    const std::int32_t index = Find(table, pid);
    if (index >= 0) {
      ++table.entries[index].registrations;
      return kDone;
    }
    if (table.count >= kMaxProcesses) return kUnavailable;
    Entry& entry = table.entries[table.count++];
    entry.pid = pid;
    entry.registrations = 1;
    ImageName(pid, entry.name);
    return kDone;
  });
}

std::int32_t UnregisterProcess(std::uint32_t pid) {
  return g_list.Locked([pid](Table& table) {
    const std::int32_t index = Find(table, pid);
    if (index < 0) return kNotListed;
    if (--table.entries[index].registrations == 0) RemoveAt(table, static_cast<std::uint32_t>(index));
    DropEnded(table);
    return kDone;
  });
}

std::int32_t GetProcessCount() {
  return g_list.Locked([](Table& table) { return static_cast<std::int32_t>(std::min(table.count, kMaxProcesses)); });
}

// Exported as GetProcessId (pl.def): the C name would clash with the system function.
std::uint32_t PlGetProcessId(std::int32_t index) {
  std::uint32_t pid = 0;
  g_list.Locked([&](Table& table) {
    if (index >= 0 && static_cast<std::uint32_t>(index) < table.count) pid = table.entries[index].pid;
    return kDone;
  });
  return pid;
}

std::int32_t GetProcessName(std::int32_t index, char* buffer, std::int32_t size) {
  if (buffer == nullptr || size <= 0) return kNotListed;
  return g_list.Locked([&](Table& table) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= table.count) return kNotListed;
    const Entry& entry = table.entries[index];
    const std::size_t length = strnlen(entry.name, MAX_PATH);
    const std::size_t copied = std::min(length, static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, entry.name, copied);
    buffer[copied] = '\0';
    return static_cast<std::int32_t>(copied);
  });
}

}  // extern "C"
