// Platform-free ZIP reading: the end records (with their ZIP64 forms), the central directory
// and the local headers, and the unpacking of stored and deflated entries through zlib.
// Every header read is bounds-checked; sizes the archive declares are never used to size an
// allocation; entries whose data would overlap another entry's are refused (a bomb's trick).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugins/reader_io/reader_io.h"

namespace zarnkit::zip {

struct Entry {
  std::string name;  // raw bytes as stored (OEM code page, or UTF-8 with flag 0x0800)
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t dos_date_time = 0;
  std::uint32_t crc = 0;
  std::uint64_t packed_size = 0;
  std::uint64_t unpacked_size = 0;
  std::uint64_t header_offset = 0;  // of the local header, from the start of the file
  std::uint32_t external_attributes = 0;
  bool overlaps = false;  // its data runs into another entry's header, or shares it

  bool Encrypted() const { return (flags & 0x0001) != 0; }
  bool IsFolder() const { return (!name.empty() && name.back() == '/') || (external_attributes & 0x10); }
};

// What opening or unpacking answers (the plug-in's result codes map one to one).
enum class Result { kOk, kBadData, kWriteError, kReadError, kBadArchive, kUnsupported, kLimit };

struct Directory {
  std::vector<Entry> entries;
  bool truncated = false;  // more entries than limits::kMaxContainerMembers: the rest are left out
};

// Is there a ZIP end record?
bool LooksLikeZip(reader::Source& source);

// Reads the whole central directory (up to the member bound).
Result ReadDirectory(reader::Source& source, Directory& directory);

// Unpacks one entry into sink: stored or deflate, CRC checked, bounded by the expansion bound.
Result Unpack(reader::Source& source, const Entry& entry, reader::Sink& sink);

}  // namespace zarnkit::zip
