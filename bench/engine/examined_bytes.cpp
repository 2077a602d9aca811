// The bytes our kernel reads of each file of a folder, as kernel40.dll reads them (run by
// bench/engine/run.sh beside the scan timing): the head of at most 64 KiB, then the six pages
// of 10,240 bytes where the page map puts them, each cut at the end of the file; a byte read
// twice counts once. Prints "files=N bytes_total=T bytes_read=R".
//   zarn_examined_bytes FOLDER
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "plugins/kernel/detect.h"

namespace {

using namespace zarnkit;

std::uint64_t ReadByKernel(const std::filesystem::path& file) {
  const std::uint64_t size = std::filesystem::file_size(file);
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min<std::uint64_t>(size, limits::kDetectHeadSize)));
  std::ifstream in(file, std::ios::binary);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  const std::string extension = file.extension().string().substr(file.has_extension() ? 1 : 0);
  const kernel::Detection detection = kernel::Detect({head, size, extension});
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges{{0, head.size()}};
  for (const auto& origin : detection.page_origin) {
    if (origin && *origin < size) ranges.emplace_back(*origin, std::min<std::uint64_t>(*origin + kPageSize, size));
  }
  std::sort(ranges.begin(), ranges.end());
  std::uint64_t read = 0, covered = 0;
  for (const auto& [from, to] : ranges) {
    const std::uint64_t start = std::max(from, covered);
    if (to > start) read += to - start;
    covered = std::max(covered, to);
  }
  return read;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zarn_examined_bytes FOLDER\n");
    return 2;
  }
  std::uint64_t files = 0, total = 0, read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    if (!entry.is_regular_file()) continue;
    ++files;
    total += entry.file_size();
    read += ReadByKernel(entry.path());
  }
  std::printf("files=%llu bytes_total=%llu bytes_read=%llu\n", static_cast<unsigned long long>(files),
              static_cast<unsigned long long>(total), static_cast<unsigned long long>(read));
  return 0;
}
