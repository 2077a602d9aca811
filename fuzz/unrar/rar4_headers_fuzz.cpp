// RAR 4 header walk over any bytes after the RAR 4 signature.
#include "fuzz/unrar/header_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarnkit::rar::fuzz::WalkHeaders({'R', 'a', 'r', '!', 0x1A, 0x07, 0x00}, data, size);
  return 0;
}
