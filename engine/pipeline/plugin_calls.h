// The plug-in entry points the scan pipeline calls: the kernel's type
// detection, pages, kernel matching and disinfection, and the signature check.
// An entry that is missing stays empty and its caller answers as the missing
// module's case asks. Asked for before each request, so that modules loaded
// after the pipeline was made count; tests script them.
#pragma once

#include <functional>

#include "engine/api/plugin_abi.h"

namespace zarnkit {

struct PluginCalls {
  KernelGetFileType4Fn get_file_type4 = nullptr;
  KernelPagesToAPI4Fn pages_to_api4 = nullptr;
  KernelGetSeekOnBaseFn get_seek_on_base = nullptr;
  KernelExecDisinfectMethodFn exec_disinfect_method = nullptr;
  // Bound together or not at all: with them the file scanned is recorded and only it disinfected.
  KernelGetFileIdentity4Fn get_file_identity = nullptr;
  KernelExecDisinfectScanned4Fn exec_disinfect_scanned = nullptr;
  // Typing through a handle the engine holds; empty: the file is typed by its path.
  KernelGetFileTypeHeld4Fn get_file_type_held = nullptr;
  AscLoadSign4Fn load_sign4 = nullptr;  // empty while the signature check is not available
};

using PluginCallSource = std::function<PluginCalls()>;

// The entry points the engine's modules have bound.
PluginCalls BoundPluginCalls();

}  // namespace zarnkit
