/*
 * Bit input, canonical Huffman decoding, x86 address filtering and the output window used by the
 * RAR decoders. BitInput holds packed bytes pulled from a PackedSource, moves the unread tail to
 * the front on Refill and zero-pads past the data. HuffmanTable turns code lengths into canonical
 * codes with a quick table for short codes, and ReadCodeLengths reads a table's lengths through a
 * 20-symbol pre-code. Window is a ring that matches are copied into. Flush moves its bytes to the
 * member's sink, applying pending filters once their blocks are decoded. BeginMember precedes each
 * member and Finish ends it.
 */
#include "plugins/unrar/lz_core.h"

#include <algorithm>
#include <cstring>

namespace zarnkit::rar {

// A null source counts as already exhausted, so the buffer stays empty but zero-padded.
void BitInput::Reset(PackedSource* source) {
  source_ = source;
  source_done_ = source == nullptr;
  if (buf_.size() != kChunk + kPad) buf_.assign(kChunk + kPad, 0);
  std::memset(buf_.data(), 0, kPad);
  size_ = 0;
  pos_ = 0;
  base_bits_ = 0;
  Fill();
}

// Bytes before the one holding pos_ are dropped, and base_bits_ grows by the dropped bits so
// base_bits_ + pos_ still counts from the stream start. Example: pos_ 8003 and size_ 1200 keep
// from byte 1000, so 200 bytes move to the front and pos_ becomes 3. The min with size_ covers
// pos_ past the data.
void BitInput::Refill() {
  const std::size_t keep_from = std::min(pos_ >> 3, size_);
  const std::size_t kept = size_ - keep_from;
  std::memmove(buf_.data(), buf_.data() + keep_from, kept);
  base_bits_ += std::uint64_t(keep_from) * 8;
  pos_ -= keep_from * 8;
  size_ = kept;
  while (size_ < kChunk && !source_done_) {
    const std::size_t got = source_->Pull(buf_.data() + size_, kChunk - size_);
    if (got == 0) source_done_ = true;
    size_ += got;
  }
  std::memset(buf_.data() + size_, 0, kPad);  // what peeks past the data may see
}

// Only the low 4 bits of a length count, and 0 means unused. Example: lengths {2,1,2} give symbol
// 1 code 0 (limit 0x8000), and symbols 0 and 2 codes 10 and 11 (first_code 2, first_index 1, limit
// 0x10000). limit_ holds each length's first left-aligned 16-bit value past its codes.
void HuffmanTable::Build(const std::uint8_t* lengths, unsigned count) {
  count = std::min(count, kMaxSymbols);
  unsigned per_length[17] = {};
  for (unsigned i = 0; i < count; ++i) ++per_length[lengths[i] & 15];
  per_length[0] = 0;
  std::uint32_t code = 0;
  unsigned index = 0;
  limit_[0] = 0;
  for (unsigned len = 1; len <= 15; ++len) {
    first_code_[len] = code;
    first_index_[len] = index;
    code += per_length[len];
    index += per_length[len];
    limit_[len] = code << (16 - len);  // may pass 0x10000 for an over-full code; harmless
    code <<= 1;
  }
  limit_[16] = 0xFFFFFFFFu;
  used_ = index;
  unsigned next[17];
  std::memcpy(next, first_index_, sizeof(next));
  for (unsigned i = 0; i < count; ++i) {
    const unsigned len = lengths[i] & 15;
    if (len != 0) sorted_[next[len]++] = static_cast<std::uint16_t>(i);
  }
  // Each kQuickBits prefix, zero-extended to 16 bits, takes the shortest length whose limit lies
  // above it. A prefix no short code covers keeps length kQuickBits and symbol 0.
  for (std::uint32_t prefix = 0; prefix < (1u << kQuickBits); ++prefix) {
    const std::uint32_t bits = prefix << (16 - kQuickBits);
    Quick q{kQuickBits, 0};
    for (unsigned len = 1; len <= kQuickBits; ++len) {
      if (bits < limit_[len]) {
        const std::uint32_t idx = first_index_[len] + ((bits >> (16 - len)) - first_code_[len]);
        q = {static_cast<std::uint8_t>(len), idx < used_ ? sorted_[idx] : std::uint16_t(0)};
        break;
      }
    }
    quick_[prefix] = q;
  }
}

// bits is a left-aligned 16-bit peek. The first longer length whose limit exceeds it is used, or
// 15 if none does; that many bits are consumed. An index past used_ (incomplete code) yields
// symbol 0.
unsigned HuffmanTable::DecodeSlow(BitInput& in, std::uint32_t bits) const {
  unsigned len = 15;
  for (unsigned l = kQuickBits + 1; l < 15; ++l) {
    if (bits < limit_[l]) {
      len = l;
      break;
    }
  }
  in.Skip(len);
  const std::uint32_t offset = (bits >> (16 - len)) - first_code_[len];
  const std::uint64_t idx = std::uint64_t(first_index_[len]) + offset;
  return idx < used_ ? sorted_[idx] : 0;
}

// In the pre-code, 15 followed by n gives n+2 zeros, or one 15 when n is 0. Symbols 0-15 are
// lengths, added mod 16 to previous when given. 16/17 repeat the last length 3-10 or 11-138 times,
// and 18/19 write that many zeros. Runs stop at count. A repeat at position 0 or an overrun
// returns false.
bool ReadCodeLengths(BitInput& in, std::uint8_t* lengths, unsigned count, const std::uint8_t* previous) {
  in.Fill();
  std::uint8_t pre_lengths[20];
  for (unsigned i = 0; i < 20;) {
    const std::uint8_t len = std::uint8_t(in.Bits(4));
    if (len == 15) {
      unsigned zeros = in.Bits(4);
      if (zeros == 0) {
        pre_lengths[i++] = 15;
      } else {
        for (zeros += 2; zeros > 0 && i < 20; --zeros) pre_lengths[i++] = 0;
      }
    } else {
      pre_lengths[i++] = len;
    }
  }
  HuffmanTable pre;
  pre.Build(pre_lengths, 20);
  for (unsigned i = 0; i < count;) {
    if (in.Overrun()) return false;
    const unsigned n = pre.Decode(in);
    if (n < 16) {
      lengths[i] = std::uint8_t(previous ? (n + previous[i]) & 15 : n);
      ++i;
    } else if (n < 18) {
      if (i == 0) return false;
      unsigned repeat = n == 16 ? in.Bits(3) + 3 : in.Bits(7) + 11;
      for (; repeat > 0 && i < count; --repeat, ++i) lengths[i] = lengths[i - 1];
    } else {
      unsigned zeros = n == 18 ? in.Bits(3) + 3 : in.Bits(7) + 11;
      for (; zeros > 0 && i < count; --zeros) lengths[i++] = 0;
    }
  }
  return !in.Overrun();
}

// After each E8 (or E9 when e9) byte, the 4-byte operand is turned back from absolute to relative
// using offset = position after the opcode + file_offset, mod 16 MiB when wrap_offset. Example: at
// pos 10 with file_offset 0, 0x100 becomes 0xF6. A negative address whose sum with offset is
// non-negative gets kFileSize added.
void UndoX86Addresses(std::uint8_t* data, std::uint32_t size, std::uint32_t file_offset, bool e9, bool wrap_offset) {
  constexpr std::uint32_t kFileSize = 0x1000000;
  for (std::uint32_t pos = 0; pos + 4 < size;) {
    const std::uint8_t b = data[pos++];
    if (b != 0xE8 && !(e9 && b == 0xE9)) continue;
    const std::uint32_t offset = wrap_offset ? (pos + file_offset) % kFileSize : pos + file_offset;
    const std::uint32_t addr = Get32Le(data + pos);
    if (addr & 0x80000000u) {
      if (((addr + offset) & 0x80000000u) == 0) Put32Le(data + pos, addr + kFileSize);
    } else if ((addr - kFileSize) & 0x80000000u) {
      Put32Le(data + pos, addr - offset);
    }
    pos += 4;
  }
}

// Doubles from minimum until size reaches value or maximum. Example: minimum 0x10000 and value
// 300000 give 0x80000.
std::size_t WindowSizeFor(std::uint64_t value, std::size_t minimum, std::size_t maximum) {
  std::size_t size = minimum;
  while (size < value && size < maximum) size <<= 1;
  return size;
}

// mask_ = size-1 serves as an index mask, so size must be a power of two. The old ring is freed
// even when the new allocation fails.
bool Window::Allocate(std::size_t size) {
  std::free(ring_);
  // calloc: the pages of a large ring are only touched where the data reaches them.
  ring_ = static_cast<std::uint8_t*>(std::calloc(size, 1));
  if (!ring_) {
    size_ = 0;
    return false;
  }
  size_ = size;
  mask_ = size - 1;
  flush_at_ = size / 2;
  unp_ = written_ = member_start_ = 0;
  filters_.clear();
  return true;
}

// Starting at the current unp_ keeps earlier bytes in the ring for matches, but they are never
// emitted as this member's.
void Window::BeginMember(reader::Sink* sink, std::uint64_t size, bool size_known, FilterProc filter_proc,
                         bool chain_filters) {
  sink_ = sink;
  member_size_ = size;
  size_known_ = size_known;
  member_start_ = unp_;
  written_ = unp_;
  sink_failed_ = false;
  filter_proc_ = filter_proc;
  chain_filters_ = chain_filters;
  filters_.clear();
}

// The byte-by-byte forward copy repeats the pattern when the match overlaps. Example: distance 1
// and length 5 write the previous byte five times. The last branch masks each index where a run
// wraps.
void Window::CopyMatch(std::uint64_t distance, std::uint32_t length) {
  const std::size_t dst = unp_ & mask_;
  const std::size_t src = (unp_ - distance) & mask_;
  if (dst + length <= size_ && src + length <= size_) {
    std::uint8_t* d = ring_ + dst;
    const std::uint8_t* s = ring_ + src;
    if (distance >= length) {
      std::memmove(d, s, length);
    } else {
      for (std::uint32_t i = 0; i < length; ++i) d[i] = s[i];
    }
  } else {
    for (std::uint32_t i = 0; i < length; ++i) ring_[(dst + i) & mask_] = ring_[(src + i) & mask_];
  }
  unp_ += length;
}

// Example: member_start_ 100, at 90, size 30 gives cut 10, so 20 bytes are written at offset 0.
// With member_size_ 15, only 15 of them go out. After one failed Write, nothing more is written.
void Window::Emit(const std::uint8_t* data, std::uint64_t at, std::size_t size) {
  // Clamp to the member: bytes before its start or past its size are not its own.
  if (at < member_start_) {
    const std::uint64_t cut = member_start_ - at;
    if (cut >= size) return;
    data += cut;
    size -= static_cast<std::size_t>(cut);
    at = member_start_;
  }
  std::uint64_t offset = at - member_start_;
  if (size_known_) {
    if (offset >= member_size_) return;
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, member_size_ - offset));
  }
  if (size == 0) return;
  if (sink_ && !sink_failed_ && !sink_->Write(data, size)) sink_failed_ = true;
}

// Runs end at the ring's end, so a wrapping span goes out in two pieces.
void Window::WritePlain(std::uint64_t from, std::uint64_t to) {
  while (from < to) {
    const std::size_t at = from & mask_;
    const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(to - from, size_ - at));
    Emit(ring_ + at, from, run);
    from += run;
  }
}

// Filters run in order. Plain bytes before a filter go out first, and the loop stops at a filter
// whose block is not fully decoded. The block is copied from the ring in up to two runs. Further
// filters on the same block are applied to the previous one's output. A null result emits nothing,
// yet written_ still passes the block.
bool Window::Flush() {
  while (!filters_.empty()) {
    PendingFilter& f = filters_.front();
    if (f.start < written_) {  // overlaps bytes already out: cannot be applied
      filters_.pop_front();
      continue;
    }
    if (f.start >= unp_) break;
    WritePlain(written_, f.start);
    written_ = f.start;
    if (f.start + f.length > unp_) break;  // the block is not decoded yet
    block_.resize(f.length);
    for (std::uint32_t i = 0; i < f.length;) {
      const std::size_t at = (f.start + i) & mask_;
      const std::uint32_t run = static_cast<std::uint32_t>(std::min<std::uint64_t>(f.length - i, size_ - at));
      std::memcpy(block_.data() + i, ring_ + at, run);
      i += run;
    }
    const std::uint32_t offset = static_cast<std::uint32_t>(f.start - member_start_);
    const std::uint8_t* out = filter_proc_ ? filter_proc_(f, block_.data(), f.length, offset, filtered_) : block_.data();
    const PendingFilter done = f;
    filters_.pop_front();
    while (chain_filters_ && out && !filters_.empty() && filters_.front().start == done.start &&
           filters_.front().length == done.length) {
      if (out != block_.data()) std::memcpy(block_.data(), out, done.length);
      out = filter_proc_(filters_.front(), block_.data(), done.length, offset, filtered_);
      filters_.pop_front();
    }
    if (out) Emit(out, done.start, done.length);
    written_ = done.start + done.length;
  }
  // A pending filter's bytes stay in the ring until its block is filtered. The max keeps end from
  // moving back before written_.
  const std::uint64_t end = filters_.empty() ? unp_ : std::min(unp_, std::max(written_, filters_.front().start));
  WritePlain(written_, end);
  written_ = end;
  return !sink_failed_;
}

// Filters still pending are discarded, so their bytes go out unfiltered.
bool Window::Finish() {
  Flush();
  filters_.clear();
  WritePlain(written_, unp_);
  written_ = unp_;
  return !sink_failed_;
}

}  // namespace zarnkit::rar
