#include "pages/startup/engine/zarnkit_binding.h"

#include "common/path_text.h"
#include "common/win32/proc_address.h"
#include "common/win32/program/folders.h"

namespace tuvora::startup {

HMODULE ZarnkitBinding::LoadZarnkit(const std::wstring& folder) {
  if (library_) return library_.get();
  const std::wstring from = WithFinalBackslash(folder.empty() ? ExecutableFolder() : folder);
  // A full path only: no folder means no library, never a search for one.
  if (!IsLocalAbsolutePath(from)) return nullptr;
  // No system dialog about a missing dependency: a library that cannot load is simply not there.
  DWORD previousMode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
  library_.reset(LoadLibraryExW((from + kZarnkitFileName).c_str(), nullptr,
                                LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS));
  SetThreadErrorMode(previousMode, nullptr);
  if (!library_) return nullptr;
  if (const auto getZarnkit = ProcAddress<zarnkit::GetZarnkitFn>(library_.get(), "GetZarnkit")) {
    zarnkit::Ref<zarnkit::IZarnkit> engine;
    getZarnkit(engine.Put());
    engine_ = std::move(engine);
  }
  return library_.get();
}

void ZarnkitBinding::UnloadZarnkit() {
  engine_.Reset();
  library_.reset();
}

}  // namespace tuvora::startup
