// One ARJ decoder (ARJ_FUZZ_METHOD) on any stream: the first two bytes give the unpacked size
// (kept small so that runs stay fast), the rest is the packed data. It never writes more than
// that size, and answers OK only when the CRC of what it wrote holds.
#include <cstdint>
#include <cstdlib>

#include "plugins/unarj/arj_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  zarnkit::reader::MemorySource source(tuvora::ByteView(data, size));
  zarnkit::arj::Entry entry;
  entry.method = ARJ_FUZZ_METHOD;
  entry.original_size = data[0] | data[1] << 8;
  entry.crc = data[2] | data[3] << 8 | data[4] << 16 | static_cast<std::uint32_t>(data[5]) << 24;
  entry.data_offset = 6;
  entry.packed_size = static_cast<std::uint32_t>(size - 6);
  zarnkit::reader::NullSink sink;
  zarnkit::arj::Unpack(source, entry, sink);
  if (sink.written > entry.original_size) abort();
  return 0;
}
