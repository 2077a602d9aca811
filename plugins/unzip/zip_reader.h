// Platform-free ZIP reading: the end records (with their ZIP64 forms), the central directory
// and the local headers, and the unpacking of stored and deflated entries through zlib.
// Every header read is bounds-checked; sizes the archive declares are never used to size an
// allocation; entries whose data would overlap another entry's are refused (a bomb's trick),
// and entries that share one local header are unpacked once, for the first of them.
//
// The archive is read as unzip reads it: the end record is found from the end, and bytes put
// before the archive (a stub, text, another archive) shift every offset the directory gives,
// when a directory record lies at the shifted place (else the offsets stand as they are).
// What an extractor would hand its user is read or refused with a reason, never passed over:
// an entry is read as its local header describes it where the directory says less (another
// method, no size for bytes that hold data), a folder entry that holds bytes is a member, and
// entries only a local header names, anywhere in the file (before, between or after the
// listed ones, in archives before or after the one whose directory is read), are members too.
// A split archive (name.z01, name.z02, ..., name.zip) is read across its parts, its directory
// too when it starts on an earlier part.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/reader_io/reader_io.h"

namespace zarnkit::zip {

// What opening or unpacking answers (the plug-in's result codes map one to one).
enum class Result { kOk, kBadData, kWriteError, kReadError, kBadArchive, kUnsupported, kLimit, kMissingPart };

struct Entry {
  std::string name;  // raw bytes as stored (OEM code page, or UTF-8 with flag 0x0800)
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t dos_date_time = 0;
  std::uint32_t crc = 0;
  std::uint64_t packed_size = 0;
  std::uint64_t unpacked_size = 0;
  std::uint64_t header_offset = 0;  // of the local header, in the source
  std::uint32_t external_attributes = 0;
  bool folder_marked = false;  // named with a final '/' or given the folder attribute
  bool overlaps = false;   // its data runs into the next entry's local header
  bool duplicate = false;  // shares its local header with an earlier entry, whose bytes are these
  bool listed = true;      // the central directory names it (false: only its local header does)
  // Why it is not read, where its headers do not say how (kOk: it is read): kMissingPart for a
  // member on a part of a split archive that is not there, kBadArchive for one whose end no
  // header gives, kLimit past the bytes measured for sizes.
  Result refused = Result::kOk;

  bool Encrypted() const { return (flags & 0x0001) != 0; }
  // A folder: marked so and holding no bytes (one that holds bytes is a member).
  bool IsFolder() const { return folder_marked && unpacked_size == 0; }
};

struct Directory {
  std::vector<Entry> entries;  // the listed ones in directory order, then the unlisted ones
  bool truncated = false;    // more entries than limits::kMaxContainerMembers: the rest are left out
  bool damaged = false;      // a record could not be read, or a member cannot be read as it lies
  bool overlapping = false;  // some entry overlaps another or shares its local header (refused)
};

// Where each disk of an archive begins in the source it is read from. A split archive's parts
// that are there lie one after another in disk order; a single file is its last disk.
struct Disks {
  struct Disk {
    bool present = false;
    std::uint64_t base = 0, size = 0;
  };
  std::vector<Disk> disks;  // 0 .. the disk holding the end record
};

// Is there a ZIP end record?
bool LooksLikeZip(reader::Source& source);

// Is this a ZIP archive found from its end only: an end record whose directory is where it
// says (after the bytes before the archive), with at least one entry; or the last part of a
// split archive whose directory starts on an earlier part and ends on this one? For a file
// whose first bytes give it no other type.
bool IsZipFromEnd(reader::Source& source);

// The source of the archive at `path`: the file, or for the last part of a split archive the
// parts found beside it and the file, one after another; and where each disk lies in it.
// nullptr when the file cannot be read.
std::unique_ptr<reader::Source> OpenArchive(reader::FileSystem& files, const std::string& path, Disks& disks);

// Reads the whole central directory (up to the member bound, or up to a damaged record when
// records before it were read), then the local headers. `disks`: as OpenArchive gave them;
// without, the source is the archive's last disk alone. kMissingPart when the directory lies
// on a part that is not there.
Result ReadDirectory(reader::Source& source, Directory& directory, const Disks* disks = nullptr);

// Unpacks one entry into sink: stored or deflate, CRC checked, bounded by the expansion bound.
Result Unpack(reader::Source& source, const Entry& entry, reader::Sink& sink);

// Members of at most kWindowedMember packed bytes are unpacked through a window of
// kMemberWindow bytes of the archive, which holds the headers and data of several of them: a
// small member then costs no read of its own.
constexpr std::uint64_t kWindowedMember = 16 * 1024;
constexpr std::size_t kMemberWindow = 64 * 1024;
// What Unpack reads `entry` from: `window` (over `archive`) for a small member, else `archive`.
inline reader::Source& MemberSource(const Entry& entry, reader::Source& archive, reader::WindowedSource& window) {
  return entry.packed_size <= kWindowedMember ? static_cast<reader::Source&>(window) : archive;
}

}  // namespace zarnkit::zip
