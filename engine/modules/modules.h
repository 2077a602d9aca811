// Plug-in modules: one object per plug-in library in the engine's folder. Each builds its
// file's path, has the signature check test the file, loads it, binds its entry points into
// the process-wide pointers of entry_points.h, reports its state and version, and unloads it.
//
// A plug-in is checked BEFORE it is loaded: the file is opened with writers shut out, the
// signature check reads it, and LoadLibrary maps it while that handle is still open, so the
// bytes checked are the bytes loaded. The signature check itself is checked the same way by
// the engine's built-in verifier (same trailer, same key): a checker that fails, or is missing,
// is never mapped and leaves its module in state 1, so scans are refused. As the kernel is
// created before the signature check exists, it starts in state 2 (not loaded) and is checked
// and loaded by RegisterModules right after the signature-check module, ending in state 0
// when the check accepts it.
#pragma once

#include <windows.h>

#include <string>

#include "common/win32/owned_handle.h"
#include "engine/api/counted.h"
#include "engine/api/zarnkit.h"

namespace zarnkit {

struct ModuleTraits {
  const char* name;       // GetName
  const wchar_t* file;    // file name in the engine's folder
  bool is_signature_check;  // checked by the engine's own verifier, state 1 when that fails
  // Binds the entry points from library, or clears them when library is nullptr.
  void (*bind)(HMODULE library);
  // The version text while loaded.
  std::string (*version)(const std::wstring& path);
  void (*after_load)(std::int32_t state);     // may be nullptr
  void (*before_unload)(std::int32_t state);  // may be nullptr
};

class ZarnModule final : public Counted<IZarnModule> {
 public:
  ZarnModule(const ModuleTraits& traits, const std::wstring& folder, bool required);
  ~ZarnModule() override;

  const char* STDMETHODCALLTYPE GetName() override { return traits_.name; }
  const char* STDMETHODCALLTYPE GetFileName() override { return file_name_ansi_.c_str(); }
  const char* STDMETHODCALLTYPE GetVersion() override;
  std::int32_t STDMETHODCALLTYPE GetState() override { return state_; }
  Bool8 STDMETHODCALLTYPE IsRequired() override { return required_ ? kTrue : kFalse; }

  // The kernel's second chance once the signature check exists: state 2 -> checked load.
  void RetestAfterCheck();

  // The library's teardown: unloads every module still loaded, last created first, also one
  // a client still holds (it then answers state 1), so that no plug-in stays loaded and no
  // entry point stays bound for the next build.
  static void UnloadAll();

 private:
  std::int32_t Load();
  void Unload();

  // First, so it is freed last: nothing of the library outlives it.
  tuvora::win32::Module library_;
  const ModuleTraits& traits_;
  bool required_;
  std::int32_t state_;
  std::wstring file_name_;
  std::string file_name_ansi_;
  std::string version_;
};

// Creates the ten modules in their order and adds them to the list. folder: the engine
// library's folder (a backslash is added when missing); empty: bare file names.
void RegisterModules(const std::wstring& folder, IZarnModulesInternal& modules);

}  // namespace zarnkit
