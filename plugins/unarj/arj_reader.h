// Platform-free ARJ reading: the main and local headers (CRC-checked) and the unpacking of
// members stored (method 0), packed with the LZ77 + Huffman scheme (methods 1 to 3) or with
// the fast scheme (method 4). Every header read is bounds-checked; a member's declared sizes
// never size an allocation; output is bounded by the declared size and the expansion bound.
#pragma once

#include <cstdint>
#include <string>

#include "plugins/reader_io/reader_io.h"

namespace zarnkit::arj {

enum class Result { kOk, kEnd, kBadArchive, kBadData, kReadError, kWriteError, kUnsupported, kLimit };

namespace flag {
constexpr std::uint8_t kGarbled = 0x01;  // encrypted
constexpr std::uint8_t kVolume = 0x04;   // continues in the next volume
constexpr std::uint8_t kExtFile = 0x08;  // continued from the previous volume
}  // namespace flag

namespace file_type {
constexpr std::uint8_t kBinary = 0, kText = 1, kMainHeader = 2, kFolder = 3, kVolumeLabel = 4;
}

struct Entry {
  std::string name;  // OEM bytes as stored
  std::uint8_t host = 0, flags = 0, method = 0, type = 0;
  std::uint32_t dos_date_time = 0, packed_size = 0, original_size = 0, crc = 0;
  std::uint16_t access_mode = 0;
  std::uint64_t data_offset = 0;  // where the packed bytes start

  // MS-DOS attributes: the stored ones for a DOS or Windows host, a plain file otherwise.
  std::uint32_t Attributes() const;
};

// The offset of the first local header after the main header (and its extended headers);
// `flags`, when given, gets the main header's flags (flag::kVolume: a next volume follows).
Result ReadMainHeader(reader::Source& source, std::uint64_t& first_entry, std::uint8_t* flags = nullptr);

// The local header at `at`; kEnd at the end mark. `next` is the offset of the following one.
Result ReadEntry(reader::Source& source, std::uint64_t at, Entry& entry, std::uint64_t& next);

// Unpacks one member (one volume's part of it) into sink, CRC checked.
Result Unpack(reader::Source& source, const Entry& entry, reader::Sink& sink);

}  // namespace zarnkit::arj
