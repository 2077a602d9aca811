// RAR 5 LZ decoding: blocks with their own header and optional new tables, literals,
// matches with four repeated distances, and the delta, x86 and ARM filters.
#include <algorithm>
#include <cstring>

#include "engine/api/limits.h"
#include "plugins/unrar/unpack.h"

namespace zarnkit::rar {
namespace {

// Symbol counts of the four code tables; all 430 code lengths (306+64+16+44) are read as one run
// and then split among the tables in this order.
constexpr unsigned kMainSymbols = 306, kDistanceSlots = 64, kLowDistanceSymbols = 16, kRepeatSymbols = 44;
constexpr unsigned kTableSize = kMainSymbols + kDistanceSlots + kLowDistanceSymbols + kRepeatSymbols;

// Returns where the filtered bytes are: the same buffer for the x86 and ARM kinds, which change it
// in place; `out` for delta; nullptr for any other type.
const std::uint8_t* ApplyFilter50(const PendingFilter& filter, std::uint8_t* data, std::uint32_t size,
                                  std::uint32_t file_offset, std::vector<std::uint8_t>& out) {
  switch (filter.type) {
    case kFilter5E8:
    case kFilter5E8E9:
      UndoX86Addresses(data, size, file_offset, filter.type == kFilter5E8E9, true);
      return data;
    case kFilter5Arm:
      // Each 4-byte word whose top byte is 0xEB has its 24-bit field reduced by the word's index,
      // (file_offset+pos)/4, wrapping in 24 bits. Example: field 0x10 at pos 8 and file_offset 0
      // becomes 0x0E.
      for (std::uint32_t pos = 0; pos + 3 < size; pos += 4) {
        std::uint8_t* d = data + pos;
        if (d[3] != 0xEB) continue;  // BL with the "always" condition
        std::uint32_t offset = d[0] | d[1] << 8 | d[2] << 16;
        offset -= (file_offset + pos) / 4;
        d[0] = std::uint8_t(offset);
        d[1] = std::uint8_t(offset >> 8);
        d[2] = std::uint8_t(offset >> 16);
      }
      return data;
    case kFilter5Delta: {
      const std::uint32_t channels = filter.regs[0];
      out.resize(size);
      std::uint32_t src = 0;
      // The input holds the channels one after another, and each output byte is the previous byte
      // of its channel minus the next input byte. With 2 channels and size 4, data[0..1] fill
      // out[0] and out[2], and data[2..3] fill out[1] and out[3].
      for (std::uint32_t ch = 0; ch < channels; ++ch) {
        std::uint8_t prev = 0;
        for (std::uint32_t dst = ch; dst < size; dst += channels) out[dst] = prev = std::uint8_t(prev - data[src++]);
      }
      return out.data();
    }
    default:
      return nullptr;
  }
}

std::uint32_t SlotToLength(BitInput& in, unsigned slot) {
  // Slots 0-7 are the lengths 2-9. A higher slot gives a base plus `bits` raw bits: slot 9 has
  // bits=1 and base 2+(5<<1)=12, so the length is 12 or 13.
  if (slot < 8) return 2 + slot;
  const unsigned bits = slot / 4 - 1;
  return 2 + ((4 | (slot & 3)) << bits) + in.Bits(bits);
}

}  // namespace

bool Unpack50::ReadBlockHeader(BitInput& in, BlockHeader& header) {
  in.AlignByte();
  in.Fill();
  const std::uint32_t flags = in.Bits(8);
  // Bits 3-4 of the flags give 1-3 size bytes; the value 3 (4 bytes) is refused.
  const unsigned size_bytes = ((flags >> 3) & 3) + 1;
  if (size_bytes == 4) return false;
  const std::uint32_t check = in.Bits(8);
  std::uint32_t size = 0;
  for (unsigned i = 0; i < size_bytes; ++i) size |= in.Bits(8) << (8 * i);
  if (in.Overrun()) return false;
  // The check byte must equal 0x5A XORed with the flags and each size byte.
  if (std::uint8_t(0x5A ^ flags ^ size ^ (size >> 8) ^ (size >> 16)) != check) return false;
  const std::uint64_t start = in.StreamBit();  // byte aligned
  // The last size byte holds only (flags&7)+1 bits. With size 2 and flags&7 of 3, the end is
  // start+8+4 bits. A size of 0 ends the block where it starts.
  header.end_bit = size == 0 ? start : start + (std::uint64_t(size) - 1) * 8 + ((flags & 7) + 1);
  header.tables = (flags & 0x80) != 0;
  header.last = (flags & 0x40) != 0;
  return true;
}

bool Unpack50::ReadTables(BitInput& in) {
  std::uint8_t lengths[kTableSize];
  if (!ReadCodeLengths(in, lengths, kTableSize, nullptr)) return false;
  tables_.Build(lengths, kMainSymbols, kDistanceSlots, kLowDistanceSymbols, kRepeatSymbols);
  tables_read_ = true;
  return true;
}

bool Unpack50::ReadFilter(BitInput& in, Window& window) {
  auto read_number = [&in]() {
    const unsigned bytes = in.Bits(2) + 1;
    std::uint32_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value |= in.Bits(8) << (8 * i);
    return value;
  };
  PendingFilter filter;
  const std::uint32_t start = read_number();
  filter.length = read_number();
  filter.type = int(in.Bits(3));
  // Delta filters carry a channel count of 1-32.
  if (filter.type == kFilter5Delta) filter.regs[0] = in.Bits(5) + 1;
  if (filter.type > kFilter5Arm) return false;
  // An over-long filter is read but dropped: a length of 0 is never queued.
  if (filter.length > limits::kMaxRar5FilterBlock) filter.length = 0;
  filter.start = window.Position() + start;
  auto& filters = window.Filters();
  // A full queue gets one flush so the window can apply pending filters; if it is still full,
  // decoding fails.
  if (filters.size() >= limits::kMaxRar5PendingFilters) {
    window.Flush();
    if (filters.size() >= limits::kMaxRar5PendingFilters) return false;
  }
  if (filter.length > 0) filters.push_back(filter);
  return true;
}

UnpackResult Unpack50::Decode(BitInput& in, Window& window, bool solid) {
  // A solid member keeps the tables, distance history and last length of the previous member.
  if (!solid) {
    tables_read_ = false;
    std::fill(std::begin(old_distance_), std::end(old_distance_), 0);
    last_length_ = 0;
  }
  BlockHeader block;
  if (!ReadBlockHeader(in, block)) return UnpackResult::kBadData;
  if (block.tables && !ReadTables(in)) return UnpackResult::kBadData;
  if (!tables_read_) return UnpackResult::kBadData;
  for (;;) {
    in.Fill();
    if (in.Overrun()) return UnpackResult::kBadData;
    bool member_end = false;
    // Loops because a new block may be empty and end at once.
    while (in.StreamBit() >= block.end_bit) {
      if (block.last) {
        member_end = true;
        break;
      }
      if (!ReadBlockHeader(in, block)) return UnpackResult::kBadData;
      if (block.tables && !ReadTables(in)) return UnpackResult::kBadData;
      if (!tables_read_) return UnpackResult::kBadData;
      in.Fill();
    }
    if (member_end || window.MemberDone()) break;
    if (window.NeedsFlush()) {
      if (!window.Flush()) return UnpackResult::kWriteFailed;
      if (window.Jammed()) return UnpackResult::kBadData;
    }
    const unsigned main = tables_.literals.Decode(in);
    if (main < 256) {
      window.PutByte(std::uint8_t(main));
      continue;
    }
    // Main symbols: below 256 a literal, 256 a filter, 257 the last match again, 258-261 an old
    // distance, 262 and up a new match.
    if (main >= 262) {
      std::uint32_t length = SlotToLength(in, main - 262);
      const unsigned slot = tables_.distances.Decode(in);
      std::uint64_t distance = 1;
      unsigned bits = 0;
      // Slots 0-3 are distances 1-4. Otherwise slot 5 has bits=1 and base 1+(3<<1)=7, so the
      // distance is 7 or 8.
      if (slot < 4) {
        distance += slot;
      } else {
        bits = slot / 2 - 1;
        distance += std::uint64_t(2 | (slot & 1)) << bits;
      }
      // With 4 or more extra bits, the low 4 come from the low-distance table and only bits-4 are
      // read raw.
      if (bits >= 4) {
        if (bits > 4) {
          distance += std::uint64_t(in.Peek32() >> (36 - bits)) << 4;
          in.Skip(bits - 4);
        }
        distance += tables_.low_distances.Decode(in);
      } else if (bits > 0) {
        distance += in.Peek32() >> (32 - bits);
        in.Skip(bits);
      }
      // Longer distances add 1 to 3 to the length, at thresholds 0x100, 0x2000 and 0x40000.
      if (distance > 0x100) {
        ++length;
        if (distance > 0x2000) {
          ++length;
          if (distance > 0x40000) ++length;
        }
      }
      old_distance_[3] = old_distance_[2];
      old_distance_[2] = old_distance_[1];
      old_distance_[1] = old_distance_[0];
      old_distance_[0] = distance;
      last_length_ = length;
      window.CopyMatch(distance, length);
      continue;
    }
    if (main == 256) {
      if (!ReadFilter(in, window)) return UnpackResult::kBadData;
      continue;
    }
    if (main == 257) {
      // Before any match has been made, symbol 257 copies nothing.
      if (last_length_ != 0) window.CopyMatch(old_distance_[0], last_length_);
      continue;
    }
    const unsigned index = main - 258;
    const std::uint64_t distance = old_distance_[index];
    // The chosen distance moves to the front, and the ones before it shift back by one: index 2
    // turns [a,b,c,d] into [c,a,b,d].
    for (unsigned i = index; i > 0; --i) old_distance_[i] = old_distance_[i - 1];
    old_distance_[0] = distance;
    const std::uint32_t length = SlotToLength(in, tables_.repeats.Decode(in));
    last_length_ = length;
    window.CopyMatch(distance, length);
  }
  return window.Finish() ? UnpackResult::kOk : UnpackResult::kWriteFailed;
}

// The window asks each decoder's filters through this; Unpack50 owns its kinds.
FilterProc Filter50Proc() { return &ApplyFilter50; }

}  // namespace zarnkit::rar
