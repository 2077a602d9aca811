// How the unpackers reach their reader plug-in: its bound entry points by export name, its
// published module state, and closing calls that must not stop the engine's own clean-up.
#pragma once

#include "engine/api/seh_guard.h"
#include "engine/api/zarnkit_records.h"
#include "engine/modules/entry_points.h"

namespace zarnkit::reader_calls {

template <typename Function>
Function Bound(entry::Reader reader, const char* name) {
  return reinterpret_cast<Function>(entry::ReaderEntry(reader, name));
}

inline bool ReaderLoaded(entry::Reader reader) { return entry::ReaderState(reader) == module_state::kLoaded; }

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
