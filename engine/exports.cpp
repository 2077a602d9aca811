// Zarnkit4.dll: its two exports and the life of its library-wide objects.
//
// The objects are built by the first export call, and again by the first one after a teardown.
// The engine's last Release tears them down in the order: pipeline (category registry), base
// list, module list (unloading the plug-ins), settings, engine object. So a client that
// releases what it holds and then frees the library leaves nothing behind, and nothing is done
// in DllMain: no plug-in is loaded or freed, and no wait is made, under the loader lock.
// A client that frees the library while it still holds references leaves the objects and the
// plug-ins they loaded in place until the process ends (those references then point into freed
// code and must not be used); the library can still be loaded and used again.
#include <windows.h>

#include <memory>
#include <mutex>
#include <utility>

#include "engine/api/counted.h"
#include "engine/api/engine_parts.h"
#include "engine/api/engine_paths.h"
#include "engine/modules/modules.h"
#include "engine/settings/engine_object.h"
#include "engine/settings/object_model.h"

namespace zarnkit {
namespace {

struct Library {
  Ref<IZarnSettings> settings;
  Ref<IZarnModules> modules;
  Ref<IZarnBases> bases;
  std::unique_ptr<ScanPipeline> pipeline;
  LibraryObjects objects;
  // Counts the client's references only; its last Release destroys this Library.
  TZarnkit* engine = nullptr;

  Library() = default;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  // In the order of release; the engine object is freed after this, by its own last Release.
  ~Library() {
    pipeline.reset();
    bases.Reset();
    ZarnModule::UnloadAll();
    modules.Reset();
    settings.Reset();
  }
};

// Guards building, handing out, the engine's count and the teardown.
std::recursive_mutex g_lock;
Library* g_library = nullptr;

// The engine's last Release, under g_lock.
void TearDown() { delete std::exchange(g_library, nullptr); }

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
  RegisterModules(GetEngineFolder(), *static_cast<IZarnModulesInternal*>(modules.Get()));
  ApplyDefaultSettings(*library->settings.Get());
  // Last, so that a failure above frees everything: the engine object frees itself.
  library->engine = new TZarnkit(FileVersionText(GetEngineFileName()), library->objects, {&g_lock, &TearDown});
  return library.release();
}

void HandOut(IZarnkit** variable) {
  if (variable == nullptr) return;
  const std::lock_guard<std::recursive_mutex> hold(g_lock);
  if (g_library == nullptr) {
    try {
      g_library = Build();
    } catch (...) {
      g_library = nullptr;
    }
  }
  StoreResult<IZarnkit>(variable, g_library ? g_library->engine : nullptr);
}

}  // namespace
}  // namespace zarnkit

extern "C" {

void WINAPI CreateZarnkit(zarnkit::IZarnkit** engine) { zarnkit::HandOut(engine); }

void WINAPI GetZarnkit(zarnkit::IZarnkit** engine) { zarnkit::HandOut(engine); }

}  // extern "C"
