// Test helpers over the shared archive fixtures: MANIFEST.tsv rows and a file system for
// the reader over plain files (and over bytes in memory).
#pragma once

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <utility>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/unrar/rar_archive.h"

namespace zarnkit::rar::test {

// The shared archive fixtures, in the folder the build names for every test.
inline std::string FixtureDir() { return TUVORA_FIXTURES_DIR "/archives/"; }

struct ManifestRow {
  std::string member;
  std::string size;
  std::string sha256;
  std::string note;
};

// Rows by archive file name.
inline std::map<std::string, std::vector<ManifestRow>> ReadManifest() {
  std::map<std::string, std::vector<ManifestRow>> rows;
  std::ifstream in(FixtureDir() + "MANIFEST.tsv");
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) cells.push_back(cell);
    cells.resize(5);
    rows[cells[0]].push_back({cells[1], cells[2], cells[3], cells[4]});
  }
  return rows;
}

class StdioFile : public reader::Source {
 public:
  explicit StdioFile(std::FILE* f) : f_(f) {
    std::fseek(f_, 0, SEEK_END);
    size_ = static_cast<std::uint64_t>(std::ftell(f_));
  }
  ~StdioFile() override { std::fclose(f_); }
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) override {
    if (offset > size_ || size > size_ - offset) return false;
    std::fseek(f_, static_cast<long>(offset), SEEK_SET);
    return std::fread(data, 1, size, f_) == size;
  }

 private:
  std::FILE* f_;
  std::uint64_t size_ = 0;
};

class StdioFileSystem : public reader::FileSystem {
 public:
  std::unique_ptr<reader::Source> Open(const std::string& path) override {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    return std::make_unique<StdioFile>(f);
  }
  bool Exists(const std::string& path) override {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
  }
};

class CollectingSink : public reader::Sink {
 public:
  bool Write(const std::uint8_t* data, std::size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  std::vector<std::uint8_t> bytes;
};

inline std::string Slashed(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// Manifest rows that are not this reader's truth, and why.
struct ManifestException {
  const char* archive;
  const char* member;
  const char* why;
};
inline constexpr ManifestException kNotOurs[] = {
    {"rar5_multiarchive.part01.rar", "home/antek/temp/build/unrar5/libarchive/bin/bsdcat_test",
     "continues into part02, which bsdtar was not given: it wrote zeros; ours passes the member's CRC"},
    {"rar5_zip_in_rar.rar", "THIS_IS_INSIDE_THE_ZIP.txt", "a member of the ZIP inside, not of the RAR"},
    {"rar_unbound_staticdata.rar", "poc_b76.txt",
     "its only filter refuses its own parameters: bsdtar writes the filter's blank memory, we answer bad data"},
};

// Rows that hold bsdtar's own wrong bytes: the member's PPMd and LZ blocks are where bsdtar
// goes astray (from byte 32,769 on, and it reports a CRC error), and the manifest kept the
// first 64 MiB of what it wrote. The archive's own checksum is the truth here: the member is
// read whole, all 241,647,978 bytes its header declares, and passes its CRC-32.
inline constexpr ManifestException kOracleWrong[] = {
    {"rar_ppmd_lzss_conversion.rar", "ppmd_lzss_conversion_test.txt", "bsdtar fails the CRC; ours passes it"},
    {"rar_multivolume.part0001.rar", "ppmd_lzss_conversion_test.txt", "the same member over four volumes"},
};

template <std::size_t N>
bool Lists(const ManifestException (&table)[N], const std::string& archive, const std::string& member) {
  for (const auto& e : table) {
    if (archive == e.archive && member == e.member) return true;
  }
  return false;
}
inline bool IsException(const std::string& archive, const std::string& member) {
  return Lists(kNotOurs, archive, member);
}
inline bool IsOracleWrong(const std::string& archive, const std::string& member) {
  return Lists(kOracleWrong, archive, member);
}

// bsdtar shows a member's file-version record as ";N" after its name; the stored name has none.
inline std::string StoredName(const std::string& manifest_name) {
  const std::size_t semicolon = manifest_name.rfind(';');
  return semicolon == std::string::npos ? manifest_name : manifest_name.substr(0, semicolon);
}

inline std::vector<std::string> RarFixtures() {
  std::vector<std::string> names;
  DIR* dir = opendir(FixtureDir().c_str());
  if (!dir) return names;
  while (dirent* d = readdir(dir)) {
    const std::string name = d->d_name;
    if (name.rfind("rar", 0) == 0) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zarnkit::rar::test
