/*
 * Finds ARJ headers by their two-byte mark, checks each basic header's CRC and skips its extended
 * headers, then unpacks one member into a shared Output. ReadMainHeader scans the archive's
 * opening bytes for the main header, and ReadEntry is then called at each returned `next` offset
 * until it answers kEnd. Unpack picks CopyStored, the LZH decoder (methods 1 to 3) or the fast
 * decoder (method 4). The two decoders pull bits from a BitReader, and all three paths push bytes
 * through Output, which keeps the window, the CRC and the expansion bound and writes to the sink.
 * A final Flush must follow decoding, since Output writes only whole 64 KiB windows on its own.
 */
#include "plugins/unarj/arj_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <vector>

#include "engine/api/limits.h"

namespace zarnkit::arj {
namespace {

using tuvora::ByteView;

// The two bytes that open every header: the main one, each local one and the end mark.
constexpr std::uint8_t kMark0 = 0x60, kMark1 = 0xEA;
// The smallest basic header size accepted: ReadEntry reads fields up to offset 28, so a shorter
// header would leave fields missing.
constexpr std::size_t kFixedPart = 30;

// zlib's CRC-32 from a zero start; a header's stored CRC covers its basic bytes only, not the mark
// or the size.
std::uint32_t Crc(const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint32_t>(crc32(0, data, static_cast<uInt>(size)));
}

// One header: the mark, its size, the basic header, its CRC, then the extended headers.
struct RawHeader {
  std::vector<std::uint8_t> basic;
  std::uint64_t end = 0;  // offset after the extended headers
};

// Returns kOk with `basic` cut to the header's own bytes, kEnd for a size of zero (the 4-byte end
// mark), kBadArchive for a wrong mark, size or CRC, and kReadError when bytes are missing.
// Example: a 40-byte basic header at 0 is read with its CRC as 44 bytes from offset 4, and the
// extended headers start at 48; a zero size there sets end to 50.
Result ReadHeader(reader::Source& source, std::uint64_t at, RawHeader& header) {
  std::array<std::uint8_t, 4> head_bytes{};
  if (!source.ReadAt(at, head_bytes.data(), head_bytes.size())) return Result::kReadError;
  const ByteView head(head_bytes.data(), head_bytes.size());
  if (*head.U8(0) != kMark0 || *head.U8(1) != kMark1) return Result::kBadArchive;
  const std::size_t size = *head.Le16(2);
  if (size == 0) {
    header.basic.clear();
    header.end = at + 4;
    return Result::kEnd;
  }
  if (size < kFixedPart || size > limits::kMaxArjBasicHeader) return Result::kBadArchive;
  // The CRC is read together with the header and cut off once it has been compared.
  header.basic.resize(size + 4);
  if (!source.ReadAt(at + 4, header.basic.data(), header.basic.size())) return Result::kReadError;
  const ByteView view(header.basic.data(), header.basic.size());
  if (Crc(header.basic.data(), size) != *view.Le32(size)) return Result::kBadArchive;
  header.basic.resize(size);
  std::uint64_t next = at + 4 + size + 4;
  // Each extended header is a 2-byte size, its bytes and a 4-byte CRC; a zero size ends the list
  // and its 2 bytes count in `end`. The count limit and the source size bound the walk.
  for (std::size_t i = 0;; ++i) {
    const auto ext_size = reader::ReadLe16(source, next);
    if (!ext_size) return Result::kReadError;
    next += 2;
    if (*ext_size == 0) break;
    if (i >= limits::kMaxArjExtendedHeaders) return Result::kBadArchive;
    next += *ext_size + 4u;  // its bytes and CRC: nothing in them is used
    // Checked after each step, so a damaged size cannot carry the walk past the archive.
    if (next > source.Size()) return Result::kReadError;
  }
  header.end = next;
  return Result::kOk;
}

// ---- bits ----

class BitReader {
 public:
  // Bits come most significant first from the `size` bytes at `at`, read in chunks of up to 64
  // KiB. Once those bytes are spent, or a read fails, zero bytes are fed in and counted by
  // padding_, so Bits always returns; callers check Overrun and Failed between symbols.
  BitReader(reader::Source& source, std::uint64_t at, std::uint64_t size) : source_(source), at_(at), left_(size) {}

  // Whole bytes are added until n bits wait in buffer_, and the top n of the count_ waiting bits
  // are taken. With n at most 16, at most 23 bits wait, well inside 64.
  std::uint32_t Bits(int n) {
    while (count_ < n) Refill();
    const std::uint32_t value = static_cast<std::uint32_t>(buffer_ >> (count_ - n)) & ((1u << n) - 1);
    count_ -= n;
    return value;
  }
  std::uint32_t Bit() { return Bits(1); }
  // More than a few bytes read past the member's data: the stream is damaged.
  bool Overrun() const { return padding_ > 8; }
  bool Failed() const { return failed_; }

 private:
  void Refill() {
    std::uint8_t byte = 0;
    if (pos_ == chunk_.size()) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, 64 * 1024));
      chunk_.resize(n);
      pos_ = 0;
      // A failed read marks the reader and leaves the chunk empty, so the rest of the data comes
      // as padding zeros.
      if (n && !source_.ReadAt(at_, chunk_.data(), n)) {
        failed_ = true;
        chunk_.clear();
      }
      // The offsets move on even after a failure, so left_ reaches zero and no chunk is read
      // twice.
      at_ += n;
      left_ -= n;
    }
    if (pos_ < chunk_.size())
      byte = chunk_[pos_++];
    else
      ++padding_;  // past the data: zeros, as the format's own reader does
    buffer_ = (buffer_ << 8) | byte;
    count_ += 8;
  }

  reader::Source& source_;
  std::uint64_t at_, left_;
  std::vector<std::uint8_t> chunk_;
  std::size_t pos_ = 0;
  std::uint64_t buffer_ = 0;
  int count_ = 0;
  std::uint64_t padding_ = 0;
  bool failed_ = false;
};

// A canonical Huffman code (shorter codes first, symbols in order within a length), or one
// symbol that takes no bits.
class Huffman {
 public:
  // False for lengths above 16 or a code that is not complete.
  bool Build(const std::uint8_t* lengths, int n) {
    // Clears any earlier table and constant, so the decoder can rebuild the table for each block.
    constant_ = -1;
    counts_.fill(0);
    symbols_.clear();
    for (int i = 0; i < n; ++i) {
      if (lengths[i] > 16) return false;
      ++counts_[lengths[i]];
    }
    // The code is complete when the lengths fill the 16-bit code space exactly. Lengths {1,2,2}
    // give 32768 + 2 * 16384 = 65536; an all-zero set, or one symbol of length 1, falls short and
    // fails.
    std::uint32_t space = 0;
    for (int len = 1; len <= 16; ++len) space += static_cast<std::uint32_t>(counts_[len]) << (16 - len);
    if (space != (1u << 16)) return false;
    // symbols_ lists the symbols by length, then by index, the order Decode counts them in.
    for (int len = 1; len <= 16; ++len)
      for (int i = 0; i < n; ++i)
        if (lengths[i] == len) symbols_.push_back(static_cast<std::uint16_t>(i));
    return true;
  }
  // Leaves the tables as they are; Decode answers this symbol without reading bits until the next
  // Build clears it.
  void Constant(int symbol) { constant_ = symbol; }
  // Reads one bit per step and checks whether the code so far falls in this length's range, which
  // starts at `first`. With lengths {1,2,2}: bit 0 gives symbol 0; bits 1,0 miss length 1 (first
  // 0, count 1), then at length 2 first is 2, so code 2 gives symbols_[1 + 0], symbol 1. No match
  // within 16 bits gives -1.
  int Decode(BitReader& bits) const {
    if (constant_ >= 0) return constant_;
    std::uint32_t code = 0, first = 0, index = 0;
    for (int len = 1; len <= 16; ++len) {
      code |= bits.Bit();
      const std::uint32_t count = counts_[len];
      if (code - first < count) return symbols_[index + code - first];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return -1;
  }

 private:
  // counts_[0] holds the unused symbols and is never read back.
  std::array<std::uint16_t, 17> counts_{};
  std::vector<std::uint16_t> symbols_;
  int constant_ = -1;
};

// The unpacked bytes: a ring that holds every distance the formats can name, written out as
// it fills; bounded by the declared size and the expansion bound; CRC of what is written.
class Output {
 public:
  // want_ stops output at the declared original size; bound_ starts from the declared packed size.
  Output(reader::Sink& sink, const Entry& entry) : sink_(sink), want_(entry.original_size), bound_{entry.packed_size, 0} {}
  bool Done() const { return produced_ >= want_; }
  // pos_ counts every byte put, so pos_ & kMask is its place in the ring; when that wraps to 0 the
  // ring is full and is written out before any byte of it is overwritten.
  Result Literal(std::uint8_t byte) {
    ring_[pos_++ & kMask] = byte;
    ++produced_;
    return (pos_ & kMask) == 0 ? Flush() : Result::kOk;
  }
  // A distance of 0 names the byte just written, so the source is pos_ - distance - 1. Bytes are
  // copied one at a time, so an overlapping copy repeats: distance 0, length 4 after 'a' gives
  // 'aaaa'. The copy stops at the declared size.
  Result Copy(std::uint32_t distance, std::uint32_t length) {
    if (distance >= produced_) return Result::kBadData;  // before the start of the member
    for (std::uint32_t i = 0; i < length && !Done(); ++i) {
      if (const Result r = Literal(ring_[(pos_ - distance - 1) & kMask]); r != Result::kOk) return r;
    }
    return Result::kOk;
  }
  // Since Literal flushes at every ring boundary, flushed_ is a multiple of 65536 here and the n
  // unwritten bytes lie in one piece from start; the bound, the CRC and the sink see them in
  // order.
  Result Flush() {
    const std::size_t start = flushed_ & kMask;
    const std::size_t n = static_cast<std::size_t>(pos_ - flushed_);
    flushed_ = pos_;
    if (n == 0) return Result::kOk;
    if (!bound_.Allows(n)) return Result::kLimit;
    crc_ = static_cast<std::uint32_t>(crc32(crc_, ring_.data() + start, static_cast<uInt>(n)));
    return sink_.Write(ring_.data() + start, n) ? Result::kOk : Result::kWriteError;
  }
  std::uint32_t crc() const { return crc_; }

 private:
  // 64 KiB: LZH distances reach 65535 and fast distances 15871, so every byte a copy names is
  // still in the ring.
  static constexpr std::uint64_t kMask = 0xFFFF;
  reader::Sink& sink_;
  std::uint64_t want_;
  reader::ExpansionBound bound_;
  std::vector<std::uint8_t> ring_ = std::vector<std::uint8_t>(kMask + 1);
  std::uint64_t pos_ = 0, flushed_ = 0, produced_ = 0;
  std::uint32_t crc_ = 0;
};

// ---- methods 1 to 3 ----

constexpr int kNc = 510, kNp = 17, kNt = 19, kCBit = 9, kPBit = 5, kTBit = 5;

// Methods 1 to 3 are read in blocks, each opening with a 16-bit count of codes and three tables.
// pt_ first holds the code for code lengths (19 symbols), which ReadCLen uses to read the 510
// literal and length code lengths; it is then rebuilt as the 17-symbol distance code.
class LzhDecoder {
 public:
  LzhDecoder(BitReader& bits) : bits_(bits) {}

  // The next literal or length code; -1 on damage.
  int DecodeC() {
    if (block_left_ == 0) {
      block_left_ = bits_.Bits(16);
      if (!ReadPtLen(kNt, kTBit, 3) || !ReadCLen() || !ReadPtLen(kNp, kPBit, -1)) return -1;
    }
    --block_left_;
    return c_.Decode(bits_);
  }
  // A distance; -1 on damage.
  int DecodeP() {
    // A pt_ symbol j above 0 gives j - 1 extra bits on top of 2^(j-1): symbol 5 reads 4 bits for
    // distances 16 to 31, and symbol 16 reaches 32768 + 32767 = 65535. Symbol 0 is distance 0.
    int j = pt_.Decode(bits_);
    if (j < 0) return -1;
    if (j != 0) {
      --j;
      j = (1 << j) + static_cast<int>(bits_.Bits(j));
    }
    return j;
  }

 private:
  // n lengths follow, 3 bits each; a 7 grows by one for each following 1 bit up to a 0 (bits 111,
  // 1, 1, 0 give 9). After the `special`-th length, 2 bits give 0 to 3 zero lengths, and a
  // `special` of -1 never matches. n == 0 means one symbol for the whole block; the rest of the nn
  // lengths stay zero.
  bool ReadPtLen(int nn, int nbit, int special) {
    const int n = static_cast<int>(bits_.Bits(nbit));
    std::array<std::uint8_t, kNt> lengths{};
    if (n == 0) {
      const int c = static_cast<int>(bits_.Bits(nbit));
      if (c >= nn) return false;
      pt_.Constant(c);
      return true;
    }
    // Keeps i inside the 19-entry array, since nn is 17 or 19.
    if (n > nn) return false;
    int i = 0;
    while (i < n) {
      int c = static_cast<int>(bits_.Bits(3));
      if (c == 7) {
        while (bits_.Bit()) {
          if (++c > 16) return false;
        }
      }
      lengths[i++] = static_cast<std::uint8_t>(c);
      if (i == special) {
        int zeros = static_cast<int>(bits_.Bits(2));
        if (i + zeros > nn) return false;
        while (zeros-- > 0) lengths[i++] = 0;
      }
    }
    return pt_.Build(lengths.data(), nn);
  }

  // Code lengths through the pt_ code: symbol 0 is one zero, 1 is 3 to 18 zeros from 4 bits, 2 is
  // 20 to 531 zeros from 9 bits, and 3 to 18 are lengths 1 to 16.
  bool ReadCLen() {
    const int n = static_cast<int>(bits_.Bits(kCBit));
    std::array<std::uint8_t, kNc> lengths{};
    if (n == 0) {
      const int c = static_cast<int>(bits_.Bits(kCBit));
      if (c >= kNc) return false;
      c_.Constant(c);
      return true;
    }
    if (n > kNc) return false;
    int i = 0;
    while (i < n) {
      int c = pt_.Decode(bits_);
      if (c < 0) return false;
      if (c <= 2) {
        int zeros = c == 0 ? 1 : c == 1 ? static_cast<int>(bits_.Bits(4)) + 3 : static_cast<int>(bits_.Bits(kCBit)) + 20;
        // Runs are checked against the whole table rather than n, so a run may end past n but
        // never past 510.
        if (i + zeros > kNc) return false;
        while (zeros-- > 0) lengths[i++] = 0;
      } else {
        lengths[i++] = static_cast<std::uint8_t>(c - 2);
      }
    }
    return c_.Build(lengths.data(), kNc);
  }

  BitReader& bits_;
  std::uint32_t block_left_ = 0;
  Huffman c_, pt_;
};

// Symbols 0 to 255 are literals; 256 to 509 are lengths 3 to 256 (c - 253), each followed by a
// distance. A failed read ends in kReadError, and running more than 8 padding bytes past the data
// ends in kBadData.
Result DecodeLzh(BitReader& bits, Output& out) {
  LzhDecoder decoder(bits);
  while (!out.Done()) {
    if (bits.Overrun() || bits.Failed()) return bits.Failed() ? Result::kReadError : Result::kBadData;
    const int c = decoder.DecodeC();
    if (c < 0) return Result::kBadData;
    if (c <= 255) {
      if (const Result r = out.Literal(static_cast<std::uint8_t>(c)); r != Result::kOk) return r;
    } else {
      const int distance = decoder.DecodeP();
      if (distance < 0) return Result::kBadData;
      if (const Result r = out.Copy(static_cast<std::uint32_t>(distance), static_cast<std::uint32_t>(c - 253));
          r != Result::kOk)
        return r;
    }
  }
  return Result::kOk;
}

// ---- method 4 ----

// A value coded as a run of one bits (each adding the next power of two) and then `width` bits.
std::uint32_t DecodeRun(BitReader& bits, int start, int stop) {
  // With start 0 and stop 7: bit 0 gives 0; bits 1,0 and one more bit give 1 or 2; bits 1,1,0 and
  // two more give 3 to 6. After stop - start ones no closing 0 is read, so (0, 7) reaches 127 +
  // 127 = 254 and (9, 13) reaches 7680 + 8191 = 15871.
  std::uint32_t plus = 0, power = 1u << start;
  int width = start;
  for (; width < stop; ++width) {
    if (!bits.Bit()) break;
    plus += power;
    power <<= 1;
  }
  return (width != 0 ? bits.Bits(width) : 0) + plus;
}

// A length code of 0 means a literal in the next 8 bits; codes 1 to 254 copy 3 to 256 bytes from a
// distance read next, counted as in Output::Copy.
Result DecodeFast(BitReader& bits, Output& out) {
  while (!out.Done()) {
    if (bits.Overrun() || bits.Failed()) return bits.Failed() ? Result::kReadError : Result::kBadData;
    const std::uint32_t length_code = DecodeRun(bits, 0, 7);
    if (length_code == 0) {
      if (const Result r = out.Literal(static_cast<std::uint8_t>(bits.Bits(8))); r != Result::kOk) return r;
    } else {
      const std::uint32_t distance = DecodeRun(bits, 9, 13);
      if (const Result r = out.Copy(distance, length_code + 2); r != Result::kOk) return r;
    }
  }
  return Result::kOk;
}

// A stored member must declare equal sizes; its bytes still go one by one through Output, so the
// CRC, the bound and the 64 KiB writes match those of packed members.
Result CopyStored(reader::Source& source, const Entry& entry, Output& out) {
  if (entry.packed_size != entry.original_size) return Result::kBadData;
  std::vector<std::uint8_t> buffer(64 * 1024);
  std::uint64_t at = entry.data_offset;
  for (std::uint64_t left = entry.packed_size; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    if (!source.ReadAt(at, buffer.data(), n)) return Result::kReadError;
    for (std::size_t i = 0; i < n; ++i)
      if (const Result r = out.Literal(buffer[i]); r != Result::kOk) return r;
    at += n;
    left -= n;
  }
  return Result::kOk;
}

}  // namespace

// 0x10 is the MS-DOS directory attribute and 0x20 the archive one; for DOS-family hosts the mask
// 0x27 keeps read-only, hidden, system and archive. A host of 2 with mode 0x1B4 gets 0x20.
std::uint32_t Entry::Attributes() const {
  if (type == file_type::kFolder) return 0x10;
  constexpr std::uint8_t kDos = 0, kOs2 = 5, kWin95 = 10, kWin32 = 11;
  if (host == kDos || host == kOs2 || host == kWin95 || host == kWin32) return access_mode & 0x27;
  return 0x20;
}

// A self-extracting stub may come before the archive, so up to kMaxArjSfxSearch opening bytes are
// read into one buffer and searched for the mark. Each candidate is parsed in full, so a stray
// mark that fails its CRC is passed over, and the first header whose type byte is the main
// header's wins. An empty or markless source is kBadArchive.
Result ReadMainHeader(reader::Source& source, std::uint64_t& first_entry, std::uint8_t* flags) {
  const std::uint64_t search = std::min<std::uint64_t>(source.Size(), limits::kMaxArjSfxSearch);
  std::vector<std::uint8_t> head(static_cast<std::size_t>(search));
  if (!source.ReadAt(0, head.data(), head.size())) return Result::kReadError;
  for (std::size_t at = 0; at + 1 < head.size(); ++at) {
    if (head[at] != kMark0 || head[at + 1] != kMark1) continue;
    RawHeader header;
    if (ReadHeader(source, at, header) != Result::kOk) continue;
    // basic holds at least 30 bytes here, so index 6 is always present.
    if (header.basic[6] != file_type::kMainHeader) continue;
    first_entry = header.end;
    if (flags) *flags = header.basic[4];
    return Result::kOk;
  }
  return Result::kBadArchive;
}

// basic[0] is the fixed part's own size; the name starts after it and runs to its first zero, or
// to the header's end when there is none. entry is cleared first so no field of an earlier member
// remains.
Result ReadEntry(reader::Source& source, std::uint64_t at, Entry& entry, std::uint64_t& next) {
  RawHeader header;
  const Result r = ReadHeader(source, at, header);
  if (r != Result::kOk) return r;
  const ByteView b(header.basic.data(), header.basic.size());
  const std::size_t first_size = header.basic[0];
  if (first_size < kFixedPart || first_size > header.basic.size()) return Result::kBadArchive;
  entry = {};
  entry.host = header.basic[3];
  entry.flags = header.basic[4];
  entry.method = header.basic[5];
  entry.type = header.basic[6];
  entry.dos_date_time = *b.Le32(8);
  entry.packed_size = *b.Le32(12);
  entry.original_size = *b.Le32(16);
  entry.crc = *b.Le32(20);
  entry.access_mode = *b.Le16(26);
  const ByteView names = b.Rest(first_size);
  const std::string_view text = names.AsText();
  entry.name = std::string(text.substr(0, text.find('\0')));
  entry.data_offset = header.end;
  // A member whose packed bytes run past the source is kReadError before it is returned, as in a
  // cut archive.
  next = header.end + entry.packed_size;
  if (next > source.Size()) return Result::kReadError;
  return Result::kOk;
}

// Bytes already written stay in the sink when decoding fails part way.
Result Unpack(reader::Source& source, const Entry& entry, reader::Sink& sink) {
  if (entry.flags & flag::kGarbled) return Result::kUnsupported;
  if (entry.method > 4) return Result::kUnsupported;
  // The declared sizes are checked against the bound before any output, so a member that claims
  // too great an expansion writes nothing.
  if (!reader::ExpansionBound{entry.packed_size, 0}.Allows(entry.original_size)) return Result::kLimit;
  Output out(sink, entry);
  Result r = Result::kOk;
  if (entry.method == 0) {
    r = CopyStored(source, entry, out);
  } else {
    BitReader bits(source, entry.data_offset, entry.packed_size);
    // Methods 1, 2 and 3 share one decoder here.
    r = entry.method == 4 ? DecodeFast(bits, out) : DecodeLzh(bits, out);
  }
  if (r != Result::kOk) return r;
  // The last part of the ring, under 64 KiB, is written only here, and only after it does the CRC
  // cover every byte.
  if (const Result f = out.Flush(); f != Result::kOk) return f;
  return out.crc() == entry.crc ? Result::kOk : Result::kBadData;
}

}  // namespace zarnkit::arj
