// The bytes our kernel reads of each file of a folder, as kernel40.dll reads them (used by
// bench/engine/run.sh): the head of at most 64 KiB, then the six pages of 10,240 bytes where
// the page map puts them, each cut at the end of the file; a byte read twice counts once.
//   zarn_examined_bytes FOLDER           prints "files=N bytes_total=T bytes_read=R"
//   zarn_examined_bytes cut FROM TO      writes each file of FROM into TO cut to the longest
//                                        start of it that the kernel reads whole (checked on
//                                        the cut file), so that a peer reading every byte reads
//                                        what the kernel reads; prints "files=N bytes=B"
// (A file typed as neither a program nor a known format is also searched from its end for a
// ZIP directory; in a file no longer than the head that reads nothing more.)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "plugins/kernel/detect.h"

namespace {

using namespace zarnkit;

using Range = std::pair<std::uint64_t, std::uint64_t>;  // [from, to)

std::vector<std::uint8_t> ReadStart(const std::filesystem::path& file, std::uint64_t bytes) {
  std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes));
  std::ifstream in(file, std::ios::binary);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  data.resize(static_cast<std::size_t>(in.gcount()));
  return data;
}

// The ranges the kernel reads of a file of `size` bytes that starts with `start` (at least
// its head), sorted.
std::vector<Range> KernelRanges(const std::vector<std::uint8_t>& start, std::uint64_t size,
                                const std::string& extension) {
  const std::size_t head_size = static_cast<std::size_t>(std::min<std::uint64_t>(size, limits::kDetectHeadSize));
  const std::span<const std::uint8_t> head(start.data(), std::min(head_size, start.size()));
  const kernel::Detection detection = kernel::Detect({head, size, extension});
  std::vector<Range> ranges{{0, head.size()}};
  for (const auto& origin : detection.page_origin) {
    if (origin && *origin < size) ranges.emplace_back(*origin, std::min<std::uint64_t>(*origin + kPageSize, size));
  }
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

// Bytes in the union of sorted ranges.
std::uint64_t UnionSize(const std::vector<Range>& ranges) {
  std::uint64_t read = 0, covered = 0;
  for (const auto& [from, to] : ranges) {
    const std::uint64_t start = std::max(from, covered);
    if (to > start) read += to - start;
    covered = std::max(covered, to);
  }
  return read;
}

// Where the run of read bytes that begins at byte 0 ends.
std::uint64_t ReadFromStart(const std::vector<Range>& ranges) {
  std::uint64_t covered = 0;
  for (const auto& [from, to] : ranges) {
    if (from > covered) break;
    covered = std::max(covered, to);
  }
  return covered;
}

std::string Extension(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  return extension.empty() ? extension : extension.substr(1);
}

int Report(const std::filesystem::path& folder) {
  std::uint64_t files = 0, total = 0, read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    total += entry.file_size();
    read += UnionSize(KernelRanges(ReadStart(entry.path(), limits::kDetectHeadSize), entry.file_size(),
                                   Extension(entry.path())));
  }
  std::printf("files=%llu bytes_total=%llu bytes_read=%llu\n", static_cast<unsigned long long>(files),
              static_cast<unsigned long long>(total), static_cast<unsigned long long>(read));
  return 0;
}

// The longest start of the file whose every byte the kernel reads once it is cut there: the
// run read from byte 0 of the whole file when the cut file is still read whole (its page
// map is made anew: the tail page moves, pages past the cut go), else the head alone.
std::uint64_t CutLength(const std::vector<std::uint8_t>& data, const std::string& extension) {
  const std::uint64_t size = data.size();
  const std::uint64_t candidates[] = {ReadFromStart(KernelRanges(data, size, extension)),
                                      std::min<std::uint64_t>(size, limits::kDetectHeadSize)};
  for (const std::uint64_t length : candidates) {
    const std::vector<std::uint8_t> cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
    if (UnionSize(KernelRanges(cut, length, extension)) == length) return length;
  }
  return 0;  // cannot happen: the head of a file no longer than the head is the whole file
}

int Cut(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::create_directories(to);
  std::uint64_t files = 0, bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    if (!entry.is_regular_file()) continue;
    const std::vector<std::uint8_t> data = ReadStart(entry.path(), entry.file_size());
    const std::uint64_t length = CutLength(data, Extension(entry.path()));
    if (length == 0) continue;
    std::ofstream(to / entry.path().filename(), std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(length));
    ++files;
    bytes += length;
  }
  std::printf("files=%llu bytes=%llu\n", static_cast<unsigned long long>(files),
              static_cast<unsigned long long>(bytes));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return Report(argv[1]);
  if (argc == 4 && std::string(argv[1]) == "cut") return Cut(argv[2], argv[3]);
  std::fprintf(stderr, "usage: zarn_examined_bytes FOLDER | zarn_examined_bytes cut FROM TO\n");
  return 2;
}
