// What the engine's parsers read bytes from and write them to, kept abstract so their format
// code is platform-free: the archive readers and the mail reader both work over these, the
// plug-ins and the engine give them files (common/win32/files/file_io.h and the sinks of
// their own edges), the tests and fuzz targets memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "common/byte_view.h"

namespace tuvora {

class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads exactly size bytes at offset; false when they are not all there.
  virtual bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) = 0;
  // Reads up to size bytes at offset, for a reader that takes what comes (the mail reader):
  // the count read, none at or past the end (a file may give fewer before it); nothing when
  // the read fails.
  virtual std::optional<std::size_t> ReadSome(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    const std::uint64_t total = Size();
    const std::size_t n = offset < total ? static_cast<std::size_t>(std::min<std::uint64_t>(size, total - offset)) : 0;
    if (n > 0 && !ReadAt(offset, out, n)) return std::nullopt;
    return n;
  }
};

class Sink {
 public:
  virtual ~Sink() = default;
  // False when the bytes were not all taken.
  virtual bool Write(const std::uint8_t* data, std::size_t size) = 0;
  // Ends the writing (a sink that holds bytes back hands them on): false when they were not
  // all taken. A sink that was not closed is closed by its destructor.
  virtual bool Close() { return true; }
};

// A source over bytes the caller keeps alive.
class MemorySource final : public Source {
 public:
  explicit MemorySource(ByteView bytes) : bytes_(bytes) {}
  explicit MemorySource(std::string_view text)
      : bytes_(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override {
    const auto part = bytes_.Slice(offset, size);
    if (!part) return false;
    if (size) std::memcpy(out, part->data(), size);
    return true;
  }

 private:
  ByteView bytes_;
};

class MemorySink final : public Sink {
 public:
  bool Write(const std::uint8_t* data, std::size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  std::vector<std::uint8_t> bytes;
};

// Takes and drops everything, counting it (a member skipped that must still be decoded, the
// parts past a message's part cap, fuzzing).
class NullSink final : public Sink {
 public:
  bool Write(const std::uint8_t*, std::size_t size) override {
    written += size;
    return true;
  }
  std::uint64_t written = 0;
};

}  // namespace tuvora
