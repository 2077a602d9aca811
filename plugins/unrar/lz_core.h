// Pieces both RAR decompressors share: the bit reader over a pulled byte stream, the
// canonical Huffman tables, and the sliding window that writes decoded bytes out in
// absolute stream positions (so filter blocks never depend on where the ring wraps).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "plugins/reader_io/reader_io.h"

namespace zarnkit::rar {

// Where packed bytes come from: answers how many bytes it put into dst, 0 at the end.
class PackedSource {
 public:
  virtual ~PackedSource() = default;
  virtual std::size_t Pull(std::uint8_t* dst, std::size_t size) = 0;
};

// MSB-first bit reader. The buffer is refilled from the source when the read position
// comes near its end and is zero-padded past the data, so peeks never leave it; Overrun()
// tells a stream that was read past its last bit.
class BitInput {
 public:
  static constexpr std::size_t kChunk = 1 << 18;
  static constexpr std::size_t kRefillMargin = 4096;
  static constexpr std::size_t kPad = 64;

  void Reset(PackedSource* source);
  // Keeps at least kRefillMargin bytes ahead of the read position while the source has them.
  void Fill() {
    if ((pos_ >> 3) + kRefillMargin > size_ && !source_done_) Refill();
  }
  std::uint32_t Peek16() const {
    const std::size_t p = pos_ >> 3;
    if (p + 3 > size_ + kPad) return 0;
    const std::uint32_t v = (std::uint32_t(buf_[p]) << 16) | (std::uint32_t(buf_[p + 1]) << 8) | buf_[p + 2];
    return (v >> (8 - (pos_ & 7))) & 0xFFFF;
  }
  std::uint32_t Peek32() const {
    const std::size_t p = pos_ >> 3;
    if (p + 5 > size_ + kPad) return 0;
    const std::uint64_t v = (std::uint64_t(buf_[p]) << 32) | (std::uint64_t(buf_[p + 1]) << 24) |
                            (std::uint64_t(buf_[p + 2]) << 16) | (std::uint64_t(buf_[p + 3]) << 8) | buf_[p + 4];
    return static_cast<std::uint32_t>(v >> (8 - (pos_ & 7)));
  }
  void Skip(unsigned bits) { pos_ += bits; }
  // n (1..16) bits as a number.
  std::uint32_t Bits(unsigned n) {
    const std::uint32_t v = Peek16() >> (16 - n);
    pos_ += n;
    return v;
  }
  void AlignByte() { pos_ = (pos_ + 7) & ~std::size_t(7); }
  // Bit position counted from the first byte of the stream.
  std::uint64_t StreamBit() const { return base_bits_ + pos_; }
  bool Overrun() const { return source_done_ && pos_ > size_ * 8; }

 private:
  void Refill();

  std::vector<std::uint8_t> buf_;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  std::uint64_t base_bits_ = 0;
  PackedSource* source_ = nullptr;
  bool source_done_ = true;
};

// Canonical Huffman decoding table of up to kMaxSymbols symbols, code lengths 1..15.
// A length table that does not describe a complete code still decodes deterministically
// (every decode consumes at least one bit), it just gives wrong symbols.
class HuffmanTable {
 public:
  static constexpr unsigned kMaxSymbols = 306;
  void Build(const std::uint8_t* lengths, unsigned count);
  unsigned Decode(BitInput& in) const {
    const std::uint32_t bits = in.Peek16();
    if (bits < limit_[kQuickBits]) {
      const Quick& q = quick_[bits >> (16 - kQuickBits)];
      in.Skip(q.length);
      return q.symbol;
    }
    return DecodeSlow(in, bits);
  }

 private:
  static constexpr unsigned kQuickBits = 10;
  struct Quick {
    std::uint8_t length;
    std::uint16_t symbol;
  };
  unsigned DecodeSlow(BitInput& in, std::uint32_t bits) const;

  std::uint32_t limit_[17] = {};      // left-aligned end of the codes of each length
  std::uint32_t first_code_[17] = {};
  std::uint32_t first_index_[17] = {};
  std::uint16_t sorted_[kMaxSymbols] = {};
  unsigned used_ = 0;
  Quick quick_[1 << kQuickBits] = {};
};

// The four tables of an LZ block: literals and lengths, distance slots, low distance bits,
// repeat lengths, built from one run of code lengths in that order.
struct LzTables {
  HuffmanTable literals, distances, low_distances, repeats;
  void Build(const std::uint8_t* lengths, unsigned main, unsigned distance, unsigned low, unsigned repeat) {
    literals.Build(lengths, main);
    distances.Build(lengths + main, distance);
    low_distances.Build(lengths + main + distance, low);
    repeats.Build(lengths + main + distance + low, repeat);
  }
};

// Reads the code lengths of both formats: twenty 4-bit pre-code lengths (15 then a zero-run
// count), then count lengths in that pre-code with repeat (16, 17) and zero-run (18, 19)
// codes. A plain length n is n itself, or (n + previous[i]) & 15 when previous is given.
// false on a damaged table or a stream that ran out.
bool ReadCodeLengths(BitInput& in, std::uint8_t* lengths, unsigned count, const std::uint8_t* previous);

inline std::uint32_t Get32Le(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}
inline void Put32Le(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

// The x86 call (E8) and jump (E9, when e9) fix-up both formats use: absolute addresses
// back to relative ones. wrap_offset: positions count modulo 16 MiB (RAR 5).
void UndoX86Addresses(std::uint8_t* data, std::uint32_t size, std::uint32_t file_offset, bool e9, bool wrap_offset);

// A filter block waiting in the window: [start, start + length) in stream positions.
struct PendingFilter {
  std::uint64_t start = 0;
  std::uint32_t length = 0;
  int type = 0;
  std::uint32_t regs[7] = {};  // parameters (channels, width, ...) per filter type
};

// Applies one filter in place or into out; answers the filtered bytes (data or out), or
// nullptr when the filter refuses its block. file_offset: the block's position in the member.
using FilterProc = const std::uint8_t* (*)(const PendingFilter& filter, std::uint8_t* data, std::uint32_t size,
                                           std::uint32_t file_offset, std::vector<std::uint8_t>& out);

// The sliding window. Positions are absolute since the window was set up; the ring only
// maps them to memory. Bytes are written out to the sink clamped to the member's size.
class Window {
 public:
  Window() = default;
  ~Window() { std::free(ring_); }
  // It owns its ring: a copy would free it twice.
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  // false when the memory cannot be had.
  bool Allocate(std::size_t size);
  std::size_t Size() const { return size_; }
  bool Allocated() const { return ring_ != nullptr; }

  // Starts a member at the current position.
  // chain_filters: a filter on the very block another one just produced runs on its output.
  void BeginMember(reader::Sink* sink, std::uint64_t size, bool size_known, FilterProc filter_proc, bool chain_filters);
  // Writes out what is decoded (filters that are complete applied); false on a sink failure.
  bool Flush();
  // Writes out everything at the member's end; filters still open are dropped.
  bool Finish();
  // Whether the member has all its bytes.
  bool MemberDone() const { return size_known_ && unp_ - member_start_ >= member_size_; }
  // Whether the decoder must flush before the next symbol.
  bool NeedsFlush() const { return unp_ - written_ > flush_at_; }
  // After a flush: unflushed bytes still crowd the ring (an open filter too big for it).
  bool Jammed() const { return unp_ - written_ > size_ - kMaxMatch; }

  void PutByte(std::uint8_t b) { ring_[unp_++ & mask_] = b; }
  void CopyMatch(std::uint64_t distance, std::uint32_t length);

  std::uint64_t Position() const { return unp_; }
  std::deque<PendingFilter>& Filters() { return filters_; }

  static constexpr std::size_t kMaxMatch = 0x2000;

 private:
  void WritePlain(std::uint64_t from, std::uint64_t to);
  void Emit(const std::uint8_t* data, std::uint64_t at, std::size_t size);

  std::uint8_t* ring_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mask_ = 0;
  std::size_t flush_at_ = 0;
  std::uint64_t unp_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t member_start_ = 0;
  std::uint64_t member_size_ = 0;
  bool size_known_ = true;
  reader::Sink* sink_ = nullptr;
  bool sink_failed_ = false;
  FilterProc filter_proc_ = nullptr;
  bool chain_filters_ = false;
  std::deque<PendingFilter> filters_;
  std::vector<std::uint8_t> block_;
  std::vector<std::uint8_t> filtered_;
};

// Smallest power of two >= value, at least minimum, at most maximum (a power of two).
std::size_t WindowSizeFor(std::uint64_t value, std::size_t minimum, std::size_t maximum);

}  // namespace zarnkit::rar
