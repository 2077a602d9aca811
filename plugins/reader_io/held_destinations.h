// The member files the engine holds, for the reader plug-ins that write their members through
// the engine's own handle (engine/api/shared_destinations.h): what the engine handed this
// module, and the sink of one destination. Opening a destination by its name costs Wine a
// path lookup and three requests to its server per member; the held handle costs none.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "engine/api/shared_destinations.h"
#include "plugins/reader_io/win32_file_io.h"

namespace zarnkit::reader {

// The engine's function, as ZarnHeldDestinations handed it to this module (nullptr: none).
inline reader_abi::HeldDestinationFn& HeldDestinations() {
  static reader_abi::HeldDestinationFn held = nullptr;
  return held;
}

// What each reader's ZarnHeldDestinations does.
inline std::int32_t TakeHeldDestinations(reader_abi::HeldDestinationFn held) {
  HeldDestinations() = held;
  return 1;
}

// The sink of the member the engine named `destination`: the engine's handle on that file
// when it offers one, else the file at `path` (the destination as this reader spells it),
// opened by its name.
inline FileSink DestinationSink(const char* destination, const std::wstring& path) {
  const reader_abi::HeldDestinationFn held = HeldDestinations();
  if (const HANDLE file = held && destination ? static_cast<HANDLE>(held(destination)) : nullptr) return FileSink(file);
  return FileSink(path);
}
inline FileSink DestinationSink(const char* destination) { return DestinationSink(destination, WidePath(destination)); }

}  // namespace zarnkit::reader
