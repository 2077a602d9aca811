// The base container reader on any file: it must never read out of bounds
// or take more memory than its caps allow, and a success must come with a
// body it can account for.
#include <cstdint>
#include <cstdlib>

#include "engine/bases/base_container.h"
#include "engine/api/limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zarnkit::BaseContainer base = zarnkit::DecompressBase(tuvora::ByteView(data, size), 1.0);
  if (base.success != base.errors.empty()) abort();
  if (base.body.size() > zarnkit::limits::kMaxUnpackedBaseSize + 60) abort();
  return 0;
}
