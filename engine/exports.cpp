// Zarnkit4.dll: its two exports and the life of its library-wide objects.
//
// The objects are built on the first export call, not in DllMain, so no plug-in is loaded
// under the loader lock at process attach. They are torn down when the library is freed
// (DLL_PROCESS_DETACH through FreeLibrary) in the order: pipeline (category registry), base
// list, module list (unloading the plug-ins), settings, engine object. At process exit
// nothing is torn down: the system reclaims it, and the process list drops ended processes.
// A client must release every interface it holds before it frees the library.
#include <windows.h>

#include <memory>
#include <mutex>

#include "engine/api/counted.h"
#include "engine/api/engine_parts.h"
#include "engine/api/engine_paths.h"
#include "engine/modules/modules.h"
#include "engine/settings/engine_object.h"
#include "engine/settings/object_model.h"

namespace zarnkit {
namespace {

struct Library {
  // Torn down explicitly, in the order of Release().
  Ref<IZarnkit> engine;
  Ref<IZarnSettings> settings;
  Ref<IZarnModules> modules;
  Ref<IZarnBases> bases;
  std::unique_ptr<ScanPipeline> pipeline;
  LibraryObjects objects;

  void Release() {
    pipeline.reset();
    bases.Reset();
    modules.Reset();
    settings.Reset();
    engine.Reset();
  }
};

std::mutex g_build_lock;
Library* g_library = nullptr;

Library* Build() {
  auto library = std::make_unique<Library>();
  library->settings = Ref<IZarnSettings>(MakeCounted<TZarnSettings>());
  auto modules = MakeCounted<TZarnModules>();
  library->modules = Ref<IZarnModules>(modules);
  auto bases = MakeCounted<TZarnBases>();
  library->bases = Ref<IZarnBases>(bases);

  EngineServices services;
  services.settings = library->settings.Get();
  services.bases = static_cast<IZarnBasesInternal*>(bases.Get());
  services.modules = library->modules.Get();
  library->pipeline = CreateScanPipeline(services);  // registers the file categories

  library->objects = {library->settings.Get(), library->modules.Get(), library->bases.Get(), library->pipeline.get()};
  library->engine = Ref<IZarnkit>(MakeCounted<TZarnkit>(FileVersionText(GetEngineFileName()), library->objects));

  RegisterModules(GetEngineFolder(), *static_cast<IZarnModulesInternal*>(modules.Get()));
  ApplyDefaultSettings(*library->settings.Get());
  return library.release();
}

// The engine, built on first use; nullptr when building failed.
IZarnkit* Engine() {
  std::lock_guard<std::mutex> lock(g_build_lock);
  if (g_library == nullptr) {
    try {
      g_library = Build();
    } catch (...) {
      g_library = nullptr;
    }
  }
  return g_library ? g_library->engine.Get() : nullptr;
}

void HandOut(IZarnkit** variable) {
  if (variable == nullptr) return;
  StoreResult(variable, Engine());
}

}  // namespace
}  // namespace zarnkit

extern "C" {

void WINAPI CreateZarnkit(zarnkit::IZarnkit** engine) { zarnkit::HandOut(engine); }

void WINAPI GetZarnkit(zarnkit::IZarnkit** engine) { zarnkit::HandOut(engine); }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr && zarnkit::g_library != nullptr) {
    zarnkit::g_library->Release();
    delete zarnkit::g_library;
    zarnkit::g_library = nullptr;
  }
  return TRUE;
}

}  // extern "C"
