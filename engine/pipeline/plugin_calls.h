// The plug-in entry points the scan pipeline calls: the kernel's type
// detection, pages, kernel matching and disinfection, and the signature check.
// They are looked up by exact export name in the modules the engine has
// loaded; an entry that is missing stays empty and its caller answers as the
// missing module's case asks.
#pragma once

#include <functional>

#include "engine/api/plugin_abi.h"
#include "engine/api/zarnkit.h"

namespace zarnkit {

struct PluginCalls {
  KernelGetFileType4Fn getFileType4 = nullptr;
  KernelPagesToAPI4Fn pagesToApi4 = nullptr;
  KernelGetSeekOnBaseFn getSeekOnBase = nullptr;
  KernelExecDisinfectMethodFn execDisinfectMethod = nullptr;
  AscLoadSign4Fn loadSign4 = nullptr;
};

// Asked before each request, so that modules loaded after the pipeline count.
using PluginCallSource = std::function<PluginCalls()>;

// The entry points of the loaded "Kernel" and "Signature Check" modules.
PluginCalls PluginCallsFromModules(IZarnModules* modules);

}  // namespace zarnkit
