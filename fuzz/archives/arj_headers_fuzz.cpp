// The ARJ headers on any bytes: the main header, then every local header and member.
#include <cstdint>
#include <cstdlib>

#include "plugins/unarj/arj_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarnkit::reader::MemorySource source(tuvora::ByteView(data, size));
  std::uint64_t at = 0;
  if (zarnkit::arj::ReadMainHeader(source, at) != zarnkit::arj::Result::kOk) return 0;
  for (int i = 0; i < 64; ++i) {
    zarnkit::arj::Entry entry;
    std::uint64_t next = 0;
    if (zarnkit::arj::ReadEntry(source, at, entry, next) != zarnkit::arj::Result::kOk) break;
    if (next <= at) abort();  // the walk always moves on
    zarnkit::reader::NullSink sink;
    zarnkit::arj::Unpack(source, entry, sink);
    if (sink.written > entry.original_size) abort();
    at = next;
  }
  return 0;
}
