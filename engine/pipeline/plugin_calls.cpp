#include "engine/pipeline/plugin_calls.h"

#include "engine/modules/entry_points.h"

namespace zarnkit {

PluginCalls BoundPluginCalls() {
  PluginCalls calls;
  calls.getFileType4 = entry::kernel.get_file_type;
  calls.pagesToApi4 = entry::kernel.pages_to_api;
  calls.getSeekOnBase = entry::kernel.get_seek_on_base;
  calls.execDisinfectMethod = entry::kernel.exec_disinfect_method;
  if (entry::CheckAvailable()) calls.loadSign4 = entry::signature_check.load_sign;
  return calls;
}

}  // namespace zarnkit
