// What the archive readers read from and write to, kept abstract so their format code is
// platform-free: the plug-ins give them files (win32_file_io.h), the tests and fuzz targets
// memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_view.h"

namespace zarnkit::reader {

class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads exactly size bytes at offset; false when they are not all there.
  virtual bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) = 0;
};

// A little-endian value of 1 to 8 bytes at offset, read through the bounds-checked view;
// nothing when its bytes are not all there.
std::optional<std::uint64_t> ReadLe(Source& source, std::uint64_t offset, std::size_t width);
inline std::optional<std::uint32_t> ReadLe32(Source& source, std::uint64_t offset) {
  const auto value = ReadLe(source, offset, 4);
  return value ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*value)) : std::nullopt;
}
inline std::optional<std::uint16_t> ReadLe16(Source& source, std::uint64_t offset) {
  const auto value = ReadLe(source, offset, 2);
  return value ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*value)) : std::nullopt;
}

class Sink {
 public:
  virtual ~Sink() = default;
  virtual bool Write(const std::uint8_t* data, std::size_t size) = 0;
};

class MemorySource final : public Source {
 public:
  explicit MemorySource(tuvora::ByteView bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override {
    const auto part = bytes_.Slice(offset, size);
    if (!part) return false;
    if (size) std::memcpy(out, part->data(), size);
    return true;
  }

 private:
  tuvora::ByteView bytes_;
};

class MemorySink final : public Sink {
 public:
  bool Write(const std::uint8_t* data, std::size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  std::vector<std::uint8_t> bytes;
};

// Opens files by name, for a reader whose archive spans several files (its volumes).
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // nullptr when there is no such file or it cannot be read.
  virtual std::unique_ptr<Source> Open(const std::string& path) = 0;
  virtual bool Exists(const std::string& path) = 0;
};

// Named byte arrays: the files of the tests, fuzz targets and benchmarks.
class MemoryFileSystem final : public FileSystem {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::unique_ptr<Source> Open(const std::string& path) override {
    const auto found = files.find(path);
    if (found == files.end()) return nullptr;
    return std::make_unique<MemorySource>(tuvora::ByteView(found->second.data(), found->second.size()));
  }
  bool Exists(const std::string& path) override { return files.count(path) != 0; }
};

// Several sources read as one, one after another (the parts of a split archive).
class ConcatenatedSource final : public Source {
 public:
  void Append(std::unique_ptr<Source> part) {
    starts_.push_back(size_);
    size_ += part->Size();
    parts_.push_back(std::move(part));
  }
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override;

 private:
  std::vector<std::unique_ptr<Source>> parts_;
  std::vector<std::uint64_t> starts_;
  std::uint64_t size_ = 0;
};

// Small reads through one window of a source: the headers (and, for small members, the data)
// of many members lie close together, and one read serves many of them. A read larger than
// half the window goes to the source itself.
class WindowedSource final : public Source {
 public:
  WindowedSource(Source& source, std::size_t window) : source_(source), window_size_(window) {}
  std::uint64_t Size() const override { return source_.Size(); }
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override;

 private:
  Source& source_;
  std::size_t window_size_;
  std::vector<std::uint8_t> window_;
  std::uint64_t start_ = 0;
};

// Discards what it is given (skipping a member that must still be decoded, fuzzing).
class NullSink final : public Sink {
 public:
  bool Write(const std::uint8_t*, std::size_t size) override {
    written += size;
    return true;
  }
  std::uint64_t written = 0;
};

// The expansion bounds every reader applies while it writes one member.
struct ExpansionBound {
  std::uint64_t packed = 0;    // bytes of packed data the member declares
  std::uint64_t produced = 0;  // bytes written so far
  // False once the member has written more than the member cap or expanded past the ratio.
  bool Allows(std::uint64_t more);
};

}  // namespace zarnkit::reader
