#include "plugins/unzip/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "engine/api/limits.h"

namespace zarnkit::zip {
namespace {

using tuvora::ByteView;

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kZip64EndSignature = 0x06064B50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint32_t kDescriptorSignature = 0x08074B50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kChunk = 64 * 1024;

struct EndRecord {
  std::uint64_t position = 0;  // of the end record in the file
  std::uint64_t end = 0;       // where the end record and its comment end
  std::uint64_t directory_end = 0;  // where the directory's records end: at the ZIP64 end record, if any
  std::uint64_t entries = 0;
  std::uint64_t directory_size = 0;
  std::uint64_t directory_offset = 0;  // on the directory's disk
  std::uint32_t disk = 0;              // the disk that holds the end record (the last one)
  std::uint32_t directory_disk = 0;    // the disk the directory starts on
};

// The last end record in the file's tail (a comment may follow it).
std::optional<EndRecord> FindEnd(reader::Source& source) {
  const std::uint64_t size = source.Size();
  if (size < kEndSize) return std::nullopt;
  const std::uint64_t tail_size = std::min<std::uint64_t>(size, kEndSize + limits::kMaxZipCommentSize);
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(tail_size));
  if (!source.ReadAt(size - tail_size, tail.data(), tail.size())) return std::nullopt;
  const ByteView bytes(tail.data(), tail.size());
  for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    if (bytes.Le32(at) != kEndSignature) continue;
    EndRecord end;
    end.position = size - tail_size + at;
    end.end = std::min<std::uint64_t>(size, end.position + kEndSize + *bytes.Le16(at + 20));
    end.directory_end = end.position;
    end.disk = *bytes.Le16(at + 4);
    end.directory_disk = *bytes.Le16(at + 6);
    end.entries = *bytes.Le16(at + 10);
    end.directory_size = *bytes.Le32(at + 12);
    end.directory_offset = *bytes.Le32(at + 16);
    return end;
  }
  return std::nullopt;
}

// The ZIP64 end record named by the locator just before the end record, when there is one.
// The locator names its disk and its offset there; `at` maps the two into the source. Bytes put
// before the archive move the record from where the locator says: it is then the one writers
// put just before the locator.
template <typename Place>
bool ApplyZip64End(reader::Source& source, EndRecord& end, Place at) {
  if (end.position < kLocatorSize) return true;
  std::array<std::uint8_t, kLocatorSize> locator{};
  if (!source.ReadAt(end.position - kLocatorSize, locator.data(), locator.size())) return true;
  const ByteView l(locator.data(), locator.size());
  if (l.Le32(0) != kZip64LocatorSignature) return true;
  std::optional<std::uint64_t> offset = at(*l.Le32(4), *l.Le(8, 8));
  if (!offset || reader::ReadLe32(source, *offset) != kZip64EndSignature) {
    if (end.position < kLocatorSize + kZip64EndSize) return false;
    offset = end.position - kLocatorSize - kZip64EndSize;
  }
  std::array<std::uint8_t, kZip64EndSize> record{};
  if (!source.ReadAt(*offset, record.data(), record.size())) return false;
  const ByteView r(record.data(), record.size());
  if (r.Le32(0) != kZip64EndSignature) return false;
  end.directory_end = *offset;
  end.disk = *r.Le32(16);
  end.directory_disk = *r.Le32(20);
  end.entries = *r.Le(32, 8);
  end.directory_size = *r.Le(40, 8);
  end.directory_offset = *r.Le(48, 8);
  return true;
}

// Where the directory lies in the source, as unzip finds it: the directory ends where the end
// records begin, so what lies between that place and the one the offsets give is the bytes put
// before the archive (a self-extracting stub, text, another archive). The shifted place is
// taken when a directory record is there; else the offset as it stands when one is there (an
// archive followed by other bytes); else the shift (the directory then reads as damaged).
std::uint64_t Shift(reader::Source& source, const EndRecord& end) {
  if (end.directory_offset > end.directory_end || end.directory_size > end.directory_end - end.directory_offset)
    return 0;
  const std::uint64_t shift = end.directory_end - end.directory_offset - end.directory_size;
  if (shift == 0 || reader::ReadLe32(source, end.directory_offset + shift) == kCentralSignature) return shift;
  if (reader::ReadLe32(source, end.directory_offset) == kCentralSignature) return 0;
  return shift;
}

// The ZIP64 extra field replaces the 32-bit fields that hold all ones, in this order.
void ApplyZip64Extra(ByteView extra, std::uint64_t* unpacked, std::uint64_t* packed, std::uint64_t* offset,
                     std::uint32_t* disk) {
  for (std::uint64_t at = 0; extra.Fits(at, 4);) {
    const std::uint16_t id = *extra.Le16(at);
    const std::uint16_t length = *extra.Le16(at + 2);
    const auto body = extra.Slice(at + 4, length);
    if (!body) return;
    if (id == 0x0001) {
      std::uint64_t field = 0;
      auto next = [&](auto* value, std::size_t width) {
        if (!value) return;
        if (const auto v = body->Le(field, width)) *value = static_cast<std::remove_reference_t<decltype(*value)>>(*v);
        field += width;
      };
      next(unpacked, 8);
      next(packed, 8);
      next(offset, 8);
      next(disk, 4);
      return;
    }
    at += 4 + length;
  }
}

// Marks the entries that must not be unpacked: those whose data would reach into the next local
// header (the overlap trick of bombs), and every entry that shares an earlier entry's local
// header (the bytes are unpacked once, for the first entry in directory order). Entries on a
// missing part take no part. Answers whether there was any.
bool MarkOverlaps(std::vector<Entry>& entries, std::uint64_t directory_offset) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].refused != Result::kMissingPart) order.push_back(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return entries[a].header_offset < entries[b].header_offset; });
  bool any = false;
  for (std::size_t first = 0, end = 0; first < order.size(); first = end) {
    const std::uint64_t offset = entries[order[first]].header_offset;
    for (end = first + 1; end < order.size() && entries[order[end]].header_offset == offset;) ++end;
    const std::uint64_t next = end < order.size() ? entries[order[end]].header_offset : directory_offset;
    for (std::size_t k = first; k < end; ++k) {
      Entry& entry = entries[order[k]];
      // The local header holds at least its fixed part and the name.
      const std::uint64_t least_end = entry.header_offset + kLocalSize + entry.packed_size;
      entry.overlaps = least_end < entry.header_offset || least_end > next;
      entry.duplicate = k > first;
      any = any || entry.overlaps || entry.duplicate;
    }
  }
  return any;
}

class Inflater {
 public:
  Inflater() { ok_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  bool ok() const { return ok_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

Result Emit(reader::Sink& sink, reader::ExpansionBound& bound, std::uint32_t& crc, const std::uint8_t* data,
            std::size_t size, std::uint64_t declared) {
  if (!bound.Allows(size)) return Result::kLimit;
  if (bound.produced > declared) return Result::kBadData;  // more than the entry declares
  crc = static_cast<std::uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
  return sink.Write(data, size) ? Result::kOk : Result::kWriteError;
}

// A buffer for `size` bytes, at most one chunk: a member's buffers are taken anew for each
// member, and a small member's need not cost a full chunk taken from and given back to the
// system every time.
std::vector<std::uint8_t> BufferFor(std::uint64_t size) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(std::clamp<std::uint64_t>(size, 1, kChunk)));
}

Result CopyStored(reader::Source& source, std::uint64_t at, const Entry& entry, reader::Sink& sink,
                  reader::ExpansionBound& bound, std::uint32_t& crc) {
  if (entry.packed_size != entry.unpacked_size) return Result::kBadData;
  std::vector<std::uint8_t> buffer = BufferFor(entry.packed_size);
  for (std::uint64_t left = entry.packed_size; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    if (!source.ReadAt(at, buffer.data(), n)) return Result::kReadError;
    if (const Result r = Emit(sink, bound, crc, buffer.data(), n, entry.unpacked_size); r != Result::kOk) return r;
    at += n;
    left -= n;
  }
  return Result::kOk;
}

// `consumed`, when given, gets the packed bytes the stream took up to its end.
Result InflateEntry(reader::Source& source, std::uint64_t at, const Entry& entry, reader::Sink& sink,
                    reader::ExpansionBound& bound, std::uint32_t& crc, std::uint64_t* consumed = nullptr) {
  Inflater inflater;
  if (!inflater.ok()) return Result::kBadData;
  z_stream& z = inflater.stream();
  // Output beyond the declared size is refused anyway, so the output buffer need not be larger.
  std::vector<std::uint8_t> in = BufferFor(entry.packed_size), out = BufferFor(entry.unpacked_size);
  std::uint64_t left = entry.packed_size;
  for (;;) {
    if (z.avail_in == 0 && left > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, in.size()));
      if (!source.ReadAt(at, in.data(), n)) return Result::kReadError;
      at += n;
      left -= n;
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(n);
    }
    const uInt in_before = z.avail_in;
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // Z_BUF_ERROR only says that no progress was possible; that is judged below.
    const int status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return Result::kBadData;
    const std::size_t made = out.size() - z.avail_out;
    if (made) {
      if (const Result r = Emit(sink, bound, crc, out.data(), made, entry.unpacked_size); r != Result::kOk) return r;
    }
    if (status == Z_STREAM_END) {
      if (consumed) *consumed = z.total_in;
      return Result::kOk;
    }
    // All packed bytes handed over does not mean done: inflate may still hold output that did
    // not fit the last step. Only a step that gives nothing and takes nothing (which, as input
    // is handed over whenever some is left, means none is left) shows a stream that needs more
    // than the entry holds.
    if (made == 0 && z.avail_in == in_before) return Result::kBadData;
  }
}

// A local header: its fields, and where its data begins.
struct Local {
  std::uint16_t flags = 0, method = 0;
  std::uint32_t dos_date_time = 0, crc = 0;
  std::uint64_t packed = 0, unpacked = 0;
  std::uint64_t data = 0;
  std::string name;

  bool Descriptor() const { return (flags & 0x0008) != 0; }
};

// The local header at `at`, read with its name when `named` (and its extra field only when
// ZIP64 sizes are there); nullopt when there is none.
std::optional<Local> ReadLocal(reader::Source& source, std::uint64_t at, bool named) {
  std::array<std::uint8_t, kLocalSize> fixed{};
  if (!source.ReadAt(at, fixed.data(), fixed.size())) return std::nullopt;
  const ByteView h(fixed.data(), fixed.size());
  if (h.Le32(0) != kLocalSignature) return std::nullopt;
  Local local;
  local.flags = *h.Le16(6);
  local.method = *h.Le16(8);
  local.dos_date_time = *h.Le16(12) << 16 | *h.Le16(10);
  local.crc = *h.Le32(14);
  const std::uint32_t packed = *h.Le32(18), unpacked = *h.Le32(22);
  local.packed = packed;
  local.unpacked = unpacked;
  const std::size_t name_size = *h.Le16(26), extra_size = *h.Le16(28);
  local.data = at + kLocalSize + name_size + extra_size;
  if (local.data > source.Size()) return std::nullopt;
  const bool zip64 = packed == 0xFFFFFFFF || unpacked == 0xFFFFFFFF;
  if (named || zip64) {
    std::vector<std::uint8_t> variable(name_size + extra_size);
    if (!source.ReadAt(at + kLocalSize, variable.data(), variable.size())) return std::nullopt;
    local.name.assign(reinterpret_cast<const char*>(variable.data()), name_size);
    // In a local header the ZIP64 field holds both sizes whenever it is there.
    if (zip64)
      ApplyZip64Extra(ByteView(variable.data(), variable.size()).Rest(name_size), &local.unpacked, &local.packed,
                      nullptr, nullptr);
  }
  return local;
}

bool IsKnownSignature(std::uint32_t signature) {
  return signature == kLocalSignature || signature == kCentralSignature || signature == kEndSignature ||
         signature == kDescriptorSignature || signature == kZip64EndSignature;
}

// Where what follows a data descriptor at `at` begins: the descriptor has a signature or not,
// and 32- or 64-bit sizes; the first form after which a header (or `to`) follows is taken.
std::uint64_t AfterDescriptor(reader::Source& source, std::uint64_t at, std::uint64_t to) {
  const bool signed_form = reader::ReadLe32(source, at) == kDescriptorSignature;
  const std::uint64_t forms[2] = {signed_form ? 16u : 12u, signed_form ? 24u : 20u};
  for (const std::uint64_t length : forms) {
    if (at + length == to) return to;
    if (const auto next = reader::ReadLe32(source, at + length); next && IsKnownSignature(*next)) return at + length;
  }
  return at + forms[0];
}

// Reads a ZIP's headers into a Directory: the central directory, then every local header.
class DirectoryReader {
 public:
  // The window is small: local headers out of the directory's order read a window each.
  DirectoryReader(reader::Source& source, Directory& directory)
      : source_(source), headers_(source, 8 * 1024), directory_(directory) {}

  Result Read(const Disks* given) {
    directory_ = {};
    auto found = FindEnd(source_);
    if (!found) return Result::kBadArchive;
    end_ = *found;
    if (given) disks_ = *given;
    // A split archive's own ZIP64 records lie on its last disk, where the end record is.
    if (!ApplyZip64End(source_, end_, [&](std::uint32_t, std::uint64_t offset) {
          return std::optional<std::uint64_t>(LastDiskBase() + offset);
        }))
      return Result::kBadArchive;
    split_ = end_.disk != 0 && end_.disk <= limits::kMaxZipParts;
    if (!given) {
      // The source alone is the archive's last disk.
      disks_.disks.assign(split_ ? end_.disk + 1 : 1, Disks::Disk{});
      disks_.disks.back() = {true, 0, source_.Size()};
    }
    if (!split_) shift_ = Shift(source_, end_);
    // A split archive whose directory lies on parts that are not there names no member.
    const auto directory = Place(end_.directory_disk, end_.directory_offset);
    if (!directory) return split_ ? Result::kMissingPart : Result::kBadArchive;
    directory_start_ = *directory;
    const std::uint64_t directory_end = directory_start_ + end_.directory_size;
    if (!OnPresentParts(end_.directory_disk, directory_end)) return Result::kMissingPart;
    if (directory_end < directory_start_ || directory_end > source_.Size()) return Result::kBadArchive;
    spans_.push_back({directory_start_, directory_end});
    spans_.push_back({std::min(end_.directory_end, end_.position), end_.end});
    ReadCentral(directory_end);
    if (directory_.entries.empty() && end_.entries != 0) return Result::kBadArchive;
    ReadLocals();
    directory_.overlapping = MarkOverlaps(directory_.entries, directory_start_);
    FindUnlisted();
    return Result::kOk;
  }

 private:
  std::uint64_t LastDiskBase() const { return disks_.disks.empty() ? 0 : disks_.disks.back().base; }

  // Where offset `offset` of disk `disk` lies in the source; nullopt on a part not there. The
  // disk numbers of a single archive are not read (it is all one disk).
  std::optional<std::uint64_t> Place(std::uint32_t disk, std::uint64_t offset) const {
    if (!split_) return offset + shift_;
    if (disk >= disks_.disks.size() || !disks_.disks[disk].present) return std::nullopt;
    return disks_.disks[disk].base + offset;
  }

  // Whether bytes from `at` to `end` of a member that starts on `disk` lie on parts that are
  // all there (a member may run on into the next parts).
  bool OnPresentParts(std::uint32_t disk, std::uint64_t end) const {
    if (!split_) return true;
    for (std::uint32_t d = disk; d < disks_.disks.size(); ++d) {
      const Disks::Disk& part = disks_.disks[d];
      if (!part.present) return false;
      if (end <= part.base + part.size) return true;
    }
    return end <= source_.Size();
  }

  void ReadCentral(std::uint64_t directory_end) {
    std::uint64_t at = directory_start_;
    std::array<std::uint8_t, kCentralSize> fixed{};
    std::vector<std::uint8_t> variable;
    // Without ZIP64 the count has 16 bits, and writers wrap it past 65,535 entries (or a
    // crafted end record names fewer): the records the directory's bytes still hold are read
    // too, so no member the directory lists goes unseen.
    const ByteView h(fixed.data(), fixed.size());
    for (std::uint64_t i = 0;; ++i) {
      const bool record = at + kCentralSize <= directory_end && headers_.ReadAt(at, fixed.data(), fixed.size()) &&
                          h.Le32(0) == kCentralSignature;
      if (i >= end_.entries && !record) break;
      if (directory_.entries.size() >= limits::kMaxContainerMembers) {
        directory_.truncated = true;
        break;
      }
      // A record the count names that cannot be read ends the walk here; the directory says
      // so, and the entries read before it stay.
      if (!record) {
        directory_.damaged = true;
        break;
      }
      Entry entry;
      entry.flags = *h.Le16(8);
      entry.method = *h.Le16(10);
      entry.dos_date_time = *h.Le16(14) << 16 | *h.Le16(12);
      entry.crc = *h.Le32(16);
      const std::uint32_t packed = *h.Le32(20), unpacked = *h.Le32(24), offset = *h.Le32(42);
      const std::uint16_t disk = *h.Le16(34);
      entry.packed_size = packed;
      entry.unpacked_size = unpacked;
      entry.header_offset = offset;
      std::uint32_t start_disk = disk;
      entry.external_attributes = *h.Le32(38);
      const std::size_t name_size = *h.Le16(28), extra_size = *h.Le16(30), comment_size = *h.Le16(32);
      variable.resize(name_size + extra_size);
      if (!headers_.ReadAt(at + kCentralSize, variable.data(), variable.size())) {
        directory_.damaged = true;
        break;
      }
      const ByteView v(variable.data(), variable.size());
      entry.name.assign(reinterpret_cast<const char*>(variable.data()), name_size);
      ApplyZip64Extra(v.Rest(name_size), unpacked == 0xFFFFFFFF ? &entry.unpacked_size : nullptr,
                      packed == 0xFFFFFFFF ? &entry.packed_size : nullptr,
                      offset == 0xFFFFFFFF ? &entry.header_offset : nullptr, disk == 0xFFFF ? &start_disk : nullptr);
      entry.folder_marked = (!entry.name.empty() && entry.name.back() == '/') || (entry.external_attributes & 0x10);
      if (const auto placed = Place(start_disk, entry.header_offset)) {
        entry.header_offset = *placed;
      } else {
        entry.refused = Result::kMissingPart;  // its part is not there
      }
      disks_of_.push_back(start_disk);
      directory_.entries.push_back(std::move(entry));
      at += kCentralSize + name_size + extra_size + comment_size;
    }
  }

  // Sizes as the bytes give them where the headers give none (0 for bytes that hold data):
  // stored bytes are what they are, a deflate stream is inflated once to count what it holds.
  // A member still without a size keeps its packed size as its size, so that it is never
  // taken for an empty one, and is refused with the reason.
  void MeasureWhereUnsized(Entry& entry, std::uint64_t data) {
    if (entry.unpacked_size != 0 || entry.packed_size == 0 || entry.refused != Result::kOk) return;
    if (entry.method == 0) {
      entry.unpacked_size = entry.packed_size;
      return;
    }
    if (entry.method != 8 || entry.Encrypted()) {
      entry.unpacked_size = entry.packed_size;  // not unpacked: Unpack answers why
      return;
    }
    const auto measured = Measure(data, entry.packed_size);
    if (measured.result == Result::kOk) {
      entry.unpacked_size = measured.produced;
      return;
    }
    entry.refused = measured.result;
    entry.unpacked_size = entry.packed_size;
    directory_.damaged = true;
  }

  struct Measured {
    Result result = Result::kOk;
    std::uint64_t packed = 0, produced = 0;
    std::uint32_t crc = 0;
  };
  // Inflates the stream at `data` (at most `most` packed bytes) into nothing, counting.
  Measured Measure(std::uint64_t data, std::uint64_t most) {
    Measured m;
    if (measured_ >= limits::kMaxZipMeasuredBytes) {
      m.result = Result::kLimit;
      return m;
    }
    Entry probe;
    probe.packed_size = most;
    probe.unpacked_size = limits::kMaxZipMeasuredBytes - measured_;
    reader::NullSink sink;
    reader::ExpansionBound bound{most, 0};
    m.result = InflateEntry(source_, data, probe, sink, bound, m.crc, &m.packed);
    m.produced = sink.written;
    measured_ += sink.written;
    if (m.result == Result::kBadData && bound.produced > probe.unpacked_size) m.result = Result::kLimit;
    return m;
  }

  // Every listed entry is read as its local header describes it where the directory says
  // less: the local header's method (extractors unpack by it), its encryption flag, and its
  // sizes and CRC where the directory gives no size.
  void ReadLocals() {
    for (std::size_t i = 0; i < directory_.entries.size(); ++i) {
      Entry& entry = directory_.entries[i];
      if (entry.refused != Result::kOk) continue;
      const auto local = ReadLocal(headers_, entry.header_offset, false);
      if (!local) {
        spans_.push_back({entry.header_offset, entry.header_offset + kLocalSize + entry.packed_size});
        continue;  // Unpack answers what is wrong with it
      }
      entry.method = local->method;
      entry.flags |= local->flags & 0x0001;
      if (entry.unpacked_size == 0 && !local->Descriptor() && local->unpacked != 0) {
        entry.crc = local->crc;
        entry.packed_size = local->packed;
        entry.unpacked_size = local->unpacked;
      }
      MeasureWhereUnsized(entry, local->data);
      std::uint64_t end = local->data + entry.packed_size;
      if (end < local->data) end = source_.Size();
      if (!OnPresentParts(disks_of_[i], end)) entry.refused = Result::kMissingPart;
      if (local->Descriptor() && end <= source_.Size()) end = AfterDescriptor(headers_, end, source_.Size());
      spans_.push_back({entry.header_offset, end});
    }
  }

  // Members only a local header names, anywhere in the file: before the first listed member
  // (another archive put before this one), between listed members, after the last one and
  // after the directory and end records read (an archive that follows this one). Each stretch
  // the listed members and those records leave is read header by header from its start, as a
  // reader that does not use the directory reads it, past the directory and end records of
  // other archives; what is none of these is passed over up to the next local header.
  void FindUnlisted() {
    std::sort(spans_.begin(), spans_.end());
    std::uint64_t covered = 0;
    for (const auto& [begin, end] : spans_) {
      if (begin > covered) WalkStretch(covered, begin);
      covered = std::max(covered, end);
    }
    if (source_.Size() > covered) WalkStretch(covered, source_.Size());
  }

  // Where the record at `at` that is not a member's ends (a directory record, an end record),
  // within `to`; nullopt when there is none.
  std::optional<std::uint64_t> AfterRecord(std::uint64_t at, std::uint64_t to) {
    const auto signature = reader::ReadLe32(source_, at);
    std::optional<std::uint64_t> length;
    if (signature == kCentralSignature) {
      const auto n = reader::ReadLe16(source_, at + 28), e = reader::ReadLe16(source_, at + 30),
                 c = reader::ReadLe16(source_, at + 32);
      if (n && e && c) length = kCentralSize + *n + *e + *c;
    } else if (signature == kEndSignature) {
      if (const auto comment = reader::ReadLe16(source_, at + 20)) length = kEndSize + *comment;
    } else if (signature == kZip64EndSignature) {
      if (const auto size = reader::ReadLe(source_, at + 4, 8); size && *size <= to) length = 12 + *size;
    } else if (signature == kZip64LocatorSignature) {
      length = kLocatorSize;
    }
    if (!length || *length > to - at) return std::nullopt;
    return at + *length;
  }

  // The next local header signature in [at, to), or `to`.
  std::uint64_t NextLocalSignature(std::uint64_t at, std::uint64_t to) {
    std::vector<std::uint8_t> buffer;
    while (to - at >= 4) {
      buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, to - at)));
      if (!source_.ReadAt(at, buffer.data(), buffer.size())) return to;
      const ByteView bytes(buffer.data(), buffer.size());
      for (std::size_t i = 0; i + 4 <= buffer.size(); ++i)
        if (bytes.Le32(i) == kLocalSignature) return at + i;
      at += buffer.size() - 3;  // a signature may straddle two reads
    }
    return to;
  }

  void WalkStretch(std::uint64_t at, const std::uint64_t to) {
    bool chained = true;  // `at` follows a record read (false: a signature found among other bytes)
    while (at < to && to - at >= 4) {
      const auto signature = reader::ReadLe32(source_, at);
      if (signature == kDescriptorSignature) {
        at = AfterDescriptor(source_, at, to);
        continue;
      }
      if (signature != kLocalSignature) {
        if (const auto after = AfterRecord(at, to)) {
          at = *after;
          chained = true;
          continue;
        }
        at = NextLocalSignature(at + 1, to);
        chained = false;
        continue;
      }
      if (directory_.entries.size() >= limits::kMaxContainerMembers) {
        directory_.truncated = true;
        return;
      }
      const auto local = ReadLocal(source_, at, true);
      if (!local || local->data > to) {
        at = NextLocalSignature(at + 1, to);  // not a header after all
        chained = false;
        continue;
      }
      Entry entry;
      entry.listed = false;
      entry.name = local->name;
      entry.flags = local->flags;
      entry.method = local->method;
      entry.dos_date_time = local->dos_date_time;
      entry.crc = local->crc;
      entry.packed_size = local->packed;
      entry.unpacked_size = local->unpacked;
      entry.header_offset = at;
      entry.folder_marked = !entry.name.empty() && entry.name.back() == '/';
      std::uint64_t end = local->data + local->packed;
      Result unreadable = Result::kOk;
      if (local->Descriptor() && local->packed == 0) {
        // The sizes follow the data: a deflate stream shows where it ends; stored bytes do not.
        const auto measured = entry.method == 8 ? Measure(local->data, to - local->data) : Measured{Result::kBadArchive};
        unreadable = measured.result;
        if (unreadable == Result::kOk) {
          entry.packed_size = measured.packed;
          entry.unpacked_size = measured.produced;
          end = local->data + measured.packed;
          const bool signed_form = reader::ReadLe32(source_, end) == kDescriptorSignature;
          if (const auto crc = reader::ReadLe32(source_, end + (signed_form ? 4 : 0))) entry.crc = *crc;
        }
      }
      // A member that runs into what follows cannot be read as it lies.
      if (unreadable == Result::kOk && (end < local->data || end > to)) unreadable = Result::kBadArchive;
      if (unreadable != Result::kOk) {
        // A header the walk came to is a member it cannot read; one found among other bytes
        // may be such bytes.
        if (!chained) {
          at = NextLocalSignature(at + 1, to);
          continue;
        }
        Refuse(entry, unreadable, to - local->data);
        return;
      }
      MeasureWhereUnsized(entry, local->data);
      if (local->Descriptor()) end = AfterDescriptor(source_, end, to);
      directory_.entries.push_back(std::move(entry));
      at = end;
      chained = true;
    }
  }

  // A member that cannot be read as it lies: reported with the bytes it may hold as its size.
  void Refuse(Entry& entry, Result why, std::uint64_t bytes) {
    entry.refused = why;
    entry.unpacked_size = std::max<std::uint64_t>(bytes, 1);
    directory_.damaged = true;
    directory_.entries.push_back(std::move(entry));
  }

  reader::Source& source_;
  reader::WindowedSource headers_;  // the same source, for the many small reads of headers and records
  Directory& directory_;
  EndRecord end_;
  Disks disks_;
  bool split_ = false;
  std::uint64_t shift_ = 0;
  std::uint64_t directory_start_ = 0;
  std::vector<std::uint32_t> disks_of_;  // each listed entry's first disk
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans_;  // of the listed members' bytes
  std::uint64_t measured_ = 0;
};

// A part's name: the archive's name with .z01, .z02, ... for its extension.
std::string PartName(const std::string& path, std::uint32_t number) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of("\\/");
  const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
  char extension[16];
  std::snprintf(extension, sizeof(extension), ".z%02u", static_cast<unsigned>(number));
  return stem + extension;
}

}  // namespace

bool LooksLikeZip(reader::Source& source) { return FindEnd(source).has_value(); }

bool IsZipFromEnd(reader::Source& source) {
  auto end = FindEnd(source);
  if (!end || !ApplyZip64End(source, *end, [](std::uint32_t, std::uint64_t offset) {
        return std::optional<std::uint64_t>(offset);
      }))
    return false;
  if (end->entries == 0) return false;
  if (end->disk == 0) return reader::ReadLe32(source, end->directory_offset + Shift(source, *end)) == kCentralSignature;
  if (end->disk > limits::kMaxZipParts || end->directory_disk > end->disk) return false;
  if (end->directory_disk == end->disk) return reader::ReadLe32(source, end->directory_offset) == kCentralSignature;
  // The directory starts on an earlier part (a split archive of many members): what of it lies
  // on this last part begins it, as no writer splits a record over two parts, and ends where
  // the end records begin.
  return end->directory_end <= end->directory_size &&
         (end->directory_end == 0 || reader::ReadLe32(source, 0) == kCentralSignature);
}

std::unique_ptr<reader::Source> OpenArchive(reader::FileSystem& files, const std::string& path, Disks& disks) {
  disks = {};
  std::unique_ptr<reader::Source> last = files.Open(path);
  if (!last) return nullptr;
  const std::uint64_t size = last->Size();
  auto end = FindEnd(*last);
  if (end && !ApplyZip64End(*last, *end, [](std::uint32_t, std::uint64_t offset) {
        return std::optional<std::uint64_t>(offset);
      }))
    end.reset();
  if (!end || end->disk == 0 || end->disk > limits::kMaxZipParts) {
    disks.disks.push_back({true, 0, size});
    return last;
  }
  auto joined = std::make_unique<reader::ConcatenatedSource>();
  disks.disks.resize(end->disk + 1);
  for (std::uint32_t disk = 0; disk < end->disk; ++disk) {
    if (auto part = files.Open(PartName(path, disk + 1))) {
      disks.disks[disk] = {true, joined->Size(), part->Size()};
      joined->Append(std::move(part));
    }
  }
  disks.disks.back() = {true, joined->Size(), size};
  joined->Append(std::move(last));
  return joined;
}

Result ReadDirectory(reader::Source& source, Directory& directory, const Disks* disks) {
  return DirectoryReader(source, directory).Read(disks);
}

Result Unpack(reader::Source& source, const Entry& entry, reader::Sink& sink) {
  if (entry.refused != Result::kOk) return entry.refused;
  if (entry.Encrypted()) return Result::kUnsupported;
  if (entry.method != 0 && entry.method != 8) return Result::kUnsupported;
  if (entry.overlaps || entry.duplicate) return Result::kLimit;
  reader::ExpansionBound bound{entry.packed_size, 0};
  // A declared size past the bounds is refused before a byte is written.
  if (!reader::ExpansionBound{entry.packed_size, 0}.Allows(entry.unpacked_size)) return Result::kLimit;
  std::array<std::uint8_t, kLocalSize> local{};
  if (!source.ReadAt(entry.header_offset, local.data(), local.size())) return Result::kReadError;
  const ByteView h(local.data(), local.size());
  if (h.Le32(0) != kLocalSignature) return Result::kBadArchive;
  const std::uint64_t data = entry.header_offset + kLocalSize + *h.Le16(26) + *h.Le16(28);
  if (data > source.Size() || entry.packed_size > source.Size() - data) return Result::kReadError;
  std::uint32_t crc = 0;
  const Result r = entry.method == 0 ? CopyStored(source, data, entry, sink, bound, crc)
                                     : InflateEntry(source, data, entry, sink, bound, crc);
  if (r != Result::kOk) return r;
  if (bound.produced != entry.unpacked_size || crc != entry.crc) return Result::kBadData;
  return Result::kOk;
}

}  // namespace zarnkit::zip
