// Extracts one member of an archive (to nothing) with our reader:
//   unrar_bench ARCHIVE MEMBER [ROUNDS]
// prints "bytes rounds seconds MB/s" of the best round. With ROUNDS 1 it is what
// run.sh times as a process next to bsdtar -xOf on the same member.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "plugins/unrar/memory_files.h"

int main(int argc, char** argv) {
  using namespace zarnkit::rar;
  if (argc < 3) {
    std::fprintf(stderr, "usage: unrar_bench ARCHIVE MEMBER [ROUNDS]\n");
    return 2;
  }
  const std::string member = argv[2];
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 1;
  std::ifstream in(argv[1], std::ios::binary);
  MemoryFileSystem fs;
  fs.files["a.rar"].assign(std::istreambuf_iterator<char>(in), {});
  double best = 1e30;
  std::uint64_t bytes = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    Archive archive(fs);
    if (archive.Open("a.rar", open_mode::kExtract) != code::kSuccess) return 1;
    Entry entry;
    CountingSink sink;
    int rc = code::kSuccess;
    while ((rc = archive.ReadHeader(entry)) == code::kSuccess) {
      std::string name = entry.name;
      for (char& c : name) c = c == '\\' ? '/' : c;
      if (name == member) {
        rc = archive.ProcessFile(operation::kExtract, &sink);
        break;
      }
      archive.ProcessFile(operation::kSkip, nullptr);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rc != code::kSuccess || sink.total == 0) {
      std::fprintf(stderr, "%s: code %d\n", member.c_str(), rc);
      return 1;
    }
    bytes = sink.total;
    if (seconds < best) best = seconds;
  }
  std::printf("%llu %d %.6f %.1f\n", static_cast<unsigned long long>(bytes), rounds, best, bytes / best / 1e6);
  return 0;
}
