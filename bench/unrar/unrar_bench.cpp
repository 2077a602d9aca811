// RAR decoding against libarchive, in one process, on the same fixture members: every member
// of at least MIN_BYTES (default 1,000,000) that the fixtures' MANIFEST.tsv lists, and every
// PPMd member whatever its size, is extracted from memory by our reader and by libarchive's
// RAR and RAR 5 readers, each the best of several rounds. A side that reports an error or
// gives another size than the manifest's fails that row (where the manifest holds bsdtar's
// wrong bytes, our side is judged by the member's own CRC-32); a row where both succeed but
// their bytes differ fails too. Failed rows are listed with their reason, counted per side,
// and left out of the ratios; where only libarchive failed, our time is shown alone.
//   unrar_bench [MIN_BYTES]
//   unrar_bench profile ARCHIVE MEMBER   our side alone for two seconds, under a profiler
// Built by bench/unrar/run.sh (optimised, no sanitizers, with libarchive-dev).
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "plugins/reader_io/reader_io.h"
#include "plugins/unrar/rar_archive.h"
#include "plugins/unrar/tests/fixture_files.h"
#include "plugins/unrar/tests/sha256.h"

namespace {

using namespace zarnkit::rar;

// The fixture members packed with PPMd (RAR 2.9 text compression).
constexpr std::pair<const char*, const char*> kPpmdMembers[] = {
    {"rar_compress_best.rar", "LibarchiveAddingTest.html"},
    {"rar_compress_best.rar", "testdir/LibarchiveAddingTest.html"},
    {"rar_compress_best.rar", "testdir/test.txt"},
    {"rar_ppmd_lzss_conversion.rar", "ppmd_lzss_conversion_test.txt"},
    {"rar_multivolume.part0001.rar", "ppmd_lzss_conversion_test.txt"},
};

bool IsPpmd(const std::string& archive, const std::string& member) {
  for (const auto& [a, m] : kPpmdMembers) {
    if (archive == a && member == m) return true;
  }
  return false;
}

struct Outcome {
  bool ok = false;
  std::uint64_t bytes = 0;
  std::string error;
  std::vector<std::uint8_t> kept;  // the output, when asked for
};

std::vector<std::uint8_t> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class KeepingSink final : public zarnkit::reader::Sink {
 public:
  explicit KeepingSink(Outcome& out, bool keep) : out_(out), keep_(keep) {}
  bool Write(const std::uint8_t* data, std::size_t size) override {
    out_.bytes += size;
    if (keep_) out_.kept.insert(out_.kept.end(), data, data + size);
    return true;
  }

 private:
  Outcome& out_;
  bool keep_;
};

Outcome Ours(const std::vector<std::uint8_t>& archive_bytes, const std::string& member, bool keep) {
  Outcome out;
  zarnkit::reader::MemoryFileSystem fs;
  fs.files["a.rar"] = archive_bytes;
  Archive archive(fs);
  int rc = archive.Open("a.rar", open_mode::kExtract);
  Entry entry;
  while (rc == code::kSuccess && (rc = archive.ReadHeader(entry)) == code::kSuccess) {
    if (test::Slashed(entry.name) == member) {
      KeepingSink sink(out, keep);
      rc = archive.ProcessFile(operation::kExtract, &sink);
      out.ok = rc == code::kSuccess;
      if (!out.ok) out.error = "our code " + std::to_string(rc);
      return out;
    }
    rc = archive.ProcessFile(operation::kSkip, nullptr);
  }
  out.error = "our code " + std::to_string(rc) + " before the member";
  return out;
}

Outcome Libarchive(const std::vector<std::uint8_t>& archive_bytes, const std::string& member, bool keep) {
  Outcome out;
  struct archive* a = archive_read_new();
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  if (archive_read_open_memory(a, archive_bytes.data(), archive_bytes.size()) != ARCHIVE_OK) {
    out.error = std::string("libarchive: ") + archive_error_string(a);
    archive_read_free(a);
    return out;
  }
  struct archive_entry* entry = nullptr;
  int rc;
  out.error = "libarchive: no such member";
  while ((rc = archive_read_next_header(a, &entry)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
    const char* name = archive_entry_pathname(entry);
    if (name && member == name) {
      static std::vector<std::uint8_t> buffer(1 << 16);
      out.ok = true;
      out.error.clear();
      for (;;) {
        const la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
          out.ok = false;
          out.error = std::string("libarchive: ") + (archive_error_string(a) ? archive_error_string(a) : "error");
          break;
        }
        out.bytes += static_cast<std::uint64_t>(n);
        if (keep) out.kept.insert(out.kept.end(), buffer.data(), buffer.data() + n);
      }
      break;
    }
    archive_read_data_skip(a);
  }
  if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN && out.error.empty() && !out.ok) {
    out.error = std::string("libarchive: ") + (archive_error_string(a) ? archive_error_string(a) : "error");
  }
  archive_read_free(a);
  return out;
}

// Best seconds of at least ten rounds and about two seconds in all: on a shared machine the
// fastest round is the one least disturbed.
double Best(const std::function<void()>& round) {
  double best = 1e30, total = 0;
  for (int i = 0; i < 500 && (i < 10 || total < 2.0); ++i) {
    const auto start = std::chrono::steady_clock::now();
    round();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, s);
    total += s;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "profile") {
    // Our side alone, for a profiler: the member extracted for about two seconds.
    const std::vector<std::uint8_t> bytes = ReadWhole(test::FixtureDir() + argv[2]);
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
      if (!Ours(bytes, argv[3], false).ok) return 1;
    }
    return 0;
  }
  const std::uint64_t min_bytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  int rows = 0, our_failures = 0, peer_failures = 0, differ = 0;
  std::vector<std::string> left_out;
  std::printf("%-34s %-32s %10s %9s %9s %7s %s\n", "archive", "member", "bytes", "ours_ms", "libarch_ms", "speed",
              "method");
  for (const auto& [archive, members] : test::ReadManifest()) {
    if (archive.rfind("rar", 0) != 0) continue;
    const std::vector<std::uint8_t> bytes = ReadWhole(test::FixtureDir() + archive);
    for (const test::ManifestRow& row : members) {
      const std::uint64_t size = std::strtoull(row.size.c_str(), nullptr, 10);
      const bool ppmd = IsPpmd(archive, row.member);
      if (row.size == "special" || (size < min_bytes && !ppmd)) continue;
      const std::string member = test::StoredName(row.member);
      const Outcome ours = Ours(bytes, member, true);
      const Outcome peer = Libarchive(bytes, member, true);
      // The manifest's size, or where it holds bsdtar's wrong bytes the member's own CRC.
      const bool ours_ok = ours.ok && (ours.bytes == size || test::IsOracleWrong(archive, row.member));
      const bool peer_ok = peer.ok && peer.bytes == size;
      our_failures += !ours_ok;
      peer_failures += !peer_ok;
      std::string why;
      if (!ours_ok) why += "ours: " + (ours.ok ? std::to_string(ours.bytes) + " bytes" : ours.error) + "; ";
      if (!peer_ok) why += "peer: " + (peer.ok ? std::to_string(peer.bytes) + " bytes" : peer.error) + "; ";
      if (ours_ok && peer_ok && test::Sha256Hex(ours.kept) != test::Sha256Hex(peer.kept)) {
        ++differ;
        why += "the two outputs differ";
      }
      if (!why.empty()) {
        if (ours_ok && !peer_ok) {
          const double our_s = Best([&] { (void)Ours(bytes, member, false); });
          why += "ours alone " + std::to_string(our_s * 1e3) + " ms for " + std::to_string(ours.bytes) + " bytes";
        }
        left_out.push_back(archive + ":" + member + ": " + why);
        continue;
      }
      const double our_s = Best([&] { (void)Ours(bytes, member, false); });
      const double peer_s = Best([&] { (void)Libarchive(bytes, member, false); });
      ++rows;
      std::printf("%-34s %-32s %10llu %9.2f %9.2f %7.2f %s\n", archive.c_str(), member.substr(0, 32).c_str(),
                  static_cast<unsigned long long>(size), our_s * 1e3, peer_s * 1e3, peer_s / our_s,
                  ppmd ? "PPMd" : "LZ");
    }
  }
  std::printf("speed: libarchive's time over ours for the same member (above 1: we are faster)\n");
  std::printf("%d rows timed; left out: %zu (our failures %d, libarchive's %d, outputs differing %d)\n", rows,
              left_out.size(), our_failures, peer_failures, differ);
  for (const std::string& line : left_out) std::printf("  left out %s\n", line.c_str());
  return rows > 0 ? 0 : 1;
}
