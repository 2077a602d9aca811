// RAR 2.9/3.x decoding. A member's stream is a run of blocks, each either LZ (Huffman
// tables, then literals and matches) or PPMd. A block starts byte-aligned: its first bit
// set means PPMd, and that byte holds the flags: 0x20 a new model follows (the next byte
// is its memory in MiB less one, the low five bits its maximum order less one, orders past
// 16 counting three apiece), 0x40 a new escape byte follows (else the last one, at first
// 2); then the range decoder's first four bytes. Inside a PPMd block every decoded byte is
// output except the escape byte, which is followed by a command: 0 another block (LZ or
// PPMd) starts at the next byte, 1 the escape byte itself, 2 the member ends, 3 a filter
// record, 4 a match (three bytes of distance less 2, one of length less 32), 5 a run of
// the last byte (one byte of length less 4). Both models, LZ and PPMd, keep their state
// across blocks and across the members of a solid stream.
//
// Filters travel as small programs; the standard ones (x86 call fix-ups, Itanium, delta,
// RGB and audio prediction) are known by the length and CRC-32 of their code and run
// natively. Any other program is not supported.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/api/crc32.h"
#include "engine/api/limits.h"
#include "plugins/unrar/unpack.h"

namespace zarnkit::rar {
namespace {

// The four Huffman tables are read as one run of code lengths: main symbols (literals 0..255, then
// commands and match slots), distance slots, low distance bits and repeat lengths. That is 299 +
// 60 + 17 + 28 = 404 lengths, the size of old_lengths_.
constexpr unsigned kMainSymbols = 299, kDistanceSlots = 60, kLowDistanceSymbols = 17, kRepeatSymbols = 28;
constexpr unsigned kTableSize = kMainSymbols + kDistanceSlots + kLowDistanceSymbols + kRepeatSymbols;

// Length slots give a base plus extra bits. Main-table matches add 3 and repeat matches add 2. For
// example, slot 8 has base 8 and one extra bit, so a main-table match has length 11 or 12.
constexpr std::uint8_t kLengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                          24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr std::uint8_t kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                          2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
// Short distances for symbols 263..270 are base + 1 + extra bits. Symbol 265 (slot 2) has base 8
// and 3 bits, so its distance is 9..16.
constexpr std::uint8_t kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr std::uint8_t kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

// Each distance slot has a base distance and a count of extra bits, indexed by the symbol of the
// distance table.
struct DistanceSlots {
  std::uint32_t base[kDistanceSlots];
  std::uint8_t bits[kDistanceSlots];
};
// Slot counts per number of extra bits 0..18: four plain slots, two per bit count up to 15,
// fourteen of 16 bits and twelve of 18 bits (the 4 MiB window).
constexpr DistanceSlots MakeDistanceSlots() {
  // Each slot covers 1 << bits distances, so the bases are contiguous: slots 0..3 are 0,1,2,3,
  // slots 4,5 are 4,6, slots 6,7 are 8,12, and so on. No slot has 17 bits, and the counts add up
  // to 60 = kDistanceSlots.
  constexpr std::uint8_t kSlotsPerBits[19] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 14, 0, 12};
  DistanceSlots t{};
  std::uint32_t distance = 0;
  unsigned slot = 0;
  for (unsigned bits = 0; bits < 19; ++bits) {
    for (unsigned j = 0; j < kSlotsPerBits[bits]; ++j, ++slot) {
      t.base[slot] = distance;
      t.bits[slot] = std::uint8_t(bits);
      distance += 1u << bits;
    }
  }
  return t;
}
constexpr DistanceSlots kDistances = MakeDistanceSlots();

// Bit fields of a 128-bit Itanium bundle.
std::uint32_t BundleBits(const std::uint8_t* data, unsigned pos, unsigned count) {
  const unsigned at = pos / 8;
  // Reads four little-endian bytes from pos/8 on, so it can look past the 16-byte bundle.
  // ItaniumFilter stops 21 bytes before the end, which keeps those reads inside data.
  std::uint32_t v = Get32Le(data + at) >> (pos & 7);
  return v & (0xFFFFFFFFu >> (32 - count));
}
void SetBundleBits(std::uint8_t* data, std::uint32_t value, unsigned pos, unsigned count) {
  const unsigned at = pos / 8, shift = pos & 7;
  // keep clears only the count bits at shift. Each of the four bytes takes its part of the shifted
  // value while the bits outside the field stay as they were.
  std::uint32_t keep = ~((0xFFFFFFFFu >> (32 - count)) << shift);
  value <<= shift;
  for (unsigned i = 0; i < 4; ++i) {
    data[at + i] = std::uint8_t((data[at + i] & keep) | value);
    keep = (keep >> 8) | 0xFF000000u;
    value >>= 8;
  }
}

// Works in place on each 16-byte bundle, subtracting the bundle's number from the 20-bit field of
// selected slots (wrapping within 20 bits). Returns data unchanged in length.
const std::uint8_t* ItaniumFilter(std::uint8_t* data, std::uint32_t size, std::uint32_t file_offset) {
  static constexpr std::uint8_t kMasks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};
  // Below 21 bytes nothing changes, which also keeps size - 21 from wrapping.
  if (size < 21) return data;
  // file_offset now counts 16-byte bundles and grows by one per bundle.
  file_offset >>= 4;
  for (std::uint32_t pos = 0; pos < size - 21; pos += 16, ++file_offset) {
    std::uint8_t* bundle = data + pos;
    // Only bundles whose low five bits are 0x10..0x1F are examined. The table entry gives one bit
    // for each of the three slots to test.
    const int kind = (bundle[0] & 0x1F) - 0x10;
    if (kind < 0) continue;
    const std::uint8_t mask = kMasks[kind];
    for (unsigned slot = 0; slot <= 2; ++slot) {
      if (!(mask & (1u << slot))) continue;
      // Slots are 41 bits each after a 5-bit field. A slot is changed only when its 4 bits at
      // start+37 equal 5; its 20-bit field starts at start+13.
      const unsigned start = slot * 41 + 5;
      if (BundleBits(bundle, start + 37, 4) != 5) continue;
      const std::uint32_t offset = BundleBits(bundle, start + 13, 20);
      SetBundleBits(bundle, (offset - file_offset) & 0xFFFFF, start + 13, 20);
    }
  }
  return data;
}

// Input is stored channel by channel and is interleaved into out, each byte being the previous
// output byte of its channel minus the input byte. With 2 channels and input {a,b,c,d}: out[0]=-a,
// out[2]=-a-b, out[1]=-c, out[3]=-c-d.
const std::uint8_t* DeltaFilter(const std::uint8_t* data, std::uint32_t size, std::uint32_t channels,
                                std::vector<std::uint8_t>& out) {
  // A channel count of 0 or above 1024 yields nullptr, the same result ApplyFilter29 gives for an
  // unknown kind.
  if (channels == 0 || channels > 1024) return nullptr;
  out.resize(size);
  std::uint32_t src = 0;
  for (std::uint32_t ch = 0; ch < channels; ++ch) {
    std::uint8_t prev = 0;
    for (std::uint32_t dst = ch; dst < size; dst += channels) out[dst] = prev = std::uint8_t(prev - data[src++]);
  }
  return out.data();
}

// Input holds all bytes of one colour channel, then the next, every pixel being 3 bytes. Rows are
// stride - 3 bytes apart. Each byte is a prediction minus the input byte. Afterwards green is
// added to red and blue.
const std::uint8_t* RgbFilter(const std::uint8_t* data, std::uint32_t size, std::uint32_t stride, std::uint32_t pos_r,
                              std::vector<std::uint8_t>& out) {
  // Three bytes at least are needed, stride must be 3 or more and the row no longer than the data,
  // and the red position must be 0..2.
  if (size < 3 || stride < 3 || stride - 3 > size || pos_r > 2) return nullptr;
  const std::uint32_t width = stride - 3;
  out.assign(size, 0);
  std::uint32_t src = 0;
  for (std::uint32_t ch = 0; ch < 3; ++ch) {
    unsigned prev = 0;
    for (std::uint32_t i = ch; i < size; i += 3) {
      unsigned predicted = prev;
      // In the first row and the pixel after it, only the previous byte of the channel predicts.
      // Later bytes also use the byte a row up and the one left of that.
      if (i >= width + 3) {
        const unsigned upper = out[i - width];
        const unsigned upper_left = out[i - width - 3];
        predicted = prev + upper - upper_left;
        const int pa = std::abs(int(predicted - prev));
        const int pb = std::abs(int(predicted - upper));
        const int pc = std::abs(int(predicted - upper_left));
        // The neighbour closest to prev + upper - upper_left wins, ties going to prev, then to
        // upper. For example, prev 10, upper 20 and upper_left 15 give 15, with distances 5, 5 and
        // 0, so upper_left (15) is chosen.
        if (pa <= pb && pa <= pc) {
          predicted = prev;
        } else if (pb <= pc) {
          predicted = upper;
        } else {
          predicted = upper_left;
        }
      }
      out[i] = std::uint8_t(predicted - data[src++]);
      prev = out[i];
    }
  }
  // Second pass: from pos_r on, each 3-byte group's middle byte is added to the bytes either side
  // of it.
  for (std::uint32_t i = pos_r; i + 2 < size; i += 3) {
    const std::uint8_t g = out[i + 1];
    out[i] = std::uint8_t(out[i] + g);
    out[i + 2] = std::uint8_t(out[i + 2] + g);
  }
  return out.data();
}

// Input is stored channel by channel, as in DeltaFilter. Each channel has its own linear predictor
// on the last three deltas, with weights k1..k3 that adapt as it goes.
const std::uint8_t* AudioFilter(const std::uint8_t* data, std::uint32_t size, std::uint32_t channels,
                                std::vector<std::uint8_t>& out) {
  if (channels == 0 || channels > 128) return nullptr;
  out.assign(size, 0);
  std::uint32_t src = 0;
  for (std::uint32_t ch = 0; ch < channels; ++ch) {
    unsigned prev_byte = 0, dif[7] = {};
    int prev_delta = 0, d1 = 0, d2 = 0, d3 = 0, k1 = 0, k2 = 0, k3 = 0;
    for (std::uint32_t i = ch, count = 0; i < size; i += channels, ++count) {
      d3 = d2;
      d2 = prev_delta - d1;
      d1 = prev_delta;
      // The sum may be negative. In unsigned form, (x >> 3) & 0xFF still gives floor(x / 8) modulo
      // 256.
      unsigned predicted = 8 * prev_byte + k1 * d1 + k2 * d2 + k3 * d3;
      predicted = (predicted >> 3) & 0xFF;
      const unsigned cur = data[src++];
      predicted -= cur;
      out[i] = std::uint8_t(predicted);
      prev_delta = static_cast<signed char>(predicted - prev_byte);
      prev_byte = predicted & 0xFF;
      // d is the input byte, signed, times 8. Each dif entry sums the error a changed weight would
      // have had: d itself, then d plus or minus d1, d2 and d3.
      const int d = static_cast<signed char>(cur) * 8;
      dif[0] += std::abs(d);
      dif[1] += std::abs(d - d1);
      dif[2] += std::abs(d + d1);
      dif[3] += std::abs(d - d2);
      dif[4] += std::abs(d + d2);
      dif[5] += std::abs(d - d3);
      dif[6] += std::abs(d + d3);
      // On samples 0, 32, 64 and so on, the smallest sum picks one weight to step by one, and all
      // sums restart. Index 0 leaves the weights alone. Each weight stays within -17..16.
      if ((count & 0x1F) == 0) {
        unsigned min_dif = dif[0], best = 0;
        dif[0] = 0;
        for (unsigned j = 1; j < 7; ++j) {
          if (dif[j] < min_dif) {
            min_dif = dif[j];
            best = j;
          }
          dif[j] = 0;
        }
        switch (best) {
          case 1: if (k1 >= -16) --k1; break;
          case 2: if (k1 < 16) ++k1; break;
          case 3: if (k2 >= -16) --k2; break;
          case 4: if (k2 < 16) ++k2; break;
          case 5: if (k3 >= -16) --k3; break;
          case 6: if (k3 < 16) ++k3; break;
          default: break;
        }
      }
    }
  }
  return out.data();
}

// Runs one pending filter over size bytes that start at file_offset in the member's output. Kinds
// that work in place return data; the others fill out and return its buffer. nullptr means too
// large a block, an unknown kind or bad parameters. regs[0] is the channel count or the row
// stride, and regs[1] the red position.
const std::uint8_t* ApplyFilter29(const PendingFilter& filter, std::uint8_t* data, std::uint32_t size,
                                  std::uint32_t file_offset, std::vector<std::uint8_t>& out) {
  if (size > limits::kMaxRar29FilterBlock) return nullptr;
  switch (filter.type) {
    case kFilterE8:
    case kFilterE8E9:
      // The flag is true only for the E8E9 kind.
      UndoX86Addresses(data, size, file_offset, filter.type == kFilterE8E9, false);
      return data;
    case kFilterItanium: return ItaniumFilter(data, size, file_offset);
    case kFilterDelta: return DeltaFilter(data, size, filter.regs[0], out);
    case kFilterRgb: return RgbFilter(data, size, filter.regs[0], filter.regs[1], out);
    case kFilterAudio: return AudioFilter(data, size, filter.regs[0], out);
    default: return nullptr;
  }
}

// The standard filter programs, known by their length and CRC-32.
int StandardFilterOf(const std::uint8_t* code, std::uint32_t size) {
  struct Known {
    std::uint32_t size, crc;
    int type;
  };
  static constexpr Known kKnown[] = {{53, 0xAD576887, kFilterE8},     {57, 0x3CD7E57E, kFilterE8E9},
                                     {120, 0x3769893F, kFilterItanium}, {29, 0x0E06077D, kFilterDelta},
                                     {149, 0x1C2C5DC8, kFilterRgb},     {216, 0xBC85E701, kFilterAudio}};
  // A program is recognised only when both its length and its CRC-32 match an entry. Anything else
  // gives 0, which AddFilter reports as unsupported.
  const std::uint32_t crc = StandardCrc32(tuvora::ByteView(code, size));
  for (const Known& k : kKnown) {
    if (k.size == size && k.crc == crc) return k.type;
  }
  return 0;
}

// Byte-aligned reader over a filter record (the numbers of its compact number form).
class RecordReader {
 public:
  RecordReader(const std::uint8_t* data, std::uint32_t size) : data_(data), size_(size) {}
  std::uint32_t Peek16() const {
    const std::uint64_t p = pos_ >> 3;
    std::uint32_t v = 0;
    for (unsigned i = 0; i < 3; ++i) v = (v << 8) | (p + i < size_ ? data_[p + i] : 0);
    // v holds 24 bits from the current byte on. Shifting away 8 - (pos & 7) bits puts the 16 bits
    // that start at pos in the low half. With pos & 7 == 3 it shifts by 5.
    return (v >> (8 - (pos_ & 7))) & 0xFFFF;
  }
  void Skip(unsigned bits) { pos_ += bits; }
  // The top two bits choose the form: 00 gives a 4-bit value (6 bits in all); 01 gives an 8-bit
  // value in 10 bits, or, when its top four bits are zero, 0xFFFFFF00 plus the byte after them, in
  // 14 bits; 10 gives 16 bits after the prefix; 11 gives 32 bits. The first byte 0x28 decodes to
  // 10.
  std::uint32_t Number() {
    std::uint32_t v = Peek16();
    switch (v & 0xC000) {
      case 0:
        Skip(6);
        return (v >> 10) & 0xF;
      case 0x4000:
        if ((v & 0x3C00) == 0) {
          Skip(14);
          return 0xFFFFFF00u | ((v >> 2) & 0xFF);
        }
        Skip(10);
        return (v >> 6) & 0xFF;
      case 0x8000:
        Skip(2);
        v = Peek16();
        Skip(16);
        return v;
      default: {
        Skip(2);
        const std::uint32_t high = Peek16();
        Skip(16);
        const std::uint32_t low = Peek16();
        Skip(16);
        return high << 16 | low;
      }
    }
  }
  // The byte need not be aligned; it is the next 8 bits.
  std::uint8_t Byte() {
    const std::uint8_t b = std::uint8_t(Peek16() >> 8);
    Skip(8);
    return b;
  }
  bool Overrun() const { return pos_ > std::uint64_t(size_) * 8; }
  // Rounds the bit position up to whole bytes, so a partly read byte counts as used.
  std::uint64_t BytePos() const { return (pos_ + 7) >> 3; }

 private:
  const std::uint8_t* data_;
  std::uint32_t size_;
  std::uint64_t pos_ = 0;
};

}  // namespace

// The window runs pending filters of 2.9/3.x members through ApplyFilter29.
FilterProc Filter29Proc() { return &ApplyFilter29; }

// Runs for each non-solid member, so it starts with no tables, no distance history, no known
// filters and an LZ block. A stopped model cannot be continued by ReadPpmHeader.
void Unpack29::ResetState() {
  tables_read_ = false;
  std::memset(old_lengths_, 0, sizeof(old_lengths_));
  std::fill(std::begin(old_distance_), std::end(old_distance_), 0);
  last_length_ = 0;
  prev_low_distance_ = 0;
  low_distance_repeats_ = 0;
  known_filters_.clear();
  last_filter_ = 0;
  ppm_block_ = false;
  ppm_escape_ = 2;
  if (ppm_) ppm_->Stop();  // its memory is kept for the next model of the same size
}

// The four most recent distances, newest first; the oldest is dropped.
void Unpack29::InsertOldDistance(std::uint32_t distance) {
  old_distance_[3] = old_distance_[2];
  old_distance_[2] = old_distance_[1];
  old_distance_[1] = old_distance_[0];
  old_distance_[0] = distance;
}

// Each block header is byte-aligned. A set top bit goes to ReadPpmHeader without skipping, because
// that reads the whole flag byte itself. Otherwise bit 0x4000 keeps the last table's lengths as
// the base handed to ReadCodeLengths, and clearing it makes the base all zero.
UnpackResult Unpack29::ReadTables(BitInput& in) {
  in.AlignByte();
  in.Fill();
  const std::uint32_t head = in.Peek16();
  if (head & 0x8000) return ReadPpmHeader(in);
  ppm_block_ = false;
  // Starting an LZ block drops any run of repeated low distance bits.
  prev_low_distance_ = 0;
  low_distance_repeats_ = 0;
  if (!(head & 0x4000)) std::memset(old_lengths_, 0, sizeof(old_lengths_));
  in.Skip(2);
  std::uint8_t lengths[kTableSize];
  if (!ReadCodeLengths(in, lengths, kTableSize, old_lengths_)) return UnpackResult::kBadData;
  tables_read_ = true;
  tables_.Build(lengths, kMainSymbols, kDistanceSlots, kLowDistanceSymbols, kRepeatSymbols);
  // These lengths become the base for the next table read, in this member or the next solid one.
  std::memcpy(old_lengths_, lengths, sizeof(old_lengths_));
  return UnpackResult::kOk;
}

// Runs after symbol 256. Bit 1 means new tables follow and the member goes on. 00 ends the member,
// keeping the tables for a solid successor. 01 ends it and makes the next member read new tables,
// because Decode sees tables_read_ false.
UnpackResult Unpack29::ReadEndOfBlock(BitInput& in, bool& member_done) {
  const std::uint32_t bits = in.Peek16();
  bool new_table;
  if (bits & 0x8000) {
    new_table = true;
    in.Skip(1);
  } else {
    member_done = true;
    new_table = (bits & 0x4000) != 0;
    in.Skip(2);
  }
  tables_read_ = !new_table;
  if (member_done || !new_table) return UnpackResult::kOk;
  return ReadTables(in);
}

UnpackResult Unpack29::ReadPpmHeader(BitInput& in) {
  // Consumes the whole byte whose top bit ReadTables peeked.
  const std::uint32_t flags = in.Bits(8);
  const bool new_model = (flags & 0x20) != 0;
  std::uint32_t megabytes = 0;
  if (new_model) {
    megabytes = in.Bits(8) + 1;
  } else if (!ppm_ || !ppm_->Started()) {
    // Without a new model, the block continues the one in use, so that one must still be running.
    return UnpackResult::kBadData;  // continues a model that was never started
  }
  if (flags & 0x40) ppm_escape_ = static_cast<int>(in.Bits(8));
  if (new_model) {
    int order = static_cast<int>(flags & 0x1F) + 1;
    // The low five bits give orders 1..32, and orders past 16 count three apiece. Bits 17 give
    // order 18, which becomes 16 + 2 * 3 = 22; 32 becomes 64.
    if (order > 16) order = 16 + (order - 16) * 3;
    if (order == 1) {
      // Stopping the model makes later blocks that try to continue it fail too.
      if (ppm_) ppm_->Stop();
      return UnpackResult::kBadData;
    }
    if (std::uint64_t(megabytes) << 20 > limits::kMaxRarPpmdMemory) {
      if (ppm_) ppm_->Stop();
      return UnpackResult::kUnsupported;
    }
    if (!ppm_) ppm_ = std::make_unique<ppmd::Model>();
    if (!ppm_->Start(megabytes << 20, order)) return UnpackResult::kNoMemory;
  }
  // Reads the coder's first bytes from in, the BitInput attached in Decode.
  ppm_coder_.Start();
  if (in.Overrun()) return UnpackResult::kBadData;
  ppm_block_ = true;
  // A PPMd block is followed by new tables, never by the old ones.
  tables_read_ = false;
  return UnpackResult::kOk;
}

template <typename NextByte>
UnpackResult Unpack29::ReadFilterRecord(NextByte next, Window& window) {
  // The low three bits of the first byte give a length of 1..6 directly. 7 means the next byte +
  // 7, and 8 means two bytes, high first. First byte 0x06 followed by 10 gives length 17. Only the
  // two-byte form can give 0.
  const int first = next();
  if (first < 0) return UnpackResult::kBadData;
  std::uint32_t length = (std::uint32_t(first) & 7) + 1;
  if (length == 7) {
    const int b = next();
    if (b < 0) return UnpackResult::kBadData;
    length = std::uint32_t(b) + 7;
  } else if (length == 8) {
    const int high = next();
    const int low = high < 0 ? -1 : next();
    if (low < 0) return UnpackResult::kBadData;
    length = std::uint32_t(high) << 8 | std::uint32_t(low);
  }
  if (length == 0) return UnpackResult::kBadData;
  // The first byte is kept before the body, as AddFilter reads its flags from it.
  std::vector<std::uint8_t> record(length + 1);
  record[0] = std::uint8_t(first);
  for (std::uint32_t i = 0; i < length; ++i) {
    const int b = next();
    if (b < 0) return UnpackResult::kBadData;
    record[i + 1] = std::uint8_t(b);
  }
  return AddFilter(record.data(), length + 1, window);
}

// Flags 0x80: the number is explicit, 0 clearing the list and then naming filter 0, else number -
// 1; without it the last number is reused. A number equal to the list's size defines a new filter.
// 0x40 adds 258 to the start, which counts from the window's position. 0x20 gives a new length,
// kept per filter. 0x10 gives a 7-bit mask of registers that follow.
UnpackResult Unpack29::AddFilter(const std::uint8_t* record, std::uint32_t size, Window& window) {
  const std::uint8_t flags = record[0];
  RecordReader r(record + 1, size - 1);
  std::uint32_t number;
  if (flags & 0x80) {
    number = r.Number();
    if (number == 0) {
      known_filters_.clear();
    } else {
      --number;
    }
  } else {
    number = last_filter_;
  }
  if (number > known_filters_.size() || number >= limits::kMaxRar29Filters) return UnpackResult::kBadData;
  last_filter_ = number;
  const bool is_new = number == known_filters_.size();
  if (is_new) known_filters_.push_back({0, 0});
  PendingFilter filter;
  std::uint32_t start = r.Number();
  if (flags & 0x40) start += 258;
  filter.start = window.Position() + start;
  if (flags & 0x20) {
    filter.length = r.Number();
    known_filters_[number].last_length = filter.length;
  } else {
    filter.length = known_filters_[number].last_length;
  }
  if (flags & 0x10) {
    const std::uint32_t mask = r.Peek16() >> 9;
    r.Skip(7);
    for (unsigned i = 0; i < 7; ++i) {
      if (mask & (1u << i)) filter.regs[i] = r.Number();
    }
  }
  if (is_new) {
    const std::uint32_t code_size = r.Number();
    // The code must fit in what is left of the record after the fields read so far.
    if (code_size == 0 || code_size >= 0x10000 || r.BytePos() + code_size > size - 1) return UnpackResult::kBadData;
    std::vector<std::uint8_t> code(code_size);
    for (auto& b : code) b = r.Byte();
    // Only a new filter carries code; later uses take the kind found here.
    known_filters_[number].type = StandardFilterOf(code.data(), code_size);
  }
  // Global data for the program: the standard filters do not read it.
  if (r.Overrun()) return UnpackResult::kBadData;
  filter.type = known_filters_[number].type;
  if (filter.type == 0) return UnpackResult::kUnsupported;
  if (filter.length > limits::kMaxRar29FilterBlock) return UnpackResult::kBadData;
  auto& filters = window.Filters();
  // A full pending list is flushed once first; if still full, the record is refused.
  if (filters.size() >= limits::kMaxRar29PendingFilters) {
    window.Flush();
    if (filters.size() >= limits::kMaxRar29PendingFilters) return UnpackResult::kBadData;
  }
  filters.push_back(filter);
  return UnpackResult::kOk;
}

// Decodes one symbol per call. After the escape byte, command 4 reads three distance bytes, high
// first, plus 2, then a length byte plus 32: bytes 0,1,0 and 5 give distance 258 and length 37.
// Command 5 repeats the last byte, length byte + 4.
UnpackResult Unpack29::DecodePpm(BitInput& in, Window& window, bool& member_done) {
  // A damaged model is not used again: a later block must start a new one.
  const auto next = [&]() -> int {
    in.Fill();
    const int b = in.Overrun() ? -1 : ppm_->DecodeChar(ppm_coder_);
    if (b < 0) ppm_->Stop();
    return b;
  };
  const int b = next();
  if (b < 0) return UnpackResult::kBadData;
  if (b != ppm_escape_) {
    window.PutByte(std::uint8_t(b));
    return UnpackResult::kOk;
  }
  switch (const int command = next()) {
    case -1: return UnpackResult::kBadData;
    // The next block header follows in the stream; it may be LZ or PPMd.
    case 0: return ReadTables(in);
    case 2: member_done = true; return UnpackResult::kOk;
    case 3: return ReadFilterRecord(next, window);
    case 4: {
      std::uint32_t distance = 0;
      for (int i = 0; i < 3; ++i) {
        const int d = next();
        if (d < 0) return UnpackResult::kBadData;
        distance = distance << 8 | std::uint32_t(d);
      }
      const int length = next();
      if (length < 0) return UnpackResult::kBadData;
      window.CopyMatch(distance + 2, std::uint32_t(length) + 32);
      return UnpackResult::kOk;
    }
    case 5: {
      const int length = next();
      if (length < 0) return UnpackResult::kBadData;
      window.CopyMatch(1, std::uint32_t(length) + 4);
      return UnpackResult::kOk;
    }
    default:  // 1, and any other: the escape byte itself
      (void)command;
      window.PutByte(std::uint8_t(b));
      return UnpackResult::kOk;
  }
}

// Consumes what follows a member's last byte, up to four blocks. In PPMd, the usual escape then 2
// is consumed by the two reads and ends the loop, while escape then 0 reads a new block and goes
// on. In LZ, symbol 256 is handled as in Decode. Any mismatch or failure just stops, and results
// are ignored.
void Unpack29::ReadEndMark(BitInput& in) {
  // New blocks may come first (a few at most; past that the stream is not an encoder's).
  for (int block = 0; block < 4; ++block) {
    in.Fill();
    if (ppm_block_) {
      if (ppm_->DecodeChar(ppm_coder_) != ppm_escape_) return;
      if (ppm_->DecodeChar(ppm_coder_) != 0 || ReadTables(in) != UnpackResult::kOk) return;
      continue;
    }
    // LZ: the end-of-block symbol, then whether the next member brings new tables.
    if (!tables_read_ || tables_.literals.Decode(in) != 256) return;
    bool member_done = false;
    if (ReadEndOfBlock(in, member_done) != UnpackResult::kOk || member_done) return;
  }
}

// Tables are read for a non-solid member, and for a solid one when the previous member ended
// asking for new ones. The loop checks for a finished member before decoding, so it stops at the
// member's size and then reads the end mark.
UnpackResult Unpack29::Decode(BitInput& in, Window& window, bool solid) {
  if (!solid) ResetState();
  // The range coder reads from this member's BitInput.
  ppm_coder_.Attach(&in);
  if (!tables_read_ || !solid) {
    const UnpackResult r = ReadTables(in);
    if (r != UnpackResult::kOk) return r;
  }
  for (;;) {
    in.Fill();
    if (in.Overrun()) return UnpackResult::kBadData;
    if (window.MemberDone()) {
      ReadEndMark(in);
      break;
    }
    if (window.NeedsFlush()) {
      if (!window.Flush()) return UnpackResult::kWriteFailed;
      if (window.Jammed()) return UnpackResult::kBadData;
    }
    if (ppm_block_) {
      bool member_done = false;
      const UnpackResult r = DecodePpm(in, window, member_done);
      if (r != UnpackResult::kOk) return r;
      if (member_done) break;
      continue;
    }
    const unsigned number = tables_.literals.Decode(in);
    if (number < 256) {
      window.PutByte(std::uint8_t(number));
      continue;
    }
    if (number >= 271) {
      const unsigned ls = number - 271;
      std::uint32_t length = kLengthBase[ls] + 3u;
      if (kLengthBits[ls]) length += in.Bits(kLengthBits[ls]);
      const unsigned slot = tables_.distances.Decode(in);
      std::uint32_t distance = kDistances.base[slot] + 1;
      const unsigned bits = kDistances.bits[slot];
      if (bits > 0) {
        // Slots above 9 split the extra bits: the high bits - 4 are read directly and the low 4
        // come from the low-distance table. Symbol 16 reuses the previous low value for this match
        // and the next 15. Slot 10 (base 32, 4 bits) gives 33 + low.
        if (slot > 9) {
          if (bits > 4) {
            // bits is at most 18, so the bits - 4 high bits fit in the 16 peeked.
            distance += (in.Peek16() >> (20 - bits)) << 4;
            in.Skip(bits - 4);
          }
          if (low_distance_repeats_ > 0) {
            --low_distance_repeats_;
            distance += prev_low_distance_;
          } else {
            const unsigned low = tables_.low_distances.Decode(in);
            if (low == 16) {
              low_distance_repeats_ = 15;
              distance += prev_low_distance_;
            } else {
              distance += low;
              prev_low_distance_ = low;
            }
          }
        } else {
          distance += in.Bits(bits);
        }
      }
      // Far matches are one longer past 0x2000 and two longer past 0x40000. A 3-byte match at
      // distance 0x3000 becomes 4.
      if (distance >= 0x2000) {
        ++length;
        if (distance >= 0x40000) ++length;
      }
      InsertOldDistance(distance);
      last_length_ = length;
      window.CopyMatch(distance, length);
      continue;
    }
    if (number == 256) {
      bool member_done = false;
      const UnpackResult r = ReadEndOfBlock(in, member_done);
      if (r != UnpackResult::kOk) return r;
      if (member_done) break;
      continue;
    }
    if (number == 257) {
      std::uint32_t read = 0;
      const UnpackResult r = ReadFilterRecord(
          [&]() -> int {
            if ((read++ & 1023) == 0) in.Fill();
            return in.Overrun() ? -1 : static_cast<int>(in.Bits(8));
          },
          window);
      if (r != UnpackResult::kOk) return r;
      continue;
    }
    if (number == 258) {
      // Symbol 258 repeats the last match's distance and length; it does nothing before any match.
      if (last_length_ != 0) window.CopyMatch(old_distance_[0], last_length_);
      continue;
    }
    // Symbols 259..262 reuse old distance 0..3 and move it to the front: {a,b,c,d} with 261
    // becomes {c,a,b,d}. The length comes from the repeat table, plus 2.
    if (number < 263) {
      const unsigned index = number - 259;
      const std::uint32_t distance = old_distance_[index];
      for (unsigned i = index; i > 0; --i) old_distance_[i] = old_distance_[i - 1];
      old_distance_[0] = distance;
      const unsigned ls = tables_.repeats.Decode(in);
      // ls indexes the 28-entry length tables.
      if (ls >= 28) return UnpackResult::kBadData;
      std::uint32_t length = kLengthBase[ls] + 2u;
      if (kLengthBits[ls]) length += in.Bits(kLengthBits[ls]);
      last_length_ = length;
      window.CopyMatch(distance, length);
      continue;
    }
    // Symbols 263..270 are short matches of length 2 that do enter the distance history.
    const unsigned ss = number - 263;
    std::uint32_t distance = kShortBase[ss] + 1u;
    if (kShortBits[ss]) distance += in.Bits(kShortBits[ss]);
    InsertOldDistance(distance);
    last_length_ = 2;
    window.CopyMatch(distance, 2);
  }
  return window.Finish() ? UnpackResult::kOk : UnpackResult::kWriteFailed;
}

}  // namespace zarnkit::rar
