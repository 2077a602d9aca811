// Line reader over a message file, with mbox splitting.
//
// An mbox file is a run of messages, each beginning with a line "From " (any
// case in the first message's probe); a later message is found by an empty
// line followed by "From " (exact case, with its blank: mbox writers escape
// exactly that at a body line's start, so a quoted "From:" field is body
// text), with LF or CR LF line ends: the empty line ends the message in front.
// The reader takes the file in blocks of kReadBlockBytes, hands out one line
// at a time (terminator cut off, one CR before an LF terminator too) and, once
// a separator is met, records where the next message starts and stops reading
// the current one there. A separator split across two blocks is found as well.
// A message whose first line ends in CR alone (old Mac mail) has its lines
// ended by CR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/mail/byte_io.h"

namespace tuvora::mail {

// Bytes the stream reader takes from the source at a time.
inline constexpr std::size_t kReadBlockBytes = 3072;

// Growable byte buffer: appended at the end, taken from the front. Taking
// from the front moves a read offset; the storage is compacted only when the
// dead front outweighs the live bytes, so every byte is moved O(1) times.
class TIdBuffer {
 public:
  std::size_t Size() const { return bytes_.size() - head_; }
  bool Empty() const { return Size() == 0; }
  std::string_view View() const { return std::string_view(bytes_).substr(head_); }
  void Append(std::string_view bytes);
  // The first `count` bytes (at most Size()), removed from the buffer.
  std::string ExtractFront(std::size_t count);
  // The same into `out`, whose storage is reused.
  void ExtractFrontInto(std::size_t count, std::string& out);
  // Drops the last `count` bytes (at most Size()).
  void DropBack(std::size_t count);
  void Clear();

 private:
  std::string bytes_;
  std::size_t head_ = 0;
};

// 1-based position of `what` inside `range`, 0 when absent or when the range
// is shorter than `what`.
std::size_t BytePos(std::string_view what, std::string_view range);

class TdataBuffer {
 public:
  TIdBuffer Buffer;
  tuvora::Source* Source = nullptr;  // not owned
  // Where the next block is read from; a position past the end reads nothing.
  std::int64_t Position = 0;
  // -1: no mbox message start known; else the offset of the message being
  // read, replaced by the offset of the next one once its separator is found.
  std::int64_t MessageStart = -1;

  // Appends the next block; the bytes appended (at least 1), or -1 when
  // nothing more can be read for this message.
  long long FillBuffer();
  // The next line without its terminator; empty at the end of the data.
  // `limit` is accepted for the callers' sake; lines are never cut by it, only
  // by limits::kMaxLineBytes.
  std::string ReadLine(std::string_view terminator = "\n", int limit = -1);
  // The same into `line`, whose storage is reused (the decoders read every body line so).
  void ReadLineInto(std::string& line, std::string_view terminator = "\n");
  // The next piece of a line, at most `max` bytes, into `piece`: true when it
  // ends the line (terminator and CR cut as ReadLine does), false when more of
  // the same line follows. A long line is so read without ever being held whole.
  bool ReadLinePiece(std::string& piece, std::size_t max, std::string_view terminator = "\n");
  bool AtEnd() const;
  // Forgets the buffered bytes, the separator search state and the line ends.
  void Reset();

 private:
  std::int64_t SourceSize() const { return static_cast<std::int64_t>(Source->Size()); }
  // Learns from the message's first line break whether its lines end in CR alone, looking at
  // most `max` bytes ahead of the line in hand (undecided while no line break lies so near).
  void LearnLineEnds(std::size_t max);

  bool line_ends_known_ = false;
  bool cr_line_ends_ = false;
  // Last bytes of the previous block, so that a separator split between two
  // blocks is still found; `carry_offset_` is the file offset of carry_[0].
  std::string carry_;
  std::int64_t carry_offset_ = 0;
};

}  // namespace tuvora::mail
