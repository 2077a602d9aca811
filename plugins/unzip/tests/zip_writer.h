// A small ZIP writer for tests: stored or deflated members, data descriptors, ZIP64 records,
// the encryption flag, folders and raw (OEM) names, and a leading gap so that offsets can
// lie past 4 GiB in a sparse test source. Test code only.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarnkit::test {

// One member to write; the flags choose the header variants. `method_override` left at 0xFFFF
// means the method follows `deflate` (8 or 0); any other value is written as the method while the
// bytes stay stored or deflated as `deflate` says.
struct ZipMember {
  std::string name;  // raw bytes
  std::string data;
  bool deflate = false;
  bool descriptor = false;  // sizes and CRC after the data, zero in the local header
  bool encrypted_flag = false;
  std::uint32_t attributes = 0;  // MS-DOS attributes in the external field
  std::uint16_t method_override = 0xFFFF;  // write another method number
};

// Builds the archive in `out_`. Each Add writes a local header and data at once and keeps a
// Central record. Finish then appends the central directory and end records built from those
// records. Every offset written includes `gap_`.
class ZipWriter {
 public:
  // gap: bytes that count as lying before the archive (a sparse source supplies them).
  explicit ZipWriter(bool zip64 = false, std::uint64_t gap = 0) : zip64_(zip64), gap_(gap) {}

  void Add(const ZipMember& member) {
    const std::string packed = member.deflate ? Deflate(member.data) : member.data;
    Central c;
    c.member = member;
    c.crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(member.data.data()),
                                             static_cast<uInt>(member.data.size())));
    c.packed = packed.size();
    // Taken before the header bytes are appended, so it points at this member's local signature;
    // adding `gap_` makes it absolute for a source that supplies `gap_` leading bytes.
    c.offset = gap_ + out_.size();
    c.method = member.method_override != 0xFFFF ? member.method_override : (member.deflate ? 8 : 0);
    const std::uint16_t flags = Flags(member);
    Le32(0x04034B50);
    Le16(zip64_ ? 45 : 20);
    Le16(flags);
    Le16(c.method);
    Le32(0x5A2F6000);  // 2025-01-15 12:00
    // The real CRC and sizes follow the data in the descriptor. Under ZIP64 the size fields hold
    // 0xFFFFFFFF, which sends the reader to the extra field.
    if (member.descriptor) {
      Le32(0); Le32(zip64_ ? 0xFFFFFFFF : 0); Le32(zip64_ ? 0xFFFFFFFF : 0);
    } else {
      Le32(c.crc);
      Le32(zip64_ ? 0xFFFFFFFF : static_cast<std::uint32_t>(c.packed));
      Le32(zip64_ ? 0xFFFFFFFF : static_cast<std::uint32_t>(member.data.size()));
    }
    Le16(static_cast<std::uint16_t>(member.name.size()));
    // 20 = the 4-byte extra header (id 1, length 16) plus two 8-byte sizes.
    Le16(zip64_ ? 20 : 0);
    out_ += member.name;
    if (zip64_) {
      // The ZIP64 extra field carries the unpacked size first, then the packed size; both are zero
      // when a descriptor carries them.
      Le16(1); Le16(16); Le64(member.descriptor ? 0 : member.data.size()); Le64(member.descriptor ? 0 : c.packed);
    }
    out_ += packed;
    if (member.descriptor) {
      Le32(0x08074B50);
      Le32(c.crc);
      // The descriptor puts the packed size before the unpacked size, 64-bit under ZIP64.
      if (zip64_) { Le64(c.packed); Le64(member.data.size()); }
      else { Le32(static_cast<std::uint32_t>(c.packed)); Le32(static_cast<std::uint32_t>(member.data.size())); }
    }
    central_.push_back(c);
  }

  // Another central entry pointing at an earlier member's local header (an overlap bomb).
  void AddAlias(std::size_t of, const std::string& name) {
    // Copies an earlier record whole, so the alias shares its CRC, sizes and local-header offset;
    // only the name differs. `at` throws std::out_of_range for a bad index, and aliases count as
    // indices too.
    Central c = central_.at(of);
    c.member.name = name;
    central_.push_back(c);
  }

  std::string Finish() {
    const std::uint64_t directory = gap_ + out_.size();
    for (const Central& c : central_) {
      Le32(0x02014B50);
      Le16(zip64_ ? 45 : 20);
      Le16(zip64_ ? 45 : 20);
      Le16(Flags(c.member));
      Le16(c.method);
      Le32(0x5A2F6000);
      Le32(c.crc);
      Le32(zip64_ ? 0xFFFFFFFF : static_cast<std::uint32_t>(c.packed));
      Le32(zip64_ ? 0xFFFFFFFF : static_cast<std::uint32_t>(c.member.data.size()));
      Le16(static_cast<std::uint16_t>(c.member.name.size()));
      // 28 = the 4-byte extra header plus unpacked size, packed size and offset, 8 bytes each.
      Le16(zip64_ ? 28 : 0);
      // Comment length, starting disk and internal attributes, all zero.
      Le16(0); Le16(0); Le16(0);
      Le32(c.member.attributes);
      Le32(zip64_ ? 0xFFFFFFFF : static_cast<std::uint32_t>(c.offset));
      out_ += c.member.name;
      if (zip64_) { Le16(1); Le16(24); Le64(c.member.data.size()); Le64(c.packed); Le64(c.offset); }
    }
    // The directory's length: every byte appended since `directory` was taken.
    const std::uint64_t size = gap_ + out_.size() - directory;
    if (zip64_) {
      const std::uint64_t record = gap_ + out_.size();
      // The ZIP64 end record (size 44, counted after its signature and size field) is followed by
      // the locator. The locator gives the record's offset and a disk count of 1.
      Le32(0x06064B50); Le64(44); Le16(45); Le16(45); Le32(0); Le32(0);
      Le64(central_.size()); Le64(central_.size()); Le64(size); Le64(directory);
      Le32(0x07064B50); Le32(0); Le64(record); Le32(1);
    }
    Le32(0x06054B50);
    Le16(0); Le16(0);
    // Under ZIP64 these fields hold their largest values, so a reader must use the ZIP64 record.
    // Without ZIP64 the cast wraps counts past 65535.
    Le16(zip64_ ? 0xFFFF : static_cast<std::uint16_t>(central_.size()));
    Le16(zip64_ ? 0xFFFF : static_cast<std::uint16_t>(central_.size()));
    Le32(zip64_ ? 0xFFFFFFFF : static_cast<std::uint32_t>(size));
    Le32(zip64_ ? 0xFFFFFFFF : static_cast<std::uint32_t>(directory));
    Le16(0);
    return out_;
  }

  static std::string Deflate(std::string_view data) {
    z_stream z{};
    // Negative window bits make a raw deflate stream with no zlib header or trailer, as ZIP stores
    // it. The buffer is deflateBound plus slack so that one Z_FINISH call can finish.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
  }

 private:
  struct Central {
    ZipMember member;
    std::uint32_t crc = 0;
    std::uint64_t packed = 0;
    std::uint64_t offset = 0;
    std::uint16_t method = 0;
  };
  static std::uint16_t Flags(const ZipMember& m) {
    // Bit 0 marks encryption; bit 3 says the CRC and sizes follow in a data descriptor.
    return static_cast<std::uint16_t>((m.encrypted_flag ? 1 : 0) | (m.descriptor ? 8 : 0));
  }
  // Each helper appends the value's bytes little-endian, low byte first.
  void Le16(std::uint16_t v) { for (int i = 0; i < 2; ++i) out_ += static_cast<char>(v >> (8 * i)); }
  void Le32(std::uint32_t v) { for (int i = 0; i < 4; ++i) out_ += static_cast<char>(v >> (8 * i)); }
  void Le64(std::uint64_t v) { for (int i = 0; i < 8; ++i) out_ += static_cast<char>(v >> (8 * i)); }

  bool zip64_;
  std::uint64_t gap_;
  std::string out_;
  std::vector<Central> central_;
};

}  // namespace zarnkit::test
