#include "plugins/mailbase/mail_base.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/api/limits.h"

namespace zarnkit::mailbase {
namespace {

bool Le32At(reader::Source& source, std::uint64_t at, std::uint32_t& value) {
  std::uint8_t b[4];
  if (!source.ReadAt(at, b, 4)) return false;
  value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
          static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  return true;
}

// Records one after another from a start offset: TheBat and Outlook Express 4.
class SequentialReader final : public BaseReader {
 public:
  struct Layout {
    std::uint32_t record_size;  // bytes before the message text
    std::uint32_t marker_at, marker;
    std::uint32_t number_at, size_at, span_at;  // span: record bytes in all (0: header + size)
    std::uint32_t attributes_at, date_at;       // 0xFFFFFFFF: none
  };
  SequentialReader(reader::Source& source, std::uint64_t first, Layout layout)
      : source_(source), next_(first), layout_(layout) {}

  // Only a base that ends where its last record ends is read to its end; a record cut short
  // (or one that declares more than the base holds) says so.
  Result Next(Message& m) override {
    if (given_ >= limits::kMaxContainerMembers) return Result::kLimit;
    if (next_ == source_.Size()) return Result::kEnd;
    std::vector<std::uint8_t> head(layout_.record_size);
    if (next_ > source_.Size() || !source_.ReadAt(next_, head.data(), head.size())) return Result::kReadError;
    auto field = [&](std::uint32_t at) {
      std::uint32_t v;
      std::memcpy(&v, head.data() + at, 4);
      return v;
    };
    if (field(layout_.marker_at) != layout_.marker) return Result::kBadBase;
    m = Message{};
    m.number = field(layout_.number_at);
    m.size = field(layout_.size_at);
    if (layout_.attributes_at != kNone) m.attributes = field(layout_.attributes_at);
    if (layout_.date_at != kNone) m.date_time = field(layout_.date_at);
    m.where = static_cast<std::uint32_t>(next_);
    std::uint64_t span = layout_.span_at != kNone ? field(layout_.span_at) : std::uint64_t{layout_.record_size} + m.size;
    if (span < layout_.record_size) return Result::kBadBase;
    next_ += span;
    ++given_;
    return Result::kOk;
  }

  Result Read(const Message& m, std::uint8_t* out, std::size_t size) override {
    const std::size_t want = std::min<std::size_t>(size, m.size);
    return source_.ReadAt(std::uint64_t{m.where} + layout_.record_size, out, want) ? Result::kOk : Result::kReadError;
  }

  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

 private:
  reader::Source& source_;
  std::uint64_t next_;
  Layout layout_;
  std::uint32_t given_ = 0;
};

// Outlook Express 5/6: the index tree names the message-info objects; the message's text is a
// chain of data blocks.
class DbxReader final : public BaseReader {
 public:
  explicit DbxReader(reader::Source& source) : source_(source) {}

  Result Load() {
    std::uint32_t root = 0;
    if (!Le32At(source_, kRootAt, root)) return Result::kBadBase;
    if (root == 0) return Result::kOk;  // an empty base
    return Walk(root, 0);
  }

  Result Next(Message& m) override {
    while (next_ < infos_.size()) {
      const std::uint32_t info = infos_[next_++];
      const Result read = ReadInfo(info, m);
      if (read == Result::kOk) return Result::kOk;
      if (read != Result::kBadBase) return read;
      // A damaged message-info object is passed over; the others are still there.
      damaged_ = true;
    }
    // Messages of damaged nodes or objects, or past a bound, were passed over: the base says so
    // at its end.
    if (limited_) return Result::kLimit;
    return damaged_ ? Result::kBadBase : Result::kEnd;
  }

  Result Read(const Message& m, std::uint8_t* out, std::size_t size) override {
    std::size_t done = 0;
    std::uint32_t block = m.where;
    const std::size_t want = std::min<std::size_t>(size, m.size);
    // Each block holds at least one byte: a chain longer than a message may be is a loop.
    for (std::uint32_t blocks = 0; done < want; ++blocks) {
      std::uint32_t self = 0, length = 0, next = 0;
      if (block == 0 || blocks > limits::kMaxMessageBytes || !Le32At(source_, block, self) || self != block ||
          !Le32At(source_, block + 8, length) || !Le32At(source_, block + 12, next))
        return Result::kReadError;
      length &= 0xFFFF;
      const std::size_t part = std::min<std::size_t>(length, want - done);
      if (!source_.ReadAt(std::uint64_t{block} + kBlockHeader, out + done, part)) return Result::kReadError;
      done += part;
      block = next;
    }
    return Result::kOk;
  }

 private:
  static constexpr std::uint64_t kRootAt = 0xE4;
  static constexpr std::uint32_t kNodeHeader = 0x18, kNodeEntry = 12, kBlockHeader = 0x10;

  // In-order: a node's left child, then each entry's message and its child table. A damaged
  // or repeated node (a loop) is passed over with what hangs below it.
  Result Walk(std::uint32_t node, int depth) {
    if (depth > limits::kMaxDbxTreeDepth) return Limited();
    if (!visited_.insert(node).second) return Damaged();
    std::uint8_t head[kNodeHeader];
    if (!source_.ReadAt(node, head, sizeof(head))) return Damaged();
    std::uint32_t self, left;
    std::memcpy(&self, head, 4);
    std::memcpy(&left, head + 8, 4);
    if (self != node) return Damaged();
    const std::uint32_t entries = head[0x11];
    if (left) {
      if (const Result r = Walk(left, depth + 1); r != Result::kOk) return r;
    }
    for (std::uint32_t i = 0; i < entries; ++i) {
      std::uint8_t entry[kNodeEntry];
      if (!source_.ReadAt(std::uint64_t{node} + kNodeHeader + i * kNodeEntry, entry, sizeof(entry))) return Damaged();
      std::uint32_t info, child;
      std::memcpy(&info, entry, 4);
      std::memcpy(&child, entry + 4, 4);
      if (infos_.size() >= limits::kMaxContainerMembers) {
        limited_ = true;
        return Result::kLimit;
      }
      if (info) infos_.push_back(info);
      if (child) {
        if (const Result r = Walk(child, depth + 1); r != Result::kOk) return r;
      }
    }
    return Result::kOk;
  }

  // The message-info object: self, body length, 2 bytes, the index count, 1 byte, then the
  // index entries (1 byte id, bit 7 set: a direct 24-bit value; otherwise a 24-bit offset into
  // the data behind the entries). Index 0: message number; index 4: first data block.
  Result ReadInfo(std::uint32_t info, Message& m) {
    std::uint8_t head[12];
    if (!source_.ReadAt(info, head, sizeof(head))) return Result::kBadBase;
    std::uint32_t self, body;
    std::memcpy(&self, head, 4);
    std::memcpy(&body, head + 4, 4);
    const std::uint32_t count = head[10];
    // The body's declared length is bounded before it is allocated.
    if (self != info || count * 4u > body || body > limits::kMaxDbxInfoBytes) return Result::kBadBase;
    std::vector<std::uint8_t> bytes(body);
    if (!source_.ReadAt(std::uint64_t{info} + 12, bytes.data(), body)) return Result::kBadBase;
    bool have_number = false, have_block = false;
    m = Message{};
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t id = bytes[i * 4];
      if ((id & 0x7F) != 0x00 && (id & 0x7F) != 0x04) continue;  // the other indexes are not needed here
      std::uint32_t value = bytes[i * 4 + 1] | bytes[i * 4 + 2] << 8 | static_cast<std::uint32_t>(bytes[i * 4 + 3]) << 16;
      if (!(id & 0x80)) {
        const std::uint64_t at = std::uint64_t{count} * 4 + value;
        if (at + 4 > body) return Result::kBadBase;
        std::memcpy(&value, bytes.data() + at, 4);
      }
      switch (id & 0x7F) {
        case 0x00: m.number = value, have_number = true; break;
        case 0x04: m.where = value, have_block = true; break;
        default: break;
      }
    }
    if (!have_number || !have_block) return Result::kBadBase;
    return MeasureText(m);
  }

  // The text's size: the lengths of the chained blocks, bounded.
  Result MeasureText(Message& m) {
    std::uint64_t total = 0;
    std::set<std::uint32_t> seen;
    for (std::uint32_t block = m.where; block != 0;) {
      std::uint32_t self = 0, length = 0, next = 0;
      if (!seen.insert(block).second || !Le32At(source_, block, self) || self != block ||
          !Le32At(source_, block + 8, length) || !Le32At(source_, block + 12, next))
        return Result::kBadBase;
      total += length & 0xFFFF;
      if (total > limits::kMaxMessageBytes) {
        m.size = static_cast<std::uint32_t>(limits::kMaxMessageBytes) + 1;  // reported as too large, never read
        return Result::kOk;
      }
      block = next;
    }
    m.size = static_cast<std::uint32_t>(total);
    return Result::kOk;
  }

  // A node passed over with what hangs below it: the walk goes on, and the base says so.
  Result Damaged() {
    damaged_ = true;
    return Result::kOk;
  }
  Result Limited() {
    limited_ = true;
    return Result::kOk;
  }

  reader::Source& source_;
  std::vector<std::uint32_t> infos_;
  std::set<std::uint32_t> visited_;
  std::size_t next_ = 0;
  bool damaged_ = false;
  bool limited_ = false;
};

constexpr std::uint8_t kDbxSignature[8] = {0xCF, 0xAD, 0x12, 0xFE, 0xC5, 0xFD, 0x74, 0x6F};
constexpr std::uint32_t kDbxHeaderSize = 0x24BC;
constexpr std::uint32_t kMbxHeaderSize = 0x54;
constexpr std::uint32_t kMbxMarker = 0x007F007F;

}  // namespace

std::unique_ptr<BaseReader> OpenBase(Format format, reader::Source& source, Result& result) {
  result = Result::kBadBase;
  using Layout = SequentialReader::Layout;
  constexpr std::uint32_t kNone = SequentialReader::kNone;
  switch (format) {
    case Format::kTheBat: {
      // LAYOUT.md: "TBB\x1A", header length, then 48-byte records with their text behind.
      std::uint8_t magic[4];
      std::uint32_t header = 0;
      if (!source.ReadAt(0, magic, 4) || std::memcmp(magic, "TBB\x1A", 4) != 0 || !Le32At(source, 4, header) ||
          header < 8 || header > source.Size())
        return nullptr;
      result = Result::kOk;
      return std::make_unique<SequentialReader>(source, header, Layout{48, 0, 0x1A4D4254u, 16, 36, 40, 20, 12});
    }
    case Format::kOutlookExpress4: {
      std::uint8_t magic[4];
      if (!source.ReadAt(0, magic, 4) || std::memcmp(magic, "JMF6", 4) != 0 || source.Size() < kMbxHeaderSize)
        return nullptr;
      result = Result::kOk;
      return std::make_unique<SequentialReader>(source, kMbxHeaderSize,
                                                Layout{16, 0, kMbxMarker, 4, 12, 8, kNone, kNone});
    }
    case Format::kOutlookExpress: {
      std::uint8_t magic[8];
      if (!source.ReadAt(0, magic, 8) || std::memcmp(magic, kDbxSignature, 8) != 0 || source.Size() < kDbxHeaderSize)
        return nullptr;
      auto dbx = std::make_unique<DbxReader>(source);
      result = dbx->Load();
      if (result == Result::kLimit) result = Result::kOk;  // the first kMaxContainerMembers are read
      if (result != Result::kOk) return nullptr;
      return dbx;
    }
  }
  return nullptr;
}

}  // namespace zarnkit::mailbase
