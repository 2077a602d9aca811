// Shared by the cabinet and mail-base tests: a notifier that records every call as
// "Call:name:status" and lets a test look at a member's file while it is scanned.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/win32/owned_handle.h"
#include "engine/api/counted.h"
#include "engine/api/zarnkit.h"
#include "engine/tests/engine_harness.h"

namespace zarnkit::test {

// Where a member's bytes are on disk (the engine's own view of the record).
inline std::string PathOf(IFileInfo* o) {
  Ref<IFileInfoInternal> inside;
  if (FAILED(o->QueryInterface(IFileInfoInternal::kIid, reinterpret_cast<void**>(inside.Put()))) || !inside)
    return {};
  return inside->GetPath() ? inside->GetPath() : "";
}

class MemberNotifier final : public Counted<IZarnNotifier> {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> found;  // "name:detection" of every verdict
  bool allow_extract = true;
  std::function<void(IFileInfo*)> on_member_scan;     // BeforeScan of a member (its file exists)
  std::function<void(IFileInfo*)> on_after_extract;
  std::function<void(IFileInfo*)> on_before_extract;

  Bool8 STDMETHODCALLTYPE Terminated() override { return kFalse; }
  Bool8 STDMETHODCALLTYPE BeforeScan(IFileInfo* o) override {
    Record("BeforeScan", o);
    if ((o->GetContainerFlags() & 4) && on_member_scan) on_member_scan(o);
    return kTrue;
  }
  void STDMETHODCALLTYPE ContainerOpened(IFileInfo* o) override { Record("ContainerOpened", o); }
  Bool8 STDMETHODCALLTYPE BeforeExtract(IFileInfo* o) override {
    Record("BeforeExtract", o);
    if (on_before_extract) on_before_extract(o);
    return allow_extract ? kTrue : kFalse;
  }
  void STDMETHODCALLTYPE AfterExtract(IFileInfo* o) override {
    Record("AfterExtract", o);
    if (on_after_extract) on_after_extract(o);
  }
  void STDMETHODCALLTYPE AfterScan(IFileInfo* o) override {
    Record("AfterScan", o);
    if (o->GetStatus() > 0 && o->GetStatus() < 4) found.push_back(o->GetName() + std::string(":") + o->GetMalwareName());
  }
  void STDMETHODCALLTYPE AfterDisinfect(IFileInfo* o) override { Record("AfterDisinfect", o); }

  // The calls that name `name` exactly, as "Call:status".
  std::vector<std::string> About(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
      const auto first = c.find(':'), last = c.rfind(':');
      if (c.substr(first + 1, last - first - 1) == name) out.push_back(c.substr(0, first) + ":" + c.substr(last + 1));
    }
    return out;
  }

 private:
  void Record(const char* what, IFileInfo* o) {
    calls.push_back(std::string(what) + ":" + o->GetName() + ":" + std::to_string(o->GetStatus()));
  }
};

// True when the folder holds no file.
inline bool FolderEmpty(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  tuvora::win32::FindHandle search(FindFirstFileW((folder + L"*").c_str(), &found));
  if (!search.valid()) return true;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  } while (FindNextFileW(search.get(), &found));
  return true;
}

// The engine of a container test: loaded from a copy with the given plug-ins, the default
// base list loaded, the temporary folder a fresh "tmp" folder of the copy.
class ScanEngine {
 public:
  ScanEngine(const wchar_t* tag, const std::vector<std::wstring>& plug_ins) : copy(tag, plug_ins) {}
  void Start() {
    CreateDirectoryW(copy.Path(L"tmp").c_str(), nullptr);
    engine = copy.Load();
    ASSERT_TRUE(engine);
    ASSERT_EQ(engine->LoadBaseList(Narrow(ModuleFolder() + L"default-base\\zarn.set").c_str()), 1);
    engine->GetSettings(settings.Put());
    settings->SetTempFolder(Narrow(copy.Path(L"tmp\\")).c_str());
  }
  void Stop() {
    settings.Reset();
    engine.Reset();
    copy.Unload();
  }
  bool TempEmpty() const { return FolderEmpty(copy.Path(L"tmp\\")); }

  EngineCopy copy;
  Ref<IZarnkit> engine;
  Ref<IZarnSettings> settings;
};

}  // namespace zarnkit::test
