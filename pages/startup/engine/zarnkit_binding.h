// The client side of the binding to the scanning engine Zarnkit4.dll: loads
// the library at run time from a folder named in full (the program's own
// folder unless told otherwise; never through the library search order),
// takes the engine interface from its export GetZarnkit and keeps it until
// UnloadZarnkit or destruction, which release the interface before they free
// the library.
//
// States: not loaded (ZarnkitLib null, ZarnkitApi null); loaded but not bound
// (the library has no GetZarnkit, or it handed out nothing: no engine
// operation is ever called then, and the library stays loaded until
// UnloadZarnkit); bound (ZarnkitApi holds one reference to the engine's
// single object). The engine is single-threaded: call it from one thread,
// one request at a time (a request may nest inside its own notifier).
#pragma once

#include <windows.h>

#include <string>

#include "common/win32/owned_handle.h"
#include "engine/api/counted.h"
#include "engine/api/zarnkit.h"

namespace tuvora::startup {

inline constexpr wchar_t kZarnkitFileName[] = L"Zarnkit4.dll";

class ZarnkitBinding {
 public:
  ZarnkitBinding() = default;
  ZarnkitBinding(const ZarnkitBinding&) = delete;
  ZarnkitBinding& operator=(const ZarnkitBinding&) = delete;
  ~ZarnkitBinding() { UnloadZarnkit(); }

  // Loads folder + "Zarnkit4.dll" (folder empty: the running program's own
  // folder) and binds the engine when the export is there. Loads once: while
  // a library is loaded it answers that one. Nothing is reported when the
  // library or its export is missing; the answer is the module, or null.
  HMODULE LoadZarnkit(const std::wstring& folder = std::wstring());
  // Releases the engine, then frees the library.
  void UnloadZarnkit();

  bool ZarnkitLoaded() const { return library_.valid(); }
  HMODULE ZarnkitLib() const { return library_.get(); }
  // The engine; null when not bound. The binding keeps the reference.
  zarnkit::IZarnkit* ZarnkitApi() const { return engine_.Get(); }

 private:
  win32::Module library_;             // first: freed after the engine is released
  zarnkit::Ref<zarnkit::IZarnkit> engine_;
};

}  // namespace tuvora::startup
