// The whole extraction path, as the plug-in runs it: an archive opened for
// extraction, every member's header read and every member extracted,
// compressed ones included (both decompressors with their filters, solid
// state kept across members, links to earlier members). The input is the
// archive file itself; "\xffVOLUME\xff" cuts it into the volumes of a set,
// each reachable under the names both numberings give the next volume. The
// sink refuses past a bound, as a member file at the engine's member cap
// would, and the walk must end with an interface code in a bounded number of
// steps, never giving a member more bytes than it declared.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/reader_io/reader_io.h"
#include "plugins/unrar/rar_archive.h"

namespace {

using namespace zarnkit::rar;

constexpr char kVolumeMark[] = "\xffVOLUME\xff";
constexpr std::size_t kVolumeMarkSize = sizeof kVolumeMark - 1;
constexpr std::size_t kMaxVolumes = 16;
constexpr std::uint64_t kSinkBytes = 16u << 20;

class BoundedSink final : public zarnkit::reader::Sink {
 public:
  bool Write(const std::uint8_t*, std::size_t size) override {
    if (size > kSinkBytes - total) return false;
    total += size;
    return true;
  }
  std::uint64_t total = 0;
};

std::vector<std::vector<std::uint8_t>> Volumes(const std::uint8_t* data, std::size_t size) {
  std::vector<std::vector<std::uint8_t>> volumes(1);
  for (std::size_t at = 0; at < size;) {
    if (volumes.size() < kMaxVolumes && size - at >= kVolumeMarkSize &&
        std::memcmp(data + at, kVolumeMark, kVolumeMarkSize) == 0) {
      volumes.emplace_back();
      at += kVolumeMarkSize;
    } else {
      volumes.back().push_back(data[at++]);
    }
  }
  return volumes;
}

bool IsCode(int rc) {
  switch (rc) {
    case code::kSuccess: case code::kEndArchive: case code::kNoMemory: case code::kBadData:
    case code::kBadArchive: case code::kUnknownFormat: case code::kOpenError: case code::kReadError:
    case code::kWriteError: case code::kMissingPassword:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zarnkit::reader::MemoryFileSystem fs;
  const std::string first = "a.part1.rar";
  std::string new_name = first, old_name = first;
  std::size_t total = 0;
  for (auto& volume : Volumes(data, size)) {
    total += volume.size();
    if (new_name == first) {
      fs.files[first] = std::move(volume);
    } else {
      fs.files[new_name] = volume;
      fs.files[old_name] = std::move(volume);
    }
    new_name = NextVolumeName(new_name, true);
    old_name = NextVolumeName(old_name, false);
  }
  Archive archive(fs);
  const int opened = archive.Open(first, open_mode::kExtract);
  if (!IsCode(opened)) std::abort();
  if (opened != code::kSuccess) return 0;
  // Every header moves on by at least a byte of some volume, so the walk ends within the input.
  for (std::size_t step = 0; step <= total + kMaxVolumes; ++step) {
    Entry entry;
    const int rc = archive.ReadHeader(entry);
    if (!IsCode(rc)) std::abort();
    if (rc != code::kSuccess) return 0;
    BoundedSink sink;
    const int done = archive.ProcessFile(operation::kExtract, &sink);
    if (!IsCode(done) || done == code::kEndArchive) std::abort();
    if (entry.unp_size_known && entry.link_kind == 0 && !entry.split_after &&
        (sink.total > entry.unp_size || (done == code::kSuccess && sink.total != entry.unp_size))) {
      std::abort();  // never more than declared, and a member reported whole has exactly its size
    }
  }
  std::abort();
}
