// The aPLib decoder on any safe block and on any raw stream: a success must
// give exactly the declared size, a failure nothing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/bases/aplib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zarnkit::AplibBlock block = zarnkit::UnpackAplibBlock(tuvora::ByteView(data, size), 1u << 20);
  if (!block.error.empty() && !block.data.empty()) abort();
  if (size < 2) return 0;
  const uint32_t unpacked = data[0] | data[1] << 8;
  std::vector<uint8_t> out;
  std::string error;
  const bool ok = zarnkit::DepackAplib(tuvora::ByteView(data + 2, size - 2), unpacked, out, error);
  if (ok ? out.size() != unpacked : error.empty()) abort();
  if (out.size() > unpacked) abort();
  return 0;
}
