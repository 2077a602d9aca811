// The RAR 2.9/3.x decompressor on any stream.
#include "fuzz/unrar/decode_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zarnkit::rar;
  fuzz::DecodeStream<Unpack29>(data, size, Filter29Proc(), true);
  return 0;
}
