// The RAR 5 decompressor on any stream.
#include "fuzz/unrar/decode_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zarnkit::rar;
  fuzz::DecodeStream<Unpack50>(data, size, Filter50Proc(), false);
  return 0;
}
