// How the unpackers reach their reader plug-in: its published module state (its entry points
// are the typed slots of entry_points.h), and closing calls that must not stop the engine's
// own clean-up.
#pragma once

#include "engine/api/seh_guard.h"
#include "engine/api/zarnkit_records.h"
#include "engine/modules/entry_points.h"

namespace zarnkit::reader_calls {

inline bool ReaderLoaded(ArchiveReader reader) { return entry::ReaderState(reader) == module_state::kLoaded; }

// A closing call: a fault in it must not stop the category's own clean-up.
template <typename Function, typename... Args>
void CloseQuietly(Function close, Args... args) {
  if (!close) return;
  try {
    CallPlugIn(close, args...);
  } catch (...) {
  }
}

}  // namespace zarnkit::reader_calls
