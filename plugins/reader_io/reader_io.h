// What the archive readers work over: the source and sink they share with the mail reader
// (common/source_sink.h: over files in the plug-ins, win32_file_io.h, over memory in the tests
// and fuzz targets), files opened by name for an archive's volumes, several sources read as
// one, and the expansion bound every reader applies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_view.h"
#include "common/source_sink.h"

namespace zarnkit::reader {

using tuvora::MemorySink;
using tuvora::MemorySource;
using tuvora::NullSink;
using tuvora::Sink;
using tuvora::Source;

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

// The expansion bounds every reader applies while it writes one member.
struct ExpansionBound {
  std::uint64_t packed = 0;    // bytes of packed data the member declares
  std::uint64_t produced = 0;  // bytes written so far
  // False once the member has written more than the member cap or expanded past the ratio.
  bool Allows(std::uint64_t more);
};

}  // namespace zarnkit::reader
