// Test harness for Zarnkit4.dll: a copy of the library and chosen plug-ins in a scratch
// folder (the engine loads plug-ins from its own folder), loaded by full path, and a
// notifier that records every callback.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/tests/win_test_support.h"
#include "common/win32/owned_handle.h"
#include "common/win32/proc_address.h"
#include "engine/api/counted.h"
#include "engine/api/zarnkit.h"

namespace zarnkit::test {

inline const std::vector<std::wstring>& BuiltPlugIns() {
  static const std::vector<std::wstring> names = {L"kernel40.dll", L"asc4.dll", L"pl.dll", L"unzip.api",
                                                  L"unrar.api", L"unarj.api", L"unmscab.api",
                                                  L"thebat.api", L"oe.api", L"oe4.api"};
  return names;
}

class EngineCopy {
 public:
  explicit EngineCopy(const wchar_t* tag, const std::vector<std::wstring>& plug_ins = BuiltPlugIns())
      : folder_(tag) {
    Copy(L"Zarnkit4.dll", L"Zarnkit4.dll");
    for (const auto& name : plug_ins) Copy(name, name);
  }
  EngineCopy(const EngineCopy&) = delete;
  EngineCopy& operator=(const EngineCopy&) = delete;
  ~EngineCopy() { Unload(); }

  void Copy(const std::wstring& built_name, const std::wstring& as_name) {
    ASSERT_TRUE(CopyFileW((ModuleFolder() + built_name).c_str(), Path(as_name).c_str(), FALSE)) << Narrow(built_name);
  }
  std::wstring Path(const std::wstring& name) const { return folder_.path() + name; }
  // Writes a plain text file (a type the kernel scans no further) into the folder; its ANSI path.
  std::string PlainSample() const {
    WriteText(Path(L"sample.txt"), "plain text\r\n");
    return Narrow(Path(L"sample.txt"));
  }

  // Loads the library and takes the engine through GetZarnkit.
  Ref<IZarnkit> Load() {
    library_.reset(LoadLibraryW(Path(L"Zarnkit4.dll").c_str()));
    EXPECT_TRUE(library_.valid()) << GetLastError();
    if (!library_) return {};
    auto get = tuvora::ProcAddress<GetZarnkitFn>(library_.get(), "GetZarnkit");
    EXPECT_NE(get, nullptr);
    Ref<IZarnkit> engine;
    if (get) get(engine.Put());
    return engine;
  }
  // Frees the library; every interface must be released first.
  void Unload() { library_.reset(); }
  HMODULE library() const { return library_.get(); }
  bool IsLoaded(const std::wstring& name) const { return GetModuleHandleW(Path(name).c_str()) != nullptr; }

 private:
  ScratchFolder folder_;  // first: removed after the library is freed
  tuvora::win32::Module library_;
};

// Module states by name, in list order.
inline std::vector<std::pair<std::string, std::int32_t>> ModuleStates(IZarnkit* engine) {
  std::vector<std::pair<std::string, std::int32_t>> states;
  Ref<IZarnModules> modules;
  engine->GetModules(modules.Put());
  for (std::int32_t i = 0; modules && i < modules->GetCount(); ++i) {
    Ref<IZarnModule> module;
    modules->GetItem(i, module.Put());
    states.emplace_back(module->GetName(), module->GetState());
  }
  return states;
}

inline std::int32_t ModuleState(IZarnkit* engine, const std::string& name) {
  for (const auto& [n, state] : ModuleStates(engine)) {
    if (n == name) return state;
  }
  return -1;
}

// Records every callback as "Callback:name:status"; answers as configured.
class RecordingNotifier final : public Counted<IZarnNotifier> {
 public:
  std::vector<std::string> calls;
  bool terminate = false;
  bool allow_scan = true;
  // Called inside BeforeScan and AfterScan, with the object (e.g. to read or change it).
  std::function<void(IFileInfo*)> on_before_scan;
  std::function<void(IFileInfo*)> on_after_scan;
  // Called inside Terminated (a client may change files there).
  std::function<void()> on_terminated;

  Bool8 STDMETHODCALLTYPE Terminated() override {
    calls.push_back("Terminated");
    if (on_terminated) on_terminated();
    return terminate ? kTrue : kFalse;
  }
  Bool8 STDMETHODCALLTYPE BeforeScan(IFileInfo* object) override {
    Record("BeforeScan", object);
    if (on_before_scan) on_before_scan(object);
    return allow_scan ? kTrue : kFalse;
  }
  void STDMETHODCALLTYPE ContainerOpened(IFileInfo* object) override { Record("ContainerOpened", object); }
  Bool8 STDMETHODCALLTYPE BeforeExtract(IFileInfo* object) override {
    Record("BeforeExtract", object);
    return kTrue;
  }
  void STDMETHODCALLTYPE AfterExtract(IFileInfo* object) override { Record("AfterExtract", object); }
  void STDMETHODCALLTYPE AfterScan(IFileInfo* object) override {
    Record("AfterScan", object);
    if (on_after_scan) on_after_scan(object);
  }
  void STDMETHODCALLTYPE AfterDisinfect(IFileInfo* object) override { Record("AfterDisinfect", object); }

 private:
  void Record(const char* what, IFileInfo* object) {
    calls.push_back(std::string(what) + ":" + object->GetName() + ":" + std::to_string(object->GetStatus()));
  }
};

// Scans path with a fresh RecordingNotifier: the status AfterScan reported, or "no scan" when
// the request did not answer 0 or reported nothing.
inline std::string ScanStatus(IZarnkit* engine, const std::string& path) {
  auto notifier = MakeCounted<RecordingNotifier>();
  if (engine->ScanFile(path.c_str(), notifier.Get()) != answer::kDone || notifier->calls.empty()) return "no scan";
  const std::string& last = notifier->calls.back();
  return last.substr(last.rfind(':') + 1);
}

}  // namespace zarnkit::test
