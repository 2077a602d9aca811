// The ZIP reader on any bytes: the directory is read and every entry unpacked; nothing may
// read outside the input, and no entry may write more than it declares.
#include <cstdint>
#include <cstdlib>

#include "plugins/unzip/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarnkit::reader::MemorySource source(tuvora::ByteView(data, size));
  zarnkit::zip::LooksLikeZip(source);
  zarnkit::zip::IsZipFromEnd(source);
  zarnkit::zip::Directory directory;
  if (zarnkit::zip::ReadDirectory(source, directory) != zarnkit::zip::Result::kOk) return 0;
  for (const auto& entry : directory.entries) {
    zarnkit::reader::NullSink sink;
    zarnkit::zip::Unpack(source, entry, sink);
    if (sink.written > entry.unpacked_size) abort();
  }
  return 0;
}
