/*
 * Reads RAR archives in both header formats (1.5-4.x and 5), across volumes, and hands each
 * member's bytes, stored or unpacked, to a sink. Open finds the signature, possibly after other
 * leading bytes, and the main header. ReadHeader then walks blocks through ReadBlock4 or
 * ReadBlock5, crosses to the next volume at an end block, and leaves the member's first data part
 * in part_offset_ and part_size_. ProcessFile consumes the member that ReadHeader returned: it
 * skips it, refuses it, or runs Decode, which pulls the packed bytes through MemberStream (opening
 * later volumes through NextPart) and checks their length and CRC. A solid archive shares one
 * window and unpacker between members, and solid_state_valid_ tracks whether that chain is
 * unbroken; links to other members are resolved by a second Archive that rereads the target from
 * the place Remember recorded.
 */
#include "plugins/unrar/rar_archive.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "common/byte_view.h"
#include "engine/api/crc32.h"
#include "engine/api/limits.h"

namespace zarnkit::rar {
namespace {

using tuvora::ByteView;

// "Rar!\x1A\x07" then 0x00 (RAR 1.5-4.x) or 0x01 0x00 (RAR 5).
constexpr std::uint8_t kSignatureStart[] = {'R', 'a', 'r', '!', 0x1A, 0x07};

// RAR 4 block types.
enum : std::uint8_t { kMainHead = 0x73, kFileHead = 0x74, kServiceHead = 0x7A, kEndHead = 0x7B };
// RAR 5 header types.
enum : std::uint64_t { kMain5 = 1, kFile5 = 2, kService5 = 3, kCrypt5 = 4, kEnd5 = 5 };

// RAR 4's largest dictionary.
constexpr std::uint64_t kLargestRar4Window = 4u << 20;

// An entry with bytes of its own (packed or declared unpacked).
bool HoldsBytes(const Entry& e) { return e.pack_size != 0 || (e.unp_size_known && e.unp_size != 0); }

// Unix mode (and anything not of a DOS-family host) to DOS attributes, so that 0x10 always
// means a folder to the caller.
std::uint32_t DosAttributesFromUnix(std::uint64_t mode, bool directory) {
  // Files get the archive bit and folders the directory bit. A mode without the owner's write bit
  // (0200) also gets read-only 0x01, so mode 0644 gives 0x20 and mode 0444 gives 0x21.
  std::uint32_t attributes = directory ? 0x10 : 0x20;
  if (!(mode & 0200)) attributes |= 0x01;
  return attributes;
}

// Reader of RAR 5 variable-length numbers over a header.
class VintReader {
 public:
  explicit VintReader(ByteView bytes) : bytes_(bytes) {}
  // Little-endian base-128: each byte gives its low 7 bits, lowest group first, and a set top bit
  // means another byte follows. Bytes 0x85 0x01 give 5 + (1 << 7) = 133. A number still unfinished
  // after ten bytes, or one that runs off the view, answers false.
  bool Vint(std::uint64_t& value) {
    value = 0;
    for (unsigned i = 0; i < 10; ++i) {
      // An empty result past the end of the view ends a cut-short number with false.
      const auto b = bytes_.U8(pos_);
      if (!b) return false;
      ++pos_;
      value |= std::uint64_t(*b & 0x7F) << (7 * i);
      if (!(*b & 0x80)) return true;
    }
    return false;
  }
  // Advances only when all four bytes are there.
  bool U32(std::uint32_t& value) {
    const auto v = bytes_.Le32(pos_);
    if (!v) return false;
    value = *v;
    pos_ += 4;
    return true;
  }
  // Skips only when n bytes remain from pos_, so pos_ never passes the end of the view.
  bool Skip(std::uint64_t n) {
    if (!bytes_.Fits(pos_, n)) return false;
    pos_ += n;
    return true;
  }
  std::uint64_t Pos() const { return pos_; }
  ByteView Bytes() const { return bytes_; }

 private:
  ByteView bytes_;
  std::uint64_t pos_ = 0;
};

// Divides the tick count by ten million to get whole seconds, dropping the remainder, and
// subtracts a fixed epoch offset; early times give negative results.
std::int64_t UnixFromFileTime(std::uint64_t file_time) {
  return static_cast<std::int64_t>(file_time / 10000000u) - 11644473600LL;
}

// Tests and extractions hand the data through this: it counts and sums what passes.
class CheckingSink : public reader::Sink {
 public:
  explicit CheckingSink(reader::Sink* target) : target_(target) {}
  // The CRC and the count cover every byte handed in, even when the target refuses it. With a null
  // target, writes always succeed, so tests run without output.
  bool Write(const std::uint8_t* data, std::size_t size) override {
    crc_ = UpdateCrc32(crc_, ByteView(data, size));
    count_ += size;
    return !target_ || target_->Write(data, size);
  }
  // Complemented on reading, to match the all-ones start.
  std::uint32_t Crc() const { return ~crc_; }
  std::uint64_t Count() const { return count_; }

 private:
  reader::Sink* target_;
  std::uint32_t crc_ = ~0u;
  std::uint64_t count_ = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Passes a link target's bytes on (to nothing when target is null) and keeps them while they
// are few, for the next link to the same member.
class KeepingSink : public reader::Sink {
 public:
  // Clears the shared buffer at once, so no bytes of an earlier target are left there.
  KeepingSink(reader::Sink* target, std::vector<std::uint8_t>& kept) : target_(target), kept_(kept) { kept_.clear(); }
  bool Write(const std::uint8_t* data, std::size_t size) override {
    // kept_ never grows past the limit, so this subtraction cannot wrap; with a limit of 100 and
    // 60 bytes kept, a 50-byte write overflows. The first write that would pass the limit frees
    // the buffer and stops keeping for good, while the bytes still reach the target.
    if (!too_many_ && size <= limits::kMaxRarKeptLinkTarget - kept_.size()) {
      kept_.insert(kept_.end(), data, data + size);
    } else if (!too_many_) {
      too_many_ = true;
      std::vector<std::uint8_t>().swap(kept_);
    }
    return !target_ || target_->Write(data, size);
  }
  bool Kept() const { return !too_many_; }

 private:
  reader::Sink* target_;
  std::vector<std::uint8_t>& kept_;
  bool too_many_ = false;
};

// Only a hash is stored for each name, so two names can share a key; ExtractLinkTarget compares
// the real name once it reaches the member.
std::size_t NameKey(const std::string& name) { return std::hash<std::string>{}(name); }

}  // namespace

// One open archive file. next_block is the offset of the next header to read in it, and format (4
// or 5) picks the header parser.
struct Archive::Volume {
  std::unique_ptr<reader::Source> file;
  std::string path;
  std::size_t number = 0;  // in volume_paths_
  int format = 4;
  std::uint64_t next_block = 0;
  bool is_volume = false;
  bool new_numbering = false;
  std::uint32_t flags = 0;  // archive_flag::*
};

// One parsed header. next is the offset just after the header and its data, and entry is filled
// only for file headers.
struct Archive::Block {
  enum Kind { kMain, kFile, kEnd, kOther, kEncryptedHeaders } kind = kOther;
  std::uint64_t next = 0;
  std::uint64_t data_offset = 0;
  std::uint64_t data_size = 0;
  bool next_volume = false;  // end block: a next volume follows
  std::uint32_t archive_flags = 0;  // main block
  Entry entry;
};

// The packed bytes of the current member, part after part across volumes.
class Archive::MemberStream : public PackedSource {
 public:
  explicit MemberStream(Archive& archive) : archive_(archive) {}
  // Moves to the next part only when the current one is used up and the member continues. An error
  // from NextPart is kept, and every later call then answers 0. Each read takes at most what is
  // left of the part, so a member never runs into the next header; volume_ is read afresh on each
  // call because NextPart replaces it.
  std::size_t Pull(std::uint8_t* dst, std::size_t size) override {
    while (archive_.part_size_ == 0) {
      if (!archive_.current_.split_after || error_ != 0) return 0;
      error_ = archive_.NextPart();
      if (error_ != 0) return 0;
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, archive_.part_size_));
    if (!archive_.volume_->file->ReadAt(archive_.part_offset_, dst, n)) {
      error_ = code::kReadError;
      return 0;
    }
    archive_.part_offset_ += n;
    archive_.part_size_ -= n;
    return n;
  }
  int Error() const { return error_; }

 private:
  Archive& archive_;
  int error_ = 0;
};

// Finds the name of the next volume. With new numbering, the last run of digits before the
// extension counts up with carry and the extension becomes .rar: arc.part1.rar gives
// arc.part2.rar, arc.part9.rar gives arc.part10.rar, and arc.rar gives arc2.rar. Otherwise, no
// extension or .exe or .sfx gives .rar, .rar gives .r00, .r00 gives .r01 and .r99 gives .s00.
std::string NextVolumeName(const std::string& path, bool new_numbering) {
  std::string name = path;
  // base is the first character after the last separator, so dots and digits in folder names are
  // never touched.
  const std::size_t base = name.find_last_of("\\/:") == std::string::npos ? 0 : name.find_last_of("\\/:") + 1;
  std::size_t dot = name.rfind('.');
  // When the last dot sits in a folder name, or there is no dot, the extension is empty and placed
  // at the end.
  if (dot == std::string::npos || dot < base) dot = name.size();
  auto lower_ext = [&](std::size_t at) {
    std::string ext = name.substr(at);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
  };
  if (new_numbering) {
    std::size_t digit = dot;
    while (digit > base && !IsDigit(name[digit - 1])) --digit;
    // The digit scan passes over every non-digit back to base, so no digit anywhere in the file
    // name means a new number.
    if (digit == base) {  // no number at all: start one
      name = name.substr(0, dot) + "2" + name.substr(dot);
    } else {
      std::size_t at = digit - 1;
      for (;;) {
        if (name[at] != '9') {
          ++name[at];
          break;
        }
        name[at] = '0';
        // A carry out of the leftmost digit inserts a new 1, so the number gets one digit longer.
        if (at == base || !IsDigit(name[at - 1])) {
          name = name.substr(0, at) + "1" + name.substr(at);
          ++dot;
          break;
        }
        --at;
      }
    }
    dot = name.rfind('.');
    // Any other extension, compared without case, is replaced by .rar.
    if (dot != std::string::npos && dot >= base && lower_ext(dot) != ".rar") name = name.substr(0, dot) + ".rar";
    return name;
  }
  const std::string ext = dot < name.size() ? lower_ext(dot) : std::string();
  if (ext.empty() || ext == ".exe" || ext == ".sfx") {
    return name.substr(0, dot) + ".rar";
  }
  if (ext.size() < 4 || !IsDigit(ext[2]) || !IsDigit(ext[3])) {
    return name.substr(0, dot + 2) + "00";
  }
  // Counts up the two digits after the extension's first letter, carrying leftwards. A carry into
  // that letter advances it, and a 9 there becomes A.
  for (std::size_t at = dot + 3;; --at) {
    if (++name[at] != '9' + 1) break;
    if (at == dot + 1) {
      name[at] = 'A';
      break;
    }
    name[at] = '0';
  }
  return name;
}

Archive::Archive(reader::FileSystem& fs) : fs_(fs) {}
Archive::~Archive() = default;

// An empty path when no volume is open.
const std::string& Archive::VolumePath() const {
  static const std::string kNone;
  return volume_ ? volume_->path : kNone;
}

// Opens a volume and checks that a main header follows the signature. out is set only on success,
// so a failed attempt leaves the caller's volume as it was.
int Archive::OpenVolume(const std::string& path, std::unique_ptr<Volume>& out) {
  auto volume = std::make_unique<Volume>();
  volume->path = path;
  volume->file = fs_.Open(path);
  if (!volume->file) return code::kOpenError;
  reader::Source& file = *volume->file;
  const std::uint64_t size = file.Size();
  // The archive may follow a self-extracting module: look for the signature.
  constexpr std::size_t kChunk = 1 << 16;
  std::vector<std::uint8_t> chunk(kChunk + 8);
  std::uint64_t found = UINT64_MAX;
  // Reads 64 KiB chunks with 8 extra bytes, so a signature that straddles two chunks is still
  // found. Only the first 64 KiB of each read are tested, so no offset is tested twice. The search
  // stops at the configured limit, and found becomes the offset of the first header after the
  // signature.
  for (std::uint64_t at = 0; at < std::min(size, limits::kMaxRarSfxSearch) && found == UINT64_MAX; at += kChunk) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk + 8, size - at));
    if (!file.ReadAt(at, chunk.data(), n)) return code::kReadError;
    for (std::size_t i = 0; i + 7 <= n && i < kChunk; ++i) {
      if (chunk[i] != 'R' || std::memcmp(chunk.data() + i, kSignatureStart, 6) != 0) continue;
      // A 0 after the six bytes marks the older format with a 7-byte signature; 1 then 0 marks RAR
      // 5 with 8 bytes.
      if (chunk[i + 6] == 0) {
        volume->format = 4;
        found = at + i + 7;
        break;
      }
      if (i + 8 <= n && chunk[i + 6] == 1 && chunk[i + 7] == 0) {
        volume->format = 5;
        found = at + i + 8;
        break;
      }
    }
  }
  if (found == UINT64_MAX) return code::kBadArchive;
  Block block;
  const int rc = ReadBlock(*volume, found, block);
  // A signature with no header after it is a damaged archive, not an empty one.
  if (rc == code::kEndArchive) return code::kBadArchive;
  if (rc != code::kSuccess) return rc;
  // Encrypted headers cannot be read without a password, whether the RAR 5 encryption header or
  // the main header's flag announces them.
  if (block.kind == Block::kEncryptedHeaders) return code::kMissingPassword;
  if (block.kind != Block::kMain) return code::kBadArchive;
  volume->flags = block.archive_flags;
  if (volume->flags & archive_flag::kEncryptedHeaders) return code::kMissingPassword;
  volume->is_volume = (volume->flags & archive_flag::kVolume) != 0;
  // RAR 5 always uses new volume numbering; for RAR 4 the main header's flag decides, and
  // NextVolumeName follows it.
  volume->new_numbering = volume->format == 5 || (volume->flags & archive_flag::kNewNumbering) != 0;
  volume->next_block = block.next;
  out = std::move(volume);
  return code::kSuccess;
}

namespace {

// The flags of a RAR 5 main header as the reader keeps them; nothing when the
// header is cut short.
std::optional<std::uint32_t> MainFlags5(VintReader& r) {
  std::uint64_t archive_flags = 0, volume_number = 0;
  if (!r.Vint(archive_flags)) return std::nullopt;
  // The volume number is present only with flag 0x0002. When it is absent it stays 0, so such a
  // volume counts as the first.
  if ((archive_flags & 0x0002) && !r.Vint(volume_number)) return std::nullopt;
  std::uint32_t f = 0;
  // The RAR 5 volume flag also brings kNewNumbering with it.
  if (archive_flags & 0x0001) f |= archive_flag::kVolume | archive_flag::kNewNumbering;
  if (archive_flags & 0x0004) f |= archive_flag::kSolid;
  if (archive_flags & 0x0008) f |= archive_flag::kRecovery;
  if (archive_flags & 0x0010) f |= archive_flag::kLocked;
  if ((archive_flags & 0x0001) && volume_number == 0) f |= archive_flag::kFirstVolume;
  return f;
}

// The fields of a RAR 5 file header after the common ones, up to its extra
// area at extra_at; block_flags are the header's own. False when they do not
// fit.
bool ReadFileFields5(VintReader& r, const ByteView& header, std::uint64_t extra_at, std::uint64_t block_flags,
                     Entry& e) {
  std::uint64_t file_flags = 0, attributes = 0, comp_info = 0, host_os = 0, name_size = 0;
  // The fields come in a fixed order. The time (0x0002) and the CRC (0x0004) appear only when
  // their flags are set, and 0x0008 marks the unpacked size as unknown.
  if (!r.Vint(file_flags) || !r.Vint(e.unp_size) || !r.Vint(attributes)) return false;
  e.unp_size_known = !(file_flags & 0x0008);
  if (file_flags & 0x0002) {
    std::uint32_t mtime = 0;
    if (!r.U32(mtime)) return false;
    e.unix_time = mtime;
    e.has_unix_time = true;
  }
  if (file_flags & 0x0004) {
    if (!r.U32(e.crc)) return false;
    e.has_crc = true;
  }
  if (!r.Vint(comp_info) || !r.Vint(host_os) || !r.Vint(name_size)) return false;
  // The name must end before the extra area, and this bound is what lets the Slice below be
  // dereferenced. Testing Pos first keeps the subtraction from wrapping.
  if (r.Pos() > extra_at || name_size > extra_at - r.Pos()) return false;
  std::string name(header.Slice(r.Pos(), name_size)->AsText());
  std::replace(name.begin(), name.end(), '/', '\\');
  e.name = std::move(name);
  e.name_utf8 = true;
  // The folder flag alone is not trusted: a folder with packed or declared bytes is treated as a
  // file, so its bytes get written out.
  e.directory = (file_flags & 0x0001) != 0 && !HoldsBytes(e);  // one that holds bytes is a file
  e.host_os = host_os == 0 ? 2 : host_os == 1 ? 3 : 0xFF;
  // Host 0 keeps its attributes as DOS-style ones; any other host's attributes are converted from
  // a Unix mode.
  e.attributes = host_os == 0 ? static_cast<std::uint32_t>(attributes) : DosAttributesFromUnix(attributes, e.directory);
  if (e.directory) e.attributes |= 0x10;
  // comp_info holds the version in bits 0-5, the solid flag in bit 6, the method in bits 7-9 and
  // the dictionary exponent in bits 10-13. An exponent of 3 gives 128 KiB << 3 = 1 MiB.
  const unsigned version = comp_info & 0x3F;
  const unsigned method = (comp_info >> 7) & 7;
  e.solid = (comp_info & 0x40) != 0;
  // Methods 0-5 become the codes 0x30-0x35, as in RAR 4 headers.
  e.method = static_cast<std::uint8_t>(0x30 + method);
  e.unp_ver = version == 0 ? 50 : 70;
  e.dictionary = e.directory ? 0 : (std::uint64_t(128) << 10) << ((comp_info >> 10) & 15);
  e.compressed = method != 0;
  // A stored member is always supported; a compressed one only with version 0.
  e.supported = !e.compressed || version == 0;
  // The header's own flags 0x0008 and 0x0010 mark a member continued from the previous volume or
  // into the next.
  e.split_before = (block_flags & 0x0008) != 0;
  e.split_after = (block_flags & 0x0010) != 0;
  return true;
}

// One extra record of a RAR 5 file header: encryption, a link, the file
// times; others pass.
void ReadFileExtra5(VintReader& rec, Entry& e) {
  // rec spans a single record, so a field that overruns it fails here instead of reading into the
  // next record.
  std::uint64_t record_type = 0;
  if (!rec.Vint(record_type)) return;
  std::uint64_t link_kind = 0, link_flags = 0, link_size = 0;
  if (record_type == 1) {
    e.encrypted = true;
  } else if (record_type == 5 && rec.Vint(link_kind) && rec.Vint(link_flags) && rec.Vint(link_size) &&
             rec.Bytes().Fits(rec.Pos(), link_size) && link_kind >= 1 && link_kind <= 5) {
    // A link is taken only when its target lies wholly inside the record and its kind is 1 to 5.
    // ProcessFile later fetches content only for kinds 4 and 5.
    e.link_kind = static_cast<int>(link_kind);
    e.link_target = std::string(rec.Bytes().Slice(rec.Pos(), link_size)->AsText());
    std::replace(e.link_target.begin(), e.link_target.end(), '/', '\\');
  } else if (record_type == 3) {
    std::uint64_t time_flags = 0;
    // Only the time right after the flags is read, and only when flag 0x0002 is set. Flag 0x0001
    // picks a 32-bit Unix time over an 8-byte file time.
    if (rec.Vint(time_flags) && (time_flags & 0x0002)) {
      if (time_flags & 0x0001) {
        std::uint32_t t = 0;
        if (rec.U32(t)) {
          e.unix_time = t;
          e.has_unix_time = true;
        }
      } else {
        const auto ft = rec.Bytes().Le(rec.Pos(), 8);
        if (ft) {
          e.unix_time = UnixFromFileTime(*ft);
          e.has_unix_time = true;
        }
      }
    }
  }
}

// The extra records of a RAR 5 file header, extra_size bytes; the walk ends
// at a record that does not fit.
void ReadFileExtras5(ByteView extras, std::uint64_t extra_size, Entry& e) {
  // extras starts at the extra area, so positions here count from its start and extra_size bounds
  // the walk.
  VintReader extra(extras);
  while (extra.Pos() < extra_size) {
    std::uint64_t record_size = 0;
    // A zero-size record would not advance, so it ends the walk just as a damaged one does.
    if (!extra.Vint(record_size) || record_size == 0) break;
    const std::uint64_t record_start = extra.Pos();
    if (!extra.Bytes().Fits(record_start, record_size)) break;
    VintReader rec(*extra.Bytes().Slice(record_start, record_size));
    ReadFileExtra5(rec, e);
    extra.Skip(record_size);
  }
}

}  // namespace

// Resets block, so any fields the parser leaves unset keep their defaults.
int Archive::ReadBlock(Volume& volume, std::uint64_t offset, Block& block) {
  block = Block{};
  return volume.format == 5 ? ReadBlock5(volume, offset, block) : ReadBlock4(volume, offset, block);
}

int Archive::ReadBlock4(Volume& volume, std::uint64_t offset, Block& block) {
  const std::uint64_t size = volume.file->Size();
  // Fewer than 7 bytes left means the archive ends here without an end header, which ReadHeader
  // reports as the end.
  if (offset >= size || size - offset < 7) return code::kEndArchive;
  std::uint8_t base_bytes[7];
  if (!volume.file->ReadAt(offset, base_bytes, sizeof(base_bytes))) return code::kReadError;
  const ByteView base(base_bytes, sizeof(base_bytes));
  // The fixed 7-byte start holds a 16-bit header check, the type, the flags and the full header
  // size. The view holds all 7 bytes, so these dereferences are covered.
  const std::uint16_t head_crc = *base.Le16(0);
  const std::uint8_t type = *base.U8(2);
  const std::uint16_t flags = *base.Le16(3);
  const std::uint16_t head_size = *base.Le16(5);
  if (head_size < 7) return code::kBadArchive;
  // After the test above, size - offset cannot wrap, and the whole header must lie in the file
  // before it is read.
  if (head_size > size - offset) return code::kBadArchive;
  std::vector<std::uint8_t> bytes(head_size);
  if (!volume.file->ReadAt(offset, bytes.data(), head_size)) return code::kReadError;
  const ByteView head(bytes.data(), bytes.size());
  const bool checked = type == kMainHead || type == kFileHead || type == kServiceHead || type == kEndHead;
  // Only the four known header types are checked. The stored value is the low 16 bits of the
  // CRC-32 of the header after its check field.
  if (checked && (StandardCrc32(head.Rest(2)) & 0xFFFF) != head_crc) return code::kBadArchive;
  std::uint64_t add_size = 0;
  const bool file_like = type == kFileHead || type == kServiceHead;
  // File and service headers always carry a 32-bit data size at offset 7; other blocks carry one
  // only with flag 0x8000. With flag 0x100, a file header also has the high 32 bits at offset 32.
  if (file_like || (flags & 0x8000)) {
    const auto low = head.Le32(7);
    if (!low) return code::kBadArchive;
    add_size = *low;
  }
  if (file_like && (flags & 0x100)) {
    const auto high = head.Le32(32);
    if (!high) return code::kBadArchive;
    add_size |= std::uint64_t(*high) << 32;
  }
  block.data_offset = offset + head_size;
  block.data_size = add_size;
  block.next = block.data_offset + add_size;
  // A sum that wraps past 2^64 would move the walk backwards, so it is refused.
  if (block.next < block.data_offset) return code::kBadArchive;
  switch (type) {
    case kMainHead:
      block.kind = Block::kMain;
      // Only the low nine flag bits are kept as archive flags.
      block.archive_flags = flags & 0x01FF;
      return code::kSuccess;
    case kEndHead:
      block.kind = Block::kEnd;
      // Flag 0x0001 says that another volume follows.
      block.next_volume = (flags & 0x0001) != 0;
      return code::kSuccess;
    case kFileHead:
      break;
    default:
      block.kind = Block::kOther;
      return code::kSuccess;
  }
  // A file header.
  if (head_size < 32) return code::kBadArchive;
  // The fixed part of a file header is 32 bytes, checked above, so the reads below need no checks
  // of their own.
  Entry& e = block.entry;
  e.format = 4;
  e.pack_size = add_size;
  const std::uint64_t unp_low = *head.Le32(11);
  e.host_os = *head.U8(15);
  e.crc = *head.Le32(16);
  e.has_crc = true;
  e.dos_time = *head.Le32(20);
  e.unp_ver = *head.U8(24);
  e.method = *head.U8(25);
  const std::uint16_t name_size = *head.Le16(26);
  const std::uint32_t attributes = *head.Le32(28);
  std::uint64_t name_at = 32;
  std::uint64_t unp_high = 0;
  // With 64-bit sizes, the high halves of the packed and unpacked sizes sit at offsets 32 and 36,
  // and the name moves to offset 40.
  if (flags & 0x100) {
    const auto high = head.Le32(36);
    if (!high) return code::kBadArchive;
    unp_high = *high;
    name_at = 40;
  }
  e.unp_size = unp_high << 32 | unp_low;
  // This pair of halves marks a size the header does not declare.
  e.unp_size_known = !(unp_high == 0x7FFFFFFF && unp_low == 0xFFFFFFFF);
  const auto name = head.Slice(name_at, name_size);
  if (!name) return code::kBadArchive;
  std::string text(name->AsText());
  // Flag 0x200 marks a Unicode name. When a zero byte follows the plain name, only the part before
  // it is kept; without one, the whole field is taken as UTF-8.
  if (flags & 0x200) {
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos) {
      text.resize(zero);  // the OEM name before the encoded Unicode one
    } else {
      e.name_utf8 = true;
    }
  }
  std::replace(text.begin(), text.end(), '/', '\\');
  e.name = std::move(text);
  e.split_before = (flags & 0x01) != 0;
  e.split_after = (flags & 0x02) != 0;
  e.encrypted = (flags & 0x04) != 0;
  e.solid = (flags & 0x10) != 0;
  // A folder holds no bytes: an entry marked as one that holds some is a file (extractors
  // write its bytes out), unpacked with the largest RAR 4 window.
  const bool marked_directory = (flags & 0xE0) == 0xE0;
  e.directory = marked_directory && !HoldsBytes(e);
  // Dictionary bits 5-7 give 64 KiB << n, so flags 0x80 give 64 KiB << 4 = 1 MiB. All three bits
  // set is the folder mark and never a dictionary size.
  e.dictionary = e.directory ? 0 : marked_directory ? kLargestRar4Window : (std::uint64_t(64) << 10) << ((flags >> 5) & 7);
  // Hosts 0 to 2 keep their DOS-style attributes as they are; other hosts' attributes are
  // converted from a Unix mode.
  e.attributes = e.host_os <= 2 ? attributes : DosAttributesFromUnix(attributes, e.directory);
  if (e.directory) e.attributes |= 0x10;
  e.compressed = e.method != 0x30;
  // Only unpacker versions 29 and 36 with methods up to 0x35 are handled; a stored member is
  // always handled.
  e.supported = !e.compressed || ((e.unp_ver == 29 || e.unp_ver == 36) && e.method <= 0x35);
  block.kind = Block::kFile;
  return code::kSuccess;
}

int Archive::ReadBlock5(Volume& volume, std::uint64_t offset, Block& block) {
  const std::uint64_t size = volume.file->Size();
  if (offset >= size) return code::kEndArchive;
  std::uint8_t start[7] = {};
  const std::size_t start_size = static_cast<std::size_t>(std::min<std::uint64_t>(7, size - offset));
  // At least the 4-byte CRC and one size byte must be present. With at most 7 bytes read, the size
  // field can use no more than 3 bytes, and a longer one fails as damaged.
  if (start_size < 5) return code::kBadArchive;
  if (!volume.file->ReadAt(offset, start, start_size)) return code::kReadError;
  VintReader size_reader(ByteView(start, start_size).Rest(4));
  std::uint64_t header_size = 0;
  // header_size counts the bytes after the size field. A zero or oversized value is refused before
  // any buffer is sized by it.
  if (!size_reader.Vint(header_size) || header_size == 0 || header_size > limits::kMaxRar5HeaderSize)
    return code::kBadArchive;
  // total covers the CRC, the size field and the header: 4 + 1 + 30 = 35 for a one-byte size of
  // 30.
  const std::uint64_t total = 4 + size_reader.Pos() + header_size;
  if (total > size - offset) return code::kBadArchive;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(total));
  if (!volume.file->ReadAt(offset, bytes.data(), bytes.size())) return code::kReadError;
  const ByteView block_bytes(bytes.data(), bytes.size());
  // The CRC-32 covers everything after the stored check, the size field included.
  if (StandardCrc32(block_bytes.Rest(4)) != *block_bytes.Le32(0)) return code::kBadArchive;
  const ByteView header = *block_bytes.Slice(4 + size_reader.Pos(), header_size);
  VintReader r(header);
  std::uint64_t type = 0, flags = 0, extra_size = 0, data_size = 0;
  if (!r.Vint(type) || !r.Vint(flags)) return code::kBadArchive;
  // Flag 0x0001 announces an extra area and 0x0002 a data area; each size appears only with its
  // flag.
  if ((flags & 0x0001) && !r.Vint(extra_size)) return code::kBadArchive;
  if ((flags & 0x0002) && !r.Vint(data_size)) return code::kBadArchive;
  if (extra_size > header_size) return code::kBadArchive;
  // The extra area is the header's tail: with header_size 40 and extra_size 12 it starts at 28,
  // and the fields read so far must end by then.
  const std::uint64_t extra_at = header_size - extra_size;
  if (r.Pos() > extra_at) return code::kBadArchive;
  block.data_offset = offset + total;
  block.data_size = data_size;
  block.next = block.data_offset + data_size;
  if (block.next < block.data_offset) return code::kBadArchive;
  switch (type) {
    case kMain5: {
      const std::optional<std::uint32_t> archive_flags = MainFlags5(r);
      if (!archive_flags) return code::kBadArchive;
      block.kind = Block::kMain;
      block.archive_flags = *archive_flags;
      return code::kSuccess;
    }
    case kCrypt5:
      block.kind = Block::kEncryptedHeaders;
      return code::kSuccess;
    case kEnd5: {
      std::uint64_t end_flags = 0;
      if (!r.Vint(end_flags)) return code::kBadArchive;
      block.kind = Block::kEnd;
      block.next_volume = (end_flags & 0x0001) != 0;
      return code::kSuccess;
    }
    case kFile5:
      break;
    default:  // service headers and kinds we do not know
      block.kind = Block::kOther;
      return code::kSuccess;
  }
  Entry& e = block.entry;
  e.format = 5;
  e.pack_size = data_size;
  if (!ReadFileFields5(r, header, extra_at, flags, e)) return code::kBadArchive;
  // Extra records are read on a best-effort basis: a damaged one stops their walk but keeps the
  // entry.
  ReadFileExtras5(header.Rest(extra_at), extra_size, e);
  block.kind = Block::kFile;
  return code::kSuccess;
}

// Clears every trace of an earlier walk, the link index and the second walk included, before
// opening.
int Archive::Open(const std::string& path, std::uint32_t open_mode) {
  members_ = 0;
  stream_.reset();
  walked_.clear();
  forgot_ = false;
  link_walk_.reset();
  link_restarts_ = 0;
  kept_index_.reset();
  kept_bytes_.clear();
  const int rc = OpenFirstVolume(path, open_mode);
  if (rc == code::kSuccess) flags_ = volume_->flags;
  return rc;
}

// Used by the second walk. It opens the named volume, jumps to a remembered header, and takes over
// the index and archive flags of the walk that recorded it, so the member indexes match.
int Archive::StartAt(const std::string& volume_path, const Place& place, std::uint32_t flags,
                     std::uint32_t open_mode) {
  const int rc = OpenFirstVolume(volume_path, open_mode);
  if (rc != code::kSuccess) return rc;
  volume_->next_block = place.header;
  flags_ = flags;
  members_ = place.index;
  return code::kSuccess;
}

// The volume list restarts with this path as number 0. A failed open leaves no volume, so
// ReadHeader and ProcessFile then answer kBadArchive.
int Archive::OpenFirstVolume(const std::string& path, std::uint32_t open_mode) {
  open_mode_ = open_mode;
  have_current_ = false;
  solid_state_valid_ = false;
  volume_paths_.assign(1, path);
  const int rc = OpenVolume(path, volume_);
  if (rc != code::kSuccess) volume_.reset();
  return rc;
}

// given_up_volume_ holds the name that could not be had, so a second request for it fails at once
// without asking again.
int Archive::OpenNextVolume() {
  const std::string wanted = NextVolumeName(volume_->path, volume_->new_numbering);
  if (wanted == given_up_volume_) return code::kOpenError;
  std::string name = wanted;
  for (int asks = 0;;) {
    // A volume that exists is still offered to the callback, which can refuse it. A missing one
    // makes the callback ask, at most the configured number of times, and existence is tested
    // again after each answer.
    if (fs_.Exists(name)) {
      if (volume_callback_ && volume_callback_(name, volume_mode::kNotify) <= 0) break;
      given_up_volume_.clear();
      return OpenVolumeNamed(name);
    }
    if (!volume_callback_ || ++asks > limits::kMaxRarVolumeAsks || volume_callback_(name, volume_mode::kAsk) <= 0)
      break;
  }
  given_up_volume_ = wanted;
  return code::kOpenError;
}

int Archive::OpenVolumeNamed(const std::string& name) {
  std::unique_ptr<Volume> next;
  const int rc = OpenVolume(name, next);
  // A volume that cannot be opened or parsed becomes an open error; only a missing password is
  // passed on as it is.
  if (rc != code::kSuccess) return rc == code::kMissingPassword ? rc : code::kOpenError;
  // All volumes of one archive must share a header format.
  if (next->format != volume_->format) return code::kBadArchive;
  volume_paths_.push_back(name);
  next->number = volume_paths_.size() - 1;
  // The old volume is closed here; its path stays in volume_paths_ under its number for the link
  // walk.
  volume_ = std::move(next);
  return code::kSuccess;
}

// Returns the next file header. It crosses volumes at end headers that announce a successor, and
// other blocks pass unnoticed.
int Archive::ReadHeader(Entry& entry) {
  if (!volume_) return code::kBadArchive;
  if (have_current_) {  // the caller did not process the last member: pass it over
    const int rc = ProcessFile(operation::kSkip, nullptr);
    if (rc != code::kSuccess) return rc;
  }
  for (;;) {
    Block block;
    const std::uint64_t at = volume_->next_block;
    const int rc = ReadBlock(*volume_, at, block);
    if (rc == code::kEndArchive) return code::kEndArchive;
    if (rc != code::kSuccess) return rc;
    // Each header must move the position forward, which bounds the walk when offsets are damaged.
    if (block.next <= at) return code::kBadArchive;
    volume_->next_block = block.next;
    if (block.kind == Block::kEnd) {
      // An end header ends the archive unless it and the main header both say that more volumes
      // follow.
      if (!(block.next_volume && volume_->is_volume)) return code::kEndArchive;
      const int next = OpenNextVolume();
      if (next != code::kSuccess) return next;
      continue;
    }
    if (block.kind != Block::kFile) continue;
    const std::uint64_t file_size = volume_->file->Size();
    current_ = block.entry;
    have_current_ = true;
    part_offset_ = block.data_offset;
    // The part is clipped to the file, so a truncated volume gives fewer bytes, and Decode's
    // length and CRC checks then fail.
    part_size_ = block.data_offset >= file_size ? 0 : std::min(block.data_size, file_size - block.data_offset);
    // members_ counts file headers from the start of the walk, or from the index that StartAt set.
    // This gives each member the index the link walk looks for.
    const std::uint64_t index = members_++;
    if (follow_links_) Remember(current_, at, index);
    entry = current_;
    return code::kSuccess;
  }
}

// stream_ holds the place of the member that starts the current solid stream: any compressed
// member that does not continue a stream starts one. For each name that is not a folder or link,
// walked_ stores the member's place and the place where unpacking must begin, which is either the
// member itself or its stream's start.
void Archive::Remember(const Entry& e, std::uint64_t header, std::uint64_t index) {
  const Place here{volume_->number, header, index};
  const bool continues = (flags_ & archive_flag::kSolid) && e.compressed && e.solid;
  if (e.compressed && !continues) stream_ = here;
  if (e.directory || e.link_kind != 0) return;
  if (continues && !stream_) return;  // its stream began before the walk: nothing can unpack it
  // Past the cap, a link to a name that was not remembered reports a limit instead of bad data.
  if (walked_.size() >= limits::kMaxContainerMembers) {
    forgot_ = true;
    return;
  }
  walked_.emplace(NameKey(e.name), Walked{here, continues ? *stream_ : here});
}

// Moves to the member's next part: the first file header of the next volume must continue the same
// name, or the data is bad.
int Archive::NextPart() {
  const std::string name = current_.name;
  const int rc = OpenNextVolume();
  if (rc != code::kSuccess) return rc;
  for (;;) {
    Block block;
    const std::uint64_t at = volume_->next_block;
    const int read = ReadBlock(*volume_, at, block);
    // Reaching the end, or an end header, before the continuation means the member cannot be
    // completed.
    if (read == code::kEndArchive) return code::kBadData;
    if (read != code::kSuccess) return read;
    if (block.next <= at) return code::kBadArchive;
    volume_->next_block = block.next;
    if (block.kind == Block::kEnd) return code::kBadData;
    if (block.kind != Block::kFile) continue;
    if (!block.entry.split_before || block.entry.name != name) return code::kBadData;
    const std::uint64_t file_size = volume_->file->Size();
    part_offset_ = block.data_offset;
    part_size_ = block.data_offset >= file_size ? 0 : std::min(block.data_size, file_size - block.data_offset);
    // The last part's header carries the whole member's checksum.
    current_.split_after = block.entry.split_after;
    current_.crc = block.entry.crc;
    current_.has_crc = block.entry.has_crc;
    return code::kSuccess;
  }
}

// Drops the rest of the current part and passes every later part, opening each volume in turn, so
// the walk resumes after the member's last part.
int Archive::SkipData() {
  part_size_ = 0;
  while (current_.split_after) {
    const int rc = NextPart();
    if (rc != code::kSuccess) return rc;
    part_size_ = 0;
  }
  return code::kSuccess;
}

// Consumes the current member. have_current_ is cleared first, so even after a failure ReadHeader
// does not skip the member again.
int Archive::ProcessFile(int operation, reader::Sink* sink) {
  if (!volume_ || !have_current_) return code::kBadArchive;
  have_current_ = false;
  const Entry& e = current_;
  const bool solid_archive = (flags_ & archive_flag::kSolid) != 0;
  // In a solid archive, a skipped compressed member must still be unpacked, because later members
  // build on its window; only listing skips its data outright.
  const bool keep_solid = solid_archive && e.compressed && open_mode_ != open_mode::kList;
  if (operation == operation::kSkip && !keep_solid) {
    // Passing a compressed member without unpacking it breaks any solid chain through it.
    if (e.compressed && !e.directory) solid_state_valid_ = false;
    return SkipData();
  }
  if (e.directory) return SkipData();
  // A stored link has no data of its own; only kinds 4 and above fetch content, through
  // ExtractLinkTarget.
  if (e.link_kind != 0 && !e.compressed) {
    const int skip = SkipData();
    if (skip != code::kSuccess || operation == operation::kSkip) return skip;
    return e.link_kind >= 4 ? ExtractLinkTarget(operation, sink) : code::kSuccess;
  }
  // The reasons not to unpack are tested in order. A refused member still has its data passed, so
  // the walk stays in step, and a skip reports no error.
  int refused = code::kSuccess;
  if (e.encrypted) {
    refused = code::kMissingPassword;
  } else if (e.split_before) {
    refused = code::kBadData;  // its start is in a volume before this one
  } else if (!e.supported) {
    refused = code::kUnknownFormat;
  } else if (e.compressed && e.solid && !solid_state_valid_) {
    // A solid member needs the window left by the member before it.
    refused = code::kBadData;
  }
  if (refused != code::kSuccess) {
    if (e.compressed) solid_state_valid_ = false;
    const int skip = SkipData();
    if (operation == operation::kSkip) return skip;
    return refused;
  }
  // A skip that reaches this point unpacks into no sink, only to keep the solid window and the
  // unpacker up to date.
  return Decode(operation, operation == operation::kExtract ? sink : nullptr);
}

// A hard link or file copy holds no data: its content is the member it names, which the walk
// passed before it. A second walk reads that member from where it lies, never from the first
// volume again: a member that unpacks alone directly; one inside a solid stream by unpacking
// the stream from its start, reading on for later targets, and keeping a small target for the
// next link to it (restarts are bounded). A link found by the second walk gives no content
// (one level); a link whose target was never passed has none (bad data).
int Archive::ExtractLinkTarget(int operation, reader::Sink* sink) {
  // Only the first walk follows links; the second walk, with follow_links_ off, gives links no
  // content.
  if (!follow_links_) return code::kSuccess;
  const std::string& name = current_.link_target;
  const auto found = walked_.find(NameKey(name));
  // A name the walk never saw is bad data, unless remembering stopped at the cap.
  if (found == walked_.end()) return forgot_ ? code::kLimit : code::kBadData;
  const Walked target = found->second;
  reader::Sink* out = operation == operation::kExtract ? sink : nullptr;
  // The target's bytes were kept from its last extraction, so they are replayed without reading
  // anything again.
  if (kept_index_ == target.place.index) {
    if (out && !kept_bytes_.empty() && !out->Write(kept_bytes_.data(), kept_bytes_.size())) return code::kWriteError;
    return code::kSuccess;
  }
  // The existing second walk can read on when it sits in the target's stream and has not yet
  // passed the target; otherwise a new walk starts at the stream's first member.
  const bool reads_on = link_walk_ && link_walk_stream_ == target.stream.index &&
                        link_walk_->members_ <= target.place.index;
  if (!reads_on) {
    const bool alone = target.stream.index == target.place.index;
    // Only restarts inside a solid stream count against the limit, because each one unpacks the
    // stream from its start.
    if (!alone && ++link_restarts_ > limits::kMaxRarLinkRestarts) return code::kLimit;
    link_walk_ = std::make_unique<Archive>(fs_);
    link_walk_->follow_links_ = false;
    link_walk_->SetVolumeCallback(volume_callback_);
    // Opens the volume that holds the stream's start, found by the number Remember stored, with
    // this walk's flags, mode and volume callback.
    const int rc = link_walk_->StartAt(volume_paths_[target.stream.volume], target.stream, flags_, open_mode_);
    if (rc != code::kSuccess) {
      link_walk_.reset();
      return rc;
    }
    link_walk_stream_ = target.stream.index;
  }
  // The kept bytes are dropped until the new extraction proves them complete.
  kept_index_.reset();
  // Reads members up to the target's index. Those before it are skipped, and outside list mode, in
  // a solid archive, skipping unpacks them, which brings the window up to the target.
  for (Entry entry;;) {
    const std::uint64_t index = link_walk_->members_;
    int rc = link_walk_->ReadHeader(entry);
    if (rc == code::kSuccess && index == target.place.index) {
      // Another name with the same hash: the member named was not remembered.
      if (entry.name != name) {
        link_walk_.reset();
        return code::kBadData;
      }
      KeepingSink keeping(out, kept_bytes_);
      // The second walk stays open after success, so a later link to a later member of the same
      // stream reads on from here.
      rc = link_walk_->ProcessFile(operation::kExtract, &keeping);
      if (rc == code::kSuccess && keeping.Kept()) kept_index_ = index;
      return rc;
    }
    if (rc == code::kSuccess) rc = link_walk_->ProcessFile(operation::kSkip, nullptr);
    if (rc != code::kSuccess) {
      link_walk_.reset();
      // Running out of members before the target's index means the remembered place did not hold
      // it.
      return rc == code::kEndArchive ? code::kBadData : rc;
    }
  }
}

// Copies or unpacks the current member into sink (null for tests and solid skips) through
// CheckingSink, then checks its length and CRC.
int Archive::Decode(int operation, reader::Sink* sink) {
  // A copy, because NextPart overwrites current_'s split flag and CRC as the parts are crossed,
  // while e keeps the first header's values.
  const Entry e = current_;
  CheckingSink checking(sink);
  MemberStream stream(*this);
  int result = code::kSuccess;
  if (!e.compressed) {
    // Stored data is copied in 64 KiB pieces until MemberStream has no more, across volumes
    // included.
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
      const std::size_t n = stream.Pull(buffer.data(), buffer.size());
      if (n == 0) break;
      if (!checking.Write(buffer.data(), n)) {
        result = code::kWriteError;
        break;
      }
    }
    if (stream.Error() != 0) result = stream.Error();
  } else {
    // The window: a solid archive keeps one for all its members; otherwise it need not be
    // larger than the member.
    const bool solid_archive = (flags_ & archive_flag::kSolid) != 0;
    // RAR 4 dictionaries are capped at 4 MiB; a RAR 5 one is taken as the header gives it. Above
    // the configured maximum, the member is passed over as unsupported.
    const std::uint64_t dictionary = e.format == 5 ? e.dictionary : std::min<std::uint64_t>(e.dictionary, 4u << 20);
    if (dictionary > limits::kMaxRarDictionary) {
      solid_state_valid_ = false;
      SkipData();
      return code::kUnknownFormat;
    }
    constexpr std::size_t kMinWindow = 256 << 10;
    std::size_t wanted = WindowSizeFor(dictionary, kMinWindow, limits::kMaxRarDictionary);
    if (solid_archive) {
      // The window is reallocated only when a stream starts, so a solid one is never smaller than
      // 8 MiB for RAR 5 or 4 MiB for RAR 4, leaving room for later members.
      wanted = std::max<std::size_t>(wanted, e.format == 5 ? 8u << 20 : 4u << 20);
    } else if (e.unp_size_known) {
      // A member needs no more history than its own length, so with a known size a 100 KiB member
      // gets a window sized for about 164 KiB, even with a larger dictionary.
      const std::size_t member = WindowSizeFor(e.unp_size + (64 << 10), kMinWindow, limits::kMaxRarDictionary);
      wanted = std::min(wanted, member);
      if (e.format == 5) wanted = std::max(wanted, std::min<std::size_t>(member, 8u << 20));
    }
    const bool continue_solid = solid_archive && e.solid && solid_state_valid_;
    // A continuing member keeps the stream's window, which may be smaller than this member asks
    // for. It is refused only when the window is below both the wanted size and the dictionary.
    if (continue_solid && window_.Size() < wanted && window_.Size() < dictionary) {
      result = code::kBadData;  // a later member asks for more history than the stream kept
    } else {
      // A continuing member must keep the history in the old window, so a new window is allocated
      // only when the member does not continue and the size differs.
      if (!continue_solid && (!window_.Allocated() || window_.Size() != wanted)) {
        if (!window_.Allocate(wanted)) {
          solid_state_valid_ = false;
          SkipData();
          return code::kNoMemory;
        }
      }
      BitInput in;
      in.Reset(&stream);
      UnpackResult r;
      if (e.format == 5) {
        // A fresh unpacker is made unless the member continues a solid stream, whose state the
        // unpacker carries on; the format's filter procedure goes in with the window.
        if (!unpack50_ || !continue_solid) unpack50_ = std::make_unique<Unpack50>();
        window_.BeginMember(&checking, e.unp_size, e.unp_size_known, Filter50Proc(), false);
        r = unpack50_->Decode(in, window_, continue_solid);
      } else {
        if (!unpack29_ || !continue_solid) unpack29_ = std::make_unique<Unpack29>();
        window_.BeginMember(&checking, e.unp_size, e.unp_size_known, Filter29Proc(), true);
        r = unpack29_->Decode(in, window_, continue_solid);
      }
      switch (r) {
        case UnpackResult::kOk: result = code::kSuccess; break;
        case UnpackResult::kBadData: result = code::kBadData; break;
        case UnpackResult::kUnsupported: result = code::kUnknownFormat; break;
        case UnpackResult::kWriteFailed: result = code::kWriteError; break;
        case UnpackResult::kNoMemory: result = code::kNoMemory; break;
      }
      if (stream.Error() != 0) result = stream.Error();
      // Any failure, a read error from the stream included, breaks the solid chain for the next
      // member.
      solid_state_valid_ = result == code::kSuccess;
    }
  }
  // Whatever happened, the next header follows the member's last part.
  const int skip = SkipData();
  // A failure to pass later parts counts only when unpacking succeeded, so the first error is the
  // one reported.
  if (result == code::kSuccess && skip != code::kSuccess) result = skip;
  if (result == code::kSuccess) {
    const Entry& last = current_;  // the checksum of the member's last part
    // The length is checked when the header declared it, then the CRC taken from the last part's
    // header, where NextPart copied it.
    if (e.unp_size_known && checking.Count() != e.unp_size) {
      result = code::kBadData;
    } else if (last.has_crc && checking.Crc() != last.crc) {
      result = code::kBadData;
    }
  }
  (void)operation;
  return result;
}

}  // namespace zarnkit::rar
