// Platform-free ZIP reading: the end records (with their ZIP64 forms), the central directory
// and the local headers, and the unpacking of stored and deflated entries through zlib.
// Every header read is bounds-checked; sizes the archive declares are never used to size an
// allocation; entries whose data would overlap another entry's are refused (a bomb's trick),
// and entries that share one local header are unpacked once, for the first of them.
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
  bool overlaps = false;   // its data runs into the next entry's local header
  bool duplicate = false;  // shares its local header with an earlier entry, whose bytes are these

  bool Encrypted() const { return (flags & 0x0001) != 0; }
  bool IsFolder() const { return (!name.empty() && name.back() == '/') || (external_attributes & 0x10); }
};

// What opening or unpacking answers (the plug-in's result codes map one to one).
enum class Result { kOk, kBadData, kWriteError, kReadError, kBadArchive, kUnsupported, kLimit };

struct Directory {
  std::vector<Entry> entries;
  bool truncated = false;    // more entries than limits::kMaxContainerMembers: the rest are left out
  bool damaged = false;      // a record could not be read: the entries from it on are missing
  bool overlapping = false;  // some entry overlaps another or shares its local header (refused)
};

// Is there a ZIP end record?
bool LooksLikeZip(reader::Source& source);

// Reads the whole central directory (up to the member bound, or up to a damaged record when
// records before it were read).
Result ReadDirectory(reader::Source& source, Directory& directory);

// Unpacks one entry into sink: stored or deflate, CRC checked, bounded by the expansion bound.
Result Unpack(reader::Source& source, const Entry& entry, reader::Sink& sink);

}  // namespace zarnkit::zip
