// A file system of named byte arrays in memory: the reader's tests and fuzz targets open
// archives (and their volumes) through it.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugins/unrar/rar_archive.h"

namespace zarnkit::rar {

class MemoryFile : public InputFile {
 public:
  explicit MemoryFile(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) override {
    if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
    if (size) std::memcpy(data, bytes_.data() + offset, size);
    return true;
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
};

class MemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::unique_ptr<InputFile> Open(const std::string& path) override {
    const auto it = files.find(path);
    if (it == files.end()) return nullptr;
    return std::make_unique<MemoryFile>(it->second);
  }
  bool Exists(const std::string& path) override { return files.count(path) != 0; }
};

// Counts what would be written (fuzz targets, benchmarks).
class CountingSink : public ByteSink {
 public:
  bool Put(const std::uint8_t*, std::size_t size) override {
    total += size;
    return true;
  }
  std::uint64_t total = 0;
};

}  // namespace zarnkit::rar
