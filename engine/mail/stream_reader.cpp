#include "engine/mail/stream_reader.h"

#include <algorithm>
#include <optional>

#include "engine/api/limits.h"
#include "engine/mail/text_util.h"

namespace tuvora::mail {

namespace {
constexpr std::string_view kMboxProbe = "FROM ";
// A message ends with an empty line before the next one's "From " line, in mailboxes with
// LF line ends and in those written with CRLF (as on Windows).
constexpr std::string_view kMessageSeparator = "\n\nFrom ";
constexpr std::string_view kCrlfMessageSeparator = "\r\n\r\nFrom ";
constexpr std::size_t kSeparatorTail = kCrlfMessageSeparator.size() - 1;

// Where the first next message's "From" stands in text, or npos.
std::size_t NextMessageFrom(std::string_view text) {
  std::size_t from = std::string_view::npos;
  if (const std::size_t at = text.find(kMessageSeparator); at != std::string_view::npos) from = at + 2;
  if (const std::size_t at = text.find(kCrlfMessageSeparator); at != std::string_view::npos)
    from = std::min(from, at + 4);
  return from;
}
}  // namespace

void TIdBuffer::Append(std::string_view bytes) {
  if (head_ > 0 && head_ >= bytes_.size() - head_) {
    bytes_.erase(0, head_);
    head_ = 0;
  }
  bytes_.append(bytes);
}

std::string TIdBuffer::ExtractFront(std::size_t count) {
  std::string out;
  ExtractFrontInto(count, out);
  return out;
}

void TIdBuffer::ExtractFrontInto(std::size_t count, std::string& out) {
  count = std::min(count, Size());
  out.assign(bytes_, head_, count);
  head_ += count;
  if (head_ == bytes_.size()) Clear();
}

void TIdBuffer::DropBack(std::size_t count) {
  count = std::min(count, Size());
  bytes_.resize(bytes_.size() - count);
  if (head_ == bytes_.size()) Clear();
}

void TIdBuffer::Clear() {
  bytes_.clear();
  head_ = 0;
}

std::size_t BytePos(std::string_view what, std::string_view range) {
  if (what.empty() || range.size() < what.size()) return 0;
  const std::size_t at = range.find(what);
  return at == std::string_view::npos ? 0 : at + 1;
}

void TdataBuffer::Reset() {
  Buffer.Clear();
  carry_.clear();
  carry_offset_ = 0;
  line_ends_known_ = false;
  cr_line_ends_ = false;
}

void TdataBuffer::LearnLineEnds(std::size_t max) {
  std::size_t searched = 0;
  for (;;) {
    const std::string_view view = Buffer.View();
    const std::size_t at = view.find_first_of("\r\n", searched);
    // A run of CRs before an LF is a CR LF line end with CRs in the line (CR CR LF).
    const std::size_t after = at == std::string_view::npos ? at : view.find_first_not_of('\r', at);
    if (after != std::string_view::npos) {
      cr_line_ends_ = after > at && view[after] != '\n';
      line_ends_known_ = true;
      return;
    }
    searched = at == std::string_view::npos ? view.size() : at;  // CRs last: the byte after them decides
    if (view.size() > max) return;
    if (FillBuffer() <= 0) {
      // The data ends: CRs as its last bytes end that line by themselves.
      cr_line_ends_ = at != std::string_view::npos;
      line_ends_known_ = true;
      return;
    }
  }
}

long long TdataBuffer::FillBuffer() {
  if (MessageStart > 0 && Source != nullptr && Position < MessageStart) return -1;
  long long result = -1;
  do {
    if (Source == nullptr || Position >= SourceSize()) {
      result = -1;
      break;
    }
    const std::int64_t position = Position;
    const bool probe = (position == MessageStart || (MessageStart == -1 && position == 0)) &&
                       SourceSize() > static_cast<std::int64_t>(kMboxProbe.size());
    std::string block(kReadBlockBytes, '\0');
    const std::optional<std::size_t> got =
        Source->ReadSome(static_cast<std::uint64_t>(position), reinterpret_cast<std::uint8_t*>(block.data()), block.size());
    if (!got) throw MailIoError("read failed");
    if (*got == 0) {
      // The file ends before the size it had when it was opened (cut meanwhile): its data ends here.
      Position = SourceSize();
      result = -1;
      break;
    }
    block.resize(*got);
    Position += static_cast<std::int64_t>(*got);
    // The mbox probe looks at the first bytes of the block just read.
    if (probe && block.size() >= kMboxProbe.size() &&
        UpperCase(std::string_view(block).substr(0, kMboxProbe.size())) == kMboxProbe) {
      MessageStart = position;
    }
    if (!block.empty() && MessageStart != -1) {
      // Search the carried tail of the previous block joined to the head of
      // this one (a separator across the two), then this block alone.
      if (carry_offset_ + static_cast<std::int64_t>(carry_.size()) != position) carry_.clear();
      const std::int64_t window_offset = position - static_cast<std::int64_t>(carry_.size());
      const std::string seam = carry_ + block.substr(0, kSeparatorTail);
      std::size_t from = NextMessageFrom(seam);
      if (from == std::string::npos) {
        from = NextMessageFrom(block);
        if (from != std::string::npos) from += carry_.size();
      }
      if (from != std::string::npos) {
        const std::int64_t next = window_offset + static_cast<std::int64_t>(from);
        MessageStart = next;
        const std::int64_t keep = next - position;
        if (keep >= 0) {
          block.resize(static_cast<std::size_t>(keep));
        } else {
          // The next message began in the previous block, whose bytes after
          // the empty line still wait at the end of Buffer.
          Buffer.DropBack(static_cast<std::size_t>(-keep));
          block.clear();
        }
        Position = SourceSize();
        carry_.clear();
      } else {
        // The last bytes before this block's end, some of them carried over
        // when the block is shorter than the separator.
        const std::size_t keep_bytes = kSeparatorTail;
        std::string tail = block.size() >= keep_bytes ? block.substr(block.size() - keep_bytes) : carry_ + block;
        if (tail.size() > keep_bytes) tail.erase(0, tail.size() - keep_bytes);
        carry_ = std::move(tail);
        carry_offset_ = position + static_cast<std::int64_t>(block.size()) - static_cast<std::int64_t>(carry_.size());
      }
    }
    Buffer.Append(block);
    result = static_cast<long long>(block.size());
  } while (result == 0);
  return result;
}

std::string TdataBuffer::ReadLine(std::string_view terminator, int /*limit*/) {
  std::string line;
  ReadLineInto(line, terminator);
  return line;
}

void TdataBuffer::ReadLineInto(std::string& line, std::string_view terminator) {
  // A line longer than a message may be is handed out in pieces, so memory stays bounded.
  ReadLinePiece(line, zarnkit::limits::kMaxLineBytes, terminator);
}

bool TdataBuffer::ReadLinePiece(std::string& piece, std::size_t max, std::string_view terminator) {
  if (terminator.empty()) terminator = "\n";
  if (max == 0) max = 1;
  if (terminator == "\n") {
    if (!line_ends_known_) LearnLineEnds(max);
    if (cr_line_ends_) terminator = "\r";
  }
  std::size_t searched = 0;
  std::size_t hit = std::string_view::npos;
  bool appended_terminator = false;
  for (;;) {
    if (!Buffer.Empty()) {
      const std::string_view view = Buffer.View();
      const std::size_t from = searched >= terminator.size() - 1 ? searched - (terminator.size() - 1) : 0;
      hit = view.find(terminator, from);
      searched = view.size();
      if (hit != std::string_view::npos && hit <= max) break;
      // No terminator starts within the first `max` bytes: they are a piece of a longer line.
      if (hit != std::string_view::npos || view.size() >= max + terminator.size()) {
        Buffer.ExtractFrontInto(max, piece);
        return false;
      }
    }
    const long long got = FillBuffer();
    if (got > 0) continue;
    if (Buffer.Empty() || appended_terminator) {
      piece.clear();
      return true;
    }
    Buffer.Append(terminator);
    appended_terminator = true;
  }
  Buffer.ExtractFrontInto(hit + terminator.size(), piece);
  piece.resize(piece.size() - terminator.size());
  if (terminator == "\n" && !piece.empty() && piece.back() == '\r') piece.pop_back();
  return true;
}

bool TdataBuffer::AtEnd() const {
  if (Source == nullptr) return false;
  return Buffer.Empty() && Position >= SourceSize();
}

}  // namespace tuvora::mail
