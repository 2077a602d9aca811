#include "plugins/unzip/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "engine/api/limits.h"

namespace zarnkit::zip {
namespace {

using tuvora::ByteView;

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kZip64EndSignature = 0x06064B50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kChunk = 64 * 1024;

struct EndRecord {
  std::uint64_t position = 0;  // of the end record in the file
  std::uint64_t entries = 0;
  std::uint64_t directory_size = 0;
  std::uint64_t directory_offset = 0;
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
    end.entries = *bytes.Le16(at + 10);
    end.directory_size = *bytes.Le32(at + 12);
    end.directory_offset = *bytes.Le32(at + 16);
    return end;
  }
  return std::nullopt;
}

// The ZIP64 end record named by the locator just before the end record, when there is one.
bool ApplyZip64End(reader::Source& source, EndRecord& end) {
  if (end.position < kLocatorSize) return true;
  std::array<std::uint8_t, kLocatorSize> locator{};
  if (!source.ReadAt(end.position - kLocatorSize, locator.data(), locator.size())) return true;
  const ByteView l(locator.data(), locator.size());
  if (l.Le32(0) != kZip64LocatorSignature) return true;
  const std::uint64_t offset = *l.Le(8, 8);
  std::array<std::uint8_t, kZip64EndSize> record{};
  if (!source.ReadAt(offset, record.data(), record.size())) return false;
  const ByteView r(record.data(), record.size());
  if (r.Le32(0) != kZip64EndSignature) return false;
  end.entries = *r.Le(32, 8);
  end.directory_size = *r.Le(40, 8);
  end.directory_offset = *r.Le(48, 8);
  return true;
}

// The ZIP64 extra field replaces the 32-bit fields that hold all ones, in this order.
void ApplyZip64Extra(ByteView extra, Entry& entry, bool size_max, bool packed_max, bool offset_max) {
  for (std::uint64_t at = 0; extra.Fits(at, 4);) {
    const std::uint16_t id = *extra.Le16(at);
    const std::uint16_t length = *extra.Le16(at + 2);
    const auto body = extra.Slice(at + 4, length);
    if (!body) return;
    if (id == 0x0001) {
      std::uint64_t field = 0;
      auto next = [&](std::uint64_t& value, bool wanted) {
        if (!wanted) return;
        if (const auto v = body->Le(field, 8)) value = *v;
        field += 8;
      };
      next(entry.unpacked_size, size_max);
      next(entry.packed_size, packed_max);
      next(entry.header_offset, offset_max);
      return;
    }
    at += 4 + length;
  }
}

// Marks the entries that must not be unpacked: those whose data would reach into the next local
// header (the overlap trick of bombs), and every entry that shares an earlier entry's local
// header (the bytes are unpacked once, for the first entry in directory order). Answers whether
// there was any.
bool MarkOverlaps(std::vector<Entry>& entries, std::uint64_t directory_offset) {
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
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

Result InflateEntry(reader::Source& source, std::uint64_t at, const Entry& entry, reader::Sink& sink,
                    reader::ExpansionBound& bound, std::uint32_t& crc) {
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
    if (status == Z_STREAM_END) return Result::kOk;
    // All packed bytes handed over does not mean done: inflate may still hold output that did
    // not fit the last step. Only a step that gives nothing and takes nothing (which, as input
    // is handed over whenever some is left, means none is left) shows a stream that needs more
    // than the entry holds.
    if (made == 0 && z.avail_in == in_before) return Result::kBadData;
  }
}

}  // namespace

bool LooksLikeZip(reader::Source& source) { return FindEnd(source).has_value(); }

Result ReadDirectory(reader::Source& source, Directory& directory) {
  directory = {};
  auto end = FindEnd(source);
  if (!end) return Result::kBadArchive;
  if (!ApplyZip64End(source, *end)) return Result::kBadArchive;
  // Data put before the archive (a self-extracting stub) shifts every offset by the same amount.
  std::uint64_t shift = 0;
  if (end->directory_offset <= end->position && end->directory_size <= end->position - end->directory_offset &&
      end->directory_offset + end->directory_size < end->position) {
    std::array<std::uint8_t, 4> sig{};
    if (!source.ReadAt(end->directory_offset, sig.data(), 4) ||
        ByteView(sig.data(), 4).Le32(0) != kCentralSignature)
      shift = end->position - end->directory_offset - end->directory_size;
  }
  std::uint64_t at = end->directory_offset + shift;
  const std::uint64_t directory_end = at + end->directory_size;
  if (directory_end < at || directory_end > source.Size()) return Result::kBadArchive;
  std::array<std::uint8_t, kCentralSize> fixed{};
  std::vector<std::uint8_t> variable;
  // Without ZIP64 the count has 16 bits, and writers wrap it past 65,535 entries (or a
  // crafted end record names fewer): the records the directory's bytes still hold are read
  // too, so no member the directory lists goes unseen.
  const ByteView h(fixed.data(), fixed.size());
  for (std::uint64_t i = 0;; ++i) {
    const bool record = at + kCentralSize <= directory_end && source.ReadAt(at, fixed.data(), fixed.size()) &&
                        h.Le32(0) == kCentralSignature;
    if (i >= end->entries && !record) break;
    if (directory.entries.size() >= limits::kMaxContainerMembers) {
      directory.truncated = true;
      break;
    }
    // A record the count names that cannot be read ends the walk here; the directory says
    // so, and the entries read before it stay.
    if (!record) {
      directory.damaged = true;
      break;
    }
    Entry entry;
    entry.flags = *h.Le16(8);
    entry.method = *h.Le16(10);
    entry.dos_date_time = *h.Le16(14) << 16 | *h.Le16(12);
    entry.crc = *h.Le32(16);
    const std::uint32_t packed = *h.Le32(20), unpacked = *h.Le32(24), offset = *h.Le32(42);
    entry.packed_size = packed;
    entry.unpacked_size = unpacked;
    entry.header_offset = offset;
    entry.external_attributes = *h.Le32(38);
    const std::size_t name_size = *h.Le16(28), extra_size = *h.Le16(30), comment_size = *h.Le16(32);
    variable.resize(name_size + extra_size);
    if (!source.ReadAt(at + kCentralSize, variable.data(), variable.size())) {
      directory.damaged = true;
      break;
    }
    const ByteView v(variable.data(), variable.size());
    entry.name.assign(reinterpret_cast<const char*>(variable.data()), name_size);
    ApplyZip64Extra(v.Rest(name_size), entry, unpacked == 0xFFFFFFFF, packed == 0xFFFFFFFF, offset == 0xFFFFFFFF);
    entry.header_offset += shift;
    directory.entries.push_back(std::move(entry));
    at += kCentralSize + name_size + extra_size + comment_size;
  }
  if (directory.entries.empty() && end->entries != 0) return Result::kBadArchive;
  directory.overlapping = MarkOverlaps(directory.entries, end->directory_offset + shift);
  return Result::kOk;
}

Result Unpack(reader::Source& source, const Entry& entry, reader::Sink& sink) {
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
