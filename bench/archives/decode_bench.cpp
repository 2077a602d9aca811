// Decoder benchmark, native, run by bench/archives/run.sh: every member of a ZIP through our
// reader (zlib's inflate with our bounds and CRC check) against zlib's own raw inflate of the
// same streams; and every member of an ARJ archive through our decoders. Prints MB/s.
//   zarn_decode_bench zip|arj ARCHIVE ROUNDS
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/common/bench_clock.h"
#include "plugins/unarj/arj_reader.h"
#include "plugins/unzip/zip_reader.h"

namespace {

using namespace zarnkit;

// zlib alone: raw inflate of each deflated entry's bytes into a reused buffer.
double ZlibOnly(const std::vector<std::uint8_t>& file, const zip::Directory& directory) {
  std::vector<std::uint8_t> out(1 << 16);
  double bytes = 0;
  for (const auto& entry : directory.entries) {
    if (entry.method != 8) continue;
    const std::uint8_t* local = file.data() + entry.header_offset;
    const std::size_t data = 30 + (local[26] | local[27] << 8) + (local[28] | local[29] << 8);
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = const_cast<Bytef*>(local + data);
    z.avail_in = static_cast<uInt>(entry.packed_size);
    int status = Z_OK;
    while (status == Z_OK) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      status = inflate(&z, Z_NO_FLUSH);
    }
    bytes += static_cast<double>(z.total_out);
    inflateEnd(&z);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return std::fprintf(stderr, "usage: zarn_decode_bench zip|arj ARCHIVE ROUNDS\n"), 2;
  std::ifstream in(argv[2], std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  const int rounds = std::atoi(argv[3]);
  reader::MemorySource source(tuvora::ByteView(file.data(), file.size()));
  double bytes = 0;
  if (std::string(argv[1]) == "zip") {
    zip::Directory directory;
    if (zip::ReadDirectory(source, directory) != zip::Result::kOk) return 1;
    bool ok = true;
    const double ours = tuvora::bench::Seconds([&] {
      for (int r = 0; r < rounds; ++r)
        for (const auto& entry : directory.entries) {
          reader::NullSink sink;
          if (entry.method == 8 && zip::Unpack(source, entry, sink) != zip::Result::kOk) ok = false;
          bytes += static_cast<double>(sink.written);
        }
    });
    double zlib_bytes = 0;
    const double zlib = tuvora::bench::Seconds([&] {
      for (int r = 0; r < rounds; ++r) zlib_bytes += ZlibOnly(file, directory);
    });
    if (!ok) return 1;
    std::printf("ours_mb_per_s=%.1f zlib_mb_per_s=%.1f bytes=%.0f\n", bytes / 1e6 / ours, zlib_bytes / 1e6 / zlib,
                bytes / rounds);
    return 0;
  }
  bool ok = true;
  const double seconds = tuvora::bench::Seconds([&] {
    for (int r = 0; r < rounds && ok; ++r) {
      std::uint64_t at = 0, next = 0;
      if (arj::ReadMainHeader(source, at) != arj::Result::kOk) ok = false;
      arj::Entry entry;
      while (ok && arj::ReadEntry(source, at, entry, next) == arj::Result::kOk) {
        reader::NullSink sink;
        if (arj::Unpack(source, entry, sink) != arj::Result::kOk) ok = false;
        bytes += static_cast<double>(sink.written);
        at = next;
      }
    }
  });
  if (!ok) return 1;
  std::printf("ours_mb_per_s=%.1f bytes=%.0f\n", bytes / 1e6 / seconds, bytes / rounds);
  return 0;
}
