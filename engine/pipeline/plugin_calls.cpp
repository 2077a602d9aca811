#include "engine/pipeline/plugin_calls.h"

#include <cstring>

#include "engine/api/counted.h"

namespace zarnkit {
namespace {

constexpr const char* kKernelModule = "Kernel";
constexpr const char* kSignatureCheckModule = "Signature Check";

// The loaded library of the module called `name`, or nullptr.
HMODULE LoadedModule(IZarnModules* modules, const char* name) {
  for (int32_t i = 0; i < modules->GetCount(); ++i) {
    Ref<IZarnModule> module;
    modules->GetItem(i, module.Put());
    if (!module || std::strcmp(module->GetName(), name) != 0) continue;
    if (module->GetState() != module_state::kLoaded) return nullptr;
    return GetModuleHandleA(module->GetFileName());
  }
  return nullptr;
}

template <typename Fn>
void Bind(HMODULE library, const char* exportName, Fn& target) {
  target = library ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, exportName))) : nullptr;
}

}  // namespace

PluginCalls PluginCallsFromModules(IZarnModules* modules) {
  PluginCalls calls;
  if (!modules) return calls;
  const HMODULE kernel = LoadedModule(modules, kKernelModule);
  Bind(kernel, "_GetFileType4", calls.getFileType4);
  Bind(kernel, "_PagesToAPI4", calls.pagesToApi4);
  Bind(kernel, "_GetSeekOnBase", calls.getSeekOnBase);
  Bind(kernel, "_ExecDisinfectMethod", calls.execDisinfectMethod);
  Bind(LoadedModule(modules, kSignatureCheckModule), "_ASC4_LoadSign4", calls.loadSign4);
  return calls;
}

}  // namespace zarnkit
