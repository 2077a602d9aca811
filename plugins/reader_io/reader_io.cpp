/*
 * Helpers for reading sources: a little-endian integer read, a bound on expanded output, a source
 * made of consecutive parts, and a source that buffers a window of another for small reads.
 */
#include "plugins/reader_io/reader_io.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/api/limits.h"

namespace zarnkit::reader {

std::optional<std::uint64_t> ReadLe(Source& source, std::uint64_t offset, std::size_t width) {
  std::array<std::uint8_t, 8> bytes{};
  // Only widths 1 to 8 fit the buffer; any other width or a failed read gives nullopt.
  if (width == 0 || width > bytes.size() || !source.ReadAt(offset, bytes.data(), width)) return std::nullopt;
  return tuvora::ByteView(bytes.data(), width).Le(0, width);
}

bool ExpansionBound::Allows(std::uint64_t more) {
  // The total keeps growing even when the answer is false.
  produced += more;
  if (produced > limits::kMaxMemberBytes) return false;
  if (produced <= limits::kExpansionRatioFloor) return true;
  // Packed 0 counts as 1 to avoid dividing by zero; packed 1000 and produced 5500 give ratio 5 by
  // integer division.
  const std::uint64_t packed_at_least_one = packed ? packed : 1;
  return produced / packed_at_least_one <= limits::kMaxExpansionRatio;
}

bool ConcatenatedSource::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  if (offset > size_ || size > size_ - offset) return false;
  // The part holding `offset`: the last one that starts at or before it.
  std::size_t part = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
  while (size > 0) {
    // Part 0 means offset lies before the first start, and an empty part gives n of 0 so the loop
    // moves on. With starts 0 and 100, offset 150 reads part index 1 from its byte 50.
    if (part == 0 || part > parts_.size()) return false;
    const std::size_t index = part - 1;
    const std::uint64_t inside = offset - starts_[index];
    const std::uint64_t left = parts_[index]->Size() - inside;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, size));
    if (n > 0 && !parts_[index]->ReadAt(inside, out, n)) return false;
    offset += n;
    out += n;
    size -= n;
    ++part;
  }
  return true;
}

bool WindowedSource::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  // Reads over half the window bypass it: with a 4096-byte window, 2049 bytes go straight to the
  // source.
  if (size > window_size_ / 2) return source_.ReadAt(offset, out, size);
  if (offset < start_ || offset - start_ > window_.size() || size > window_.size() - (offset - start_)) {
    if (offset > Size() || size > Size() - offset) return false;
    // The window is refilled starting at offset and shrinks near the end of the source, so nearby
    // reads that follow hit it.
    window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(window_size_, Size() - offset)));
    if (!source_.ReadAt(offset, window_.data(), window_.size())) {
      // A failed fill empties the window so stale bytes are never served.
      window_.clear();
      return false;
    }
    start_ = offset;
  }
  if (size) std::memcpy(out, window_.data() + (offset - start_), size);
  return true;
}

}  // namespace zarnkit::reader
