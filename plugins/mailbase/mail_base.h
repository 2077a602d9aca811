// Readers of three mail clients' message bases, platform-free, over a reader::Source: the
// TheBat base (.tbb, layout in LAYOUT.md), the Outlook Express 5/6 base (.dbx: header, index
// tree, message-info objects, chained data blocks) and the Outlook Express 4 base (.mbx:
// header, then one record per message). Each walks its messages in file or index order and
// reads one message's bytes into a caller's buffer. Every offset and size is checked against
// the file; record counts and message sizes are bounded (engine/api/limits.h: a base gives at
// most kMaxContainerMembers messages, each of at most kMaxMessageBytes).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "plugins/reader_io/reader_io.h"

namespace zarnkit::mailbase {

enum class Format { kTheBat, kOutlookExpress, kOutlookExpress4 };

enum class Result { kOk, kEnd, kBadBase, kReadError, kLimit };

struct Message {
  std::uint32_t number = 0;
  std::uint32_t size = 0;        // bytes of the message text
  std::uint32_t attributes = 0;  // TheBat only
  std::uint32_t date_time = 0;   // TheBat only: DOS date high, time low
  std::uint64_t where = 0;       // the reader's own: record offset (.tbb, .mbx) or first data block (.dbx)
};

class BaseReader {
 public:
  virtual ~BaseReader() = default;
  // The next message's header; kEnd after the last one.
  virtual Result Next(Message& message) = 0;
  // The message's bytes into out (at most size bytes; the rest of out is left as it is).
  virtual Result Read(const Message& message, std::uint8_t* out, std::size_t size) = 0;
};

// Opens a base of the format over source (kept by the caller while the reader lives);
// nullptr with result set when it is not such a base.
std::unique_ptr<BaseReader> OpenBase(Format format, reader::Source& source, Result& result);

}  // namespace zarnkit::mailbase
