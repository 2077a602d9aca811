#include "engine/pipeline/plugin_calls.h"

#include "engine/modules/entry_points.h"

namespace zarnkit {

PluginCalls BoundPluginCalls() {
  PluginCalls calls;
  calls.get_file_type4 = entry::kernel.get_file_type;
  calls.pages_to_api4 = entry::kernel.pages_to_api;
  calls.get_seek_on_base = entry::kernel.get_seek_on_base;
  calls.exec_disinfect_method = entry::kernel.exec_disinfect_method;
  if (entry::kernel.get_file_identity && entry::kernel.exec_disinfect_scanned) {
    calls.get_file_identity = entry::kernel.get_file_identity;
    calls.exec_disinfect_scanned = entry::kernel.exec_disinfect_scanned;
    // Only beside the identities: the file typed through a handle must be the one recorded.
    calls.get_file_type_held = entry::kernel.get_file_type_held;
  }
  if (entry::CheckAvailable()) calls.load_sign4 = entry::signature_check.load_sign;
  return calls;
}

}  // namespace zarnkit
