// Stand-ins for what the engine frame lends the pipeline (settings, the base
// list, scanned-object records), a scripted notifier that logs its calls, and
// a scripted kernel and signature check bound as plain entry points.
#pragma once

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/api/counted.h"
#include "engine/api/file_identity.h"
#include "engine/api/zarnkit.h"
#include "engine/pipeline/plugin_calls.h"

namespace zarnkit::testing {

class FakeSettings final : public Counted<IZarnSettings> {
 public:
  void STDMETHODCALLTYPE SetTempFolder(const char* f) override { temp = f; }
  const char* STDMETHODCALLTYPE GetTempFolder() override { return temp.c_str(); }
  void STDMETHODCALLTYPE SetNameSeparator(const char* s) override { separator = s; }
  const char* STDMETHODCALLTYPE GetNameSeparator() override { return separator.c_str(); }
  void STDMETHODCALLTYPE SetExtraVerdicts(Bool8 on) override { extra = on; }
  Bool8 STDMETHODCALLTYPE GetExtraVerdicts() override { return extra; }
  void STDMETHODCALLTYPE SetScanArchives(Bool8) override {}
  Bool8 STDMETHODCALLTYPE GetScanArchives() override { return kFalse; }
  void STDMETHODCALLTYPE SetScanMail(Bool8 on) override { scan_mail = on; }
  Bool8 STDMETHODCALLTYPE GetScanMail() override { return scan_mail; }
  Bool8 STDMETHODCALLTYPE GetRescanAfterDisinfect() override { return rescan; }
  void STDMETHODCALLTYPE SetRescanAfterDisinfect(Bool8 on) override { rescan = on; }

  std::string temp;
  std::string separator = "/";
  Bool8 scan_mail = kFalse;
  Bool8 extra = kFalse;
  Bool8 rescan = kTrue;
};

class FakeBases final : public Counted<IZarnBasesInternal, IZarnBases> {
 public:
  void STDMETHODCALLTYPE Add(IZarnBase* base) override { items.emplace_back(base); }
  void STDMETHODCALLTYPE Clear() override { items.clear(); }
  int32_t STDMETHODCALLTYPE GetCount() override { return static_cast<int32_t>(items.size()); }
  void STDMETHODCALLTYPE GetItem(int32_t index, IZarnBase** result) override { StoreResult(result, items.at(index).Get()); }
  void STDMETHODCALLTYPE GetNewest(IZarnBase** result) override { StoreResult<IZarnBase>(result, nullptr); }
  int32_t STDMETHODCALLTYPE GetTotalRecords() override {
    int32_t total = 0;
    for (auto& b : items) total += b->GetRecordCount();
    return total;
  }
  std::vector<Ref<IZarnBase>> items;
};

// One record serves both views; the getters of the two interfaces share their bodies.
class FakeFileInfo final : public Counted<IFileInfoInternal, IFileInfo> {
 public:
  explicit FakeFileInfo(std::string p) : path(p), name(std::move(p)) { std::memset(&record, 0, sizeof record); }
  void STDMETHODCALLTYPE SetStatus(int32_t s) override { status = s; }
  void STDMETHODCALLTYPE SetContainerFormat(const char*) override {}
  void STDMETHODCALLTYPE SetContainerFlags(uint32_t f) override { container_flags = f; }
  void STDMETHODCALLTYPE SetAttributes(uint32_t a) override { attributes = a; }
  void STDMETHODCALLTYPE SetDateTime(uint32_t d) override { date_time = d; }
  void STDMETHODCALLTYPE SetSize(int64_t s) override { size = s; }
  void STDMETHODCALLTYPE SetName(const char* n) override { name = n ? n : ""; }
  void STDMETHODCALLTYPE SetItemFlags(uint32_t) override {}
  void STDMETHODCALLTYPE SetPath(const char* p) override { path = p ? p : ""; }
  void STDMETHODCALLTYPE SetRecord(SignatureRecord r) override { record = r; }
  const char* STDMETHODCALLTYPE GetName() override { return name.c_str(); }
  int64_t STDMETHODCALLTYPE GetSize() override { return size; }
  uint32_t STDMETHODCALLTYPE GetDateTime() override { return date_time; }
  uint32_t STDMETHODCALLTYPE GetAttributes() override { return attributes; }
  uint32_t STDMETHODCALLTYPE GetContainerFlags() override { return container_flags; }
  const char* STDMETHODCALLTYPE GetContainerFormat() override { return ""; }
  int32_t STDMETHODCALLTYPE GetStatus() override { return status; }
  const char* STDMETHODCALLTYPE GetMalwareName() override { return ""; }
  uint32_t STDMETHODCALLTYPE GetItemFlags() override { return 0; }
  const char* STDMETHODCALLTYPE GetPath() override { return path.c_str(); }
  void STDMETHODCALLTYPE GetRecord(SignatureRecord* r) override { *r = record; }

  std::string path, name;
  int32_t status = 0;
  uint32_t container_flags = 0, attributes = 0, date_time = 0;
  int64_t size = -1;
  SignatureRecord record;
};

// Logs every call as one word; each answer and reaction is scripted.
class ScriptedNotifier final : public Counted<IZarnNotifier> {
 public:
  Bool8 STDMETHODCALLTYPE Terminated() override {
    log.push_back("Terminated");
    if (on_terminated) on_terminated(++terminated_calls);
    return terminated;
  }
  Bool8 STDMETHODCALLTYPE BeforeScan(IFileInfo*) override {
    log.push_back("BeforeScan");
    if (throw_in_before_scan) throw std::runtime_error("notifier fault");
    return go_on;
  }
  void STDMETHODCALLTYPE ContainerOpened(IFileInfo*) override { log.push_back("ContainerOpened"); }
  Bool8 STDMETHODCALLTYPE BeforeExtract(IFileInfo*) override { return kTrue; }
  void STDMETHODCALLTYPE AfterExtract(IFileInfo*) override {}
  void STDMETHODCALLTYPE AfterScan(IFileInfo* object) override {
    log.push_back("AfterScan:" + std::to_string(object->GetStatus()));
    if (on_after_scan) on_after_scan(object);
  }
  void STDMETHODCALLTYPE AfterDisinfect(IFileInfo* object) override {
    log.push_back("AfterDisinfect:" + std::to_string(object->GetStatus()));
  }

  std::vector<std::string> log;
  Bool8 terminated = kFalse;
  Bool8 go_on = kTrue;
  bool throw_in_before_scan = false;
  std::function<void(IFileInfo*)> on_after_scan;
  // Runs at each Terminated with its count (1 for the first), as a client's notifier may act there.
  std::function<void(int call)> on_terminated;
  int terminated_calls = 0;
};

// A scripted kernel call that writes through a null pointer: a structured exception, not C++.
enum class KernelFault { kNone, kDetect, kPages, kSeek, kDisinfect };

inline void FaultIf(KernelFault where, KernelFault call) {
  static int* volatile null = nullptr;
  if (where == call) *null = 1;
}

// What the scripted kernel answers, and what it was asked.
struct KernelScript {
  KernelFault access_violation_in = KernelFault::kNone;
  uint8_t file_type = 2;
  uint16_t detect_status = 0;
  bool throw_in_detect = false;
  std::vector<uint8_t> pages = std::vector<uint8_t>(kPageAreaSize, 0);
  uint16_t seek_status = 0;
  uint16_t disinfect_status = 0;
  bool signature_valid = true;
  // When set, each detection reads the file: its type comes from its bytes, and its first
  // bytes (zero-filled) become the pages.
  std::function<uint8_t(const std::string& bytes)> type_of_content;
  uint8_t last_disinfect_method = 0;
  // With identities on, the kernel records the identity of each file it types (as ours does)
  // and disinfects through the call that names the file scanned.
  bool identities = false;
  std::optional<FileIdentity> typed_identity;
  std::optional<FileIdentity> disinfect_identity;  // as the last disinfection was told
  // Called each time the engine takes the kernel's calls (a client may swap files meanwhile).
  std::function<void()> on_calls_taken;
  int detections = 0;
  int held_detections = 0;  // of those, through the engine's own handle on a file it made
  int disinfections = 0;
  int seeks = 0;
};

inline KernelScript& Kernel() {
  static KernelScript script;
  return script;
}

// One scripted detection of the file open on `file` (INVALID_HANDLE_VALUE: none there).
inline void ScriptedDetection(HANDLE file, uint8_t* type, uint16_t* status, bool record_identity = true) {
  ++Kernel().detections;
  FaultIf(Kernel().access_violation_in, KernelFault::kDetect);
  if (Kernel().throw_in_detect) throw std::runtime_error("kernel fault");
  *type = Kernel().file_type;
  const bool open = file != INVALID_HANDLE_VALUE && file != nullptr;
  if (Kernel().identities) Kernel().typed_identity = open && record_identity ? IdentityOf(file) : std::nullopt;
  if (Kernel().type_of_content) {
    std::string bytes;
    LARGE_INTEGER start{};
    char chunk[64 * 1024];
    DWORD got = 0;
    if (open && SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
      while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    }
    *type = Kernel().type_of_content(bytes);
    Kernel().pages.assign(kPageAreaSize, 0);
    std::memcpy(Kernel().pages.data(), bytes.data(), std::min<size_t>(bytes.size(), kPageAreaSize));
  }
  *status = Kernel().detect_status;
}

inline PluginCalls ScriptedPlugins(bool with_signature_check = true) {
  if (Kernel().on_calls_taken) Kernel().on_calls_taken();
  PluginCalls calls;
  calls.get_file_type4 = [](const char* path, int32_t, uint8_t* type, uint32_t*, uint8_t*, uint16_t* status) -> int32_t {
    const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ScriptedDetection(file, type, status);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return *status;
  };
  // A file the engine holds is typed through its handle, as our kernel types it.
  calls.get_file_type_held = [](void* file, const char*, int32_t flags, uint8_t* type, uint32_t*, uint8_t*,
                                uint16_t* status) -> int32_t {
    ++Kernel().held_detections;
    ScriptedDetection(static_cast<HANDLE>(file), type, status, (flags & held_typing::kRecordIdentity) != 0);
    return *status;
  };
  calls.pages_to_api4 = [](uint8_t* area) -> int32_t {
    FaultIf(Kernel().access_violation_in, KernelFault::kPages);
    std::memcpy(area, Kernel().pages.data(), kPageAreaSize);
    return 0;
  };
  calls.get_seek_on_base = [](const SignatureRecord*, uint32_t*, uint16_t* status) -> int32_t {
    ++Kernel().seeks;
    FaultIf(Kernel().access_violation_in, KernelFault::kSeek);
    return *status = Kernel().seek_status;
  };
  calls.exec_disinfect_method = [](const char*, const SignatureRecord* record, uint16_t* status) -> int32_t {
    ++Kernel().disinfections;
    Kernel().last_disinfect_method = record->method;
    FaultIf(Kernel().access_violation_in, KernelFault::kDisinfect);
    return *status = Kernel().disinfect_status;
  };
  if (Kernel().identities) {
    calls.get_file_identity = [](FileIdentity* identity) -> int32_t {
      if (!Kernel().typed_identity) return kernel_status::kNoFileTyped;
      *identity = *Kernel().typed_identity;
      return 0;
    };
    calls.exec_disinfect_scanned = [](const char*, const SignatureRecord* record, const FileIdentity* scanned,
                                      uint16_t* status) -> int32_t {
      ++Kernel().disinfections;
      Kernel().last_disinfect_method = record->method;
      Kernel().disinfect_identity = *scanned;
      return *status = Kernel().disinfect_status;
    };
  }
  if (with_signature_check)
    calls.load_sign4 = [](const char*) -> int32_t { return Kernel().signature_valid ? 1 : 0; };
  return calls;
}

}  // namespace zarnkit::testing
