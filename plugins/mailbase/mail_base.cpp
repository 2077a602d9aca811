#include "plugins/mailbase/mail_base.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "engine/api/limits.h"

namespace zarnkit::mailbase {
namespace {

using tuvora::ByteView;

// Records one after another from a start offset: TheBat and Outlook Express 4.
class SequentialReader final : public BaseReader {
 public:
  // Offsets of the record's fields; kNone lies outside every record, so its field reads as
  // nothing.
  struct Layout {
    std::uint32_t record_size;  // bytes before the message text
    std::uint32_t marker_at, marker;
    std::uint32_t number_at, size_at, span_at;  // span: record bytes in all (kNone: header + size)
    std::uint32_t attributes_at, date_at;       // kNone: none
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
    const ByteView record(head.data(), head.size());
    const auto marker = record.Le32(layout_.marker_at);
    const auto number = record.Le32(layout_.number_at);
    const auto size = record.Le32(layout_.size_at);
    if (!marker || *marker != layout_.marker || !number || !size) return Result::kBadBase;
    m = Message{};
    m.number = *number;
    m.size = *size;
    m.attributes = record.Le32(layout_.attributes_at).value_or(0);
    m.date_time = record.Le32(layout_.date_at).value_or(0);
    m.where = next_;
    const auto declared_span = record.Le32(layout_.span_at);
    const std::uint64_t span = declared_span ? *declared_span : std::uint64_t{layout_.record_size} + m.size;
    if (span < layout_.record_size) return Result::kBadBase;
    next_ += span;
    ++given_;
    return Result::kOk;
  }

  Result Read(const Message& m, std::uint8_t* out, std::size_t size) override {
    const std::size_t want = std::min<std::size_t>(size, m.size);
    return source_.ReadAt(m.where + layout_.record_size, out, want) ? Result::kOk : Result::kReadError;
  }

  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

 private:
  reader::Source& source_;
  std::uint64_t next_;
  Layout layout_;
  std::uint32_t given_ = 0;
};

// Outlook Express 5/6: the index tree names the message-info objects; the message's text is a
// chain of data blocks. The format's own pointers are 32 bits wide; what is added to them is
// added in 64 bits, so no pointer near 4 GiB wraps around to the start of the file.
class DbxReader final : public BaseReader {
 public:
  explicit DbxReader(reader::Source& source) : source_(source) {}

  Result Load() {
    const auto root = reader::ReadLe32(source_, kRootAt);
    if (!root) return Result::kBadBase;
    if (*root == 0) return Result::kOk;  // an empty base
    return Walk(*root, 0);
  }

  Result Next(Message& m) override {
    while (next_ < infos_.size()) {
      const std::uint32_t info = infos_[next_++];
      const Result read = ReadInfo(info, m);
      if (read == Result::kOk) return Result::kOk;
      // A damaged message-info object, or one past the end of a base cut short, is passed over;
      // the others are still there.
      if (read == Result::kBadBase) {
        damaged_ = true;
      } else if (read == Result::kReadError) {
        cut_ = true;
      } else {
        return read;
      }
    }
    // Messages of damaged nodes or objects, of what the base no longer holds, or past a bound,
    // were passed over: the base says so at its end.
    if (limited_) return Result::kLimit;
    if (cut_) return Result::kReadError;
    return damaged_ ? Result::kBadBase : Result::kEnd;
  }

  Result Read(const Message& m, std::uint8_t* out, std::size_t size) override {
    std::size_t done = 0;
    std::uint64_t block = m.where;
    const std::size_t want = std::min<std::size_t>(size, m.size);
    // Each block holds at least one byte: a chain longer than a message may be is a loop.
    for (std::uint32_t blocks = 0; done < want; ++blocks) {
      const auto head = blocks > limits::kMaxMessageBytes ? std::nullopt : BlockAt(block);
      if (!head) return Result::kReadError;
      const std::size_t part = std::min<std::size_t>(head->length, want - done);
      if (!source_.ReadAt(block + kBlockHeader, out + done, part)) return Result::kReadError;
      done += part;
      block = head->next;
    }
    return Result::kOk;
  }

 private:
  static constexpr std::uint64_t kRootAt = 0xE4;
  static constexpr std::uint32_t kNodeHeader = 0x18, kNodeEntry = 12, kBlockHeader = 0x10, kInfoHeader = 12;

  // A data block's header: itself, 4 bytes, its length (the low 16 bits count), the next block.
  struct BlockHead {
    std::uint32_t length, next;
  };
  std::optional<BlockHead> BlockAt(std::uint64_t block) {
    std::uint8_t bytes[kBlockHeader];
    if (block == 0 || !source_.ReadAt(block, bytes, sizeof(bytes))) return std::nullopt;
    const ByteView head(bytes, sizeof(bytes));
    if (*head.Le32(0) != block) return std::nullopt;
    return BlockHead{*head.Le32(8) & 0xFFFF, *head.Le32(12)};
  }

  // In-order: a node's left child, then each entry's message and its child table. A damaged
  // or repeated node (a loop) is passed over with what hangs below it.
  Result Walk(std::uint32_t node, int depth) {
    if (depth > limits::kMaxDbxTreeDepth) return Limited();
    if (!visited_.insert(node).second) return Damaged();
    std::uint8_t bytes[kNodeHeader];
    if (PastEnd(node, sizeof(bytes))) return Cut();
    if (!source_.ReadAt(node, bytes, sizeof(bytes))) return Damaged();
    const ByteView head(bytes, sizeof(bytes));
    if (*head.Le32(0) != node) return Damaged();
    const std::uint32_t left = *head.Le32(8);
    const std::uint32_t entries = *head.U8(0x11);
    if (left) {
      if (const Result r = Walk(left, depth + 1); r != Result::kOk) return r;
    }
    for (std::uint32_t i = 0; i < entries; ++i) {
      std::uint8_t entry_bytes[kNodeEntry];
      const std::uint64_t entry_at = std::uint64_t{node} + kNodeHeader + i * kNodeEntry;
      if (PastEnd(entry_at, sizeof(entry_bytes))) return Cut();
      if (!source_.ReadAt(entry_at, entry_bytes, sizeof(entry_bytes))) return Damaged();
      const ByteView entry(entry_bytes, sizeof(entry_bytes));
      const std::uint32_t info = *entry.Le32(0);
      const std::uint32_t child = *entry.Le32(4);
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
    std::uint8_t head_bytes[kInfoHeader];
    if (PastEnd(info, sizeof(head_bytes))) return Result::kReadError;
    if (!source_.ReadAt(info, head_bytes, sizeof(head_bytes))) return Result::kBadBase;
    const ByteView head(head_bytes, sizeof(head_bytes));
    const std::uint32_t body_size = *head.Le32(4);
    const std::uint32_t count = *head.U8(10);
    // The body's declared length is bounded before it is allocated.
    if (*head.Le32(0) != info || count * 4u > body_size || body_size > limits::kMaxDbxInfoBytes)
      return Result::kBadBase;
    std::vector<std::uint8_t> bytes(body_size);
    if (PastEnd(std::uint64_t{info} + kInfoHeader, body_size)) return Result::kReadError;
    if (!source_.ReadAt(std::uint64_t{info} + kInfoHeader, bytes.data(), body_size)) return Result::kBadBase;
    const ByteView body(bytes.data(), bytes.size());
    bool have_number = false, have_block = false;
    m = Message{};
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t id = *body.U8(i * 4);
      if ((id & 0x7F) != 0x00 && (id & 0x7F) != 0x04) continue;  // the other indexes are not needed here
      std::optional<std::uint64_t> value = body.Le(i * 4 + 1, 3);
      if (value && !(id & 0x80)) value = body.Le32(std::uint64_t{count} * 4 + *value);
      if (!value) return Result::kBadBase;
      switch (id & 0x7F) {
        case 0x00: m.number = static_cast<std::uint32_t>(*value), have_number = true; break;
        case 0x04: m.where = *value, have_block = true; break;
        default: break;
      }
    }
    if (!have_number || !have_block) return Result::kBadBase;
    return MeasureText(m);
  }

  // The text's size: the lengths of the chained blocks, bounded.
  Result MeasureText(Message& m) {
    std::uint64_t total = 0;
    std::set<std::uint64_t> seen;
    for (std::uint64_t block = m.where; block != 0;) {
      if (PastEnd(block, kBlockHeader)) return Result::kReadError;
      const auto head = seen.insert(block).second ? BlockAt(block) : std::nullopt;
      if (!head) return Result::kBadBase;
      total += head->length;
      if (total > limits::kMaxMessageBytes) {
        m.size = static_cast<std::uint32_t>(limits::kMaxMessageBytes) + 1;  // reported as too large, never read
        return Result::kOk;
      }
      block = head->next;
    }
    m.size = static_cast<std::uint32_t>(total);
    return Result::kOk;
  }

  // Whether `size` bytes at `at` lie past the end of the file: what a base cut short no longer
  // holds.
  bool PastEnd(std::uint64_t at, std::uint64_t size) const { return at > source_.Size() || size > source_.Size() - at; }

  // A node passed over with what hangs below it: the walk goes on, and the base says so.
  Result Damaged() {
    damaged_ = true;
    return Result::kOk;
  }
  Result Cut() {
    cut_ = true;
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
  bool cut_ = false;  // something the base names lies past its end
  bool limited_ = false;
};

constexpr std::string_view kBatSignature("TBB\x1A", 4);
constexpr std::string_view kMbxSignature("JMF6", 4);
constexpr std::string_view kDbxSignature("\xCF\xAD\x12\xFE\xC5\xFD\x74\x6F", 8);
constexpr std::uint32_t kDbxHeaderSize = 0x24BC;
constexpr std::uint32_t kMbxHeaderSize = 0x54;
constexpr std::uint32_t kMbxMarker = 0x007F007F;

// Whether the base begins with the signature.
bool BeginsWith(reader::Source& source, std::string_view signature) {
  std::uint8_t bytes[8];
  return signature.size() <= sizeof(bytes) && source.ReadAt(0, bytes, signature.size()) &&
         ByteView(bytes, signature.size()).Starts(0, signature);
}

}  // namespace

std::unique_ptr<BaseReader> OpenBase(Format format, reader::Source& source, Result& result) {
  result = Result::kBadBase;
  using Layout = SequentialReader::Layout;
  constexpr std::uint32_t kNone = SequentialReader::kNone;
  switch (format) {
    case Format::kTheBat: {
      // LAYOUT.md: "TBB\x1A", header length, then 48-byte records with their text behind.
      const auto header = reader::ReadLe32(source, 4);
      if (!BeginsWith(source, kBatSignature) || !header || *header < 8 || *header > source.Size()) return nullptr;
      result = Result::kOk;
      return std::make_unique<SequentialReader>(source, *header, Layout{48, 0, 0x1A4D4254u, 16, 36, 40, 20, 12});
    }
    case Format::kOutlookExpress4: {
      if (!BeginsWith(source, kMbxSignature) || source.Size() < kMbxHeaderSize) return nullptr;
      result = Result::kOk;
      return std::make_unique<SequentialReader>(source, kMbxHeaderSize,
                                                Layout{16, 0, kMbxMarker, 4, 12, 8, kNone, kNone});
    }
    case Format::kOutlookExpress: {
      if (!BeginsWith(source, kDbxSignature) || source.Size() < kDbxHeaderSize) return nullptr;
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
