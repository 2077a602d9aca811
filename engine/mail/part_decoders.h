// Part decoders of a message body: MIME (multipart bodies with boundary
// lines, single-part bodies in base64 or quoted-printable, message/partial)
// and UUE blocks ("begin mode name" .. "end") inside plain text. The message
// asks each registered decoder, UUE first, whether a body line starts a part;
// a decoder reads the part's own header, classifies the part (text,
// attachment or partial message, with its file name) and decodes its lines
// into a sink until the part ends, handing over the decoder of the next part
// of the same multipart body.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "engine/mail/byte_io.h"
#include "engine/mail/content_decoders.h"
#include "engine/mail/stream_reader.h"

namespace tuvora::mail {

// Bytes of body text a part decoder reads between two cancel queries.
inline constexpr std::size_t kCancelQueryBytes = 52700;

class TmIdMessage;

// Stack of the boundaries of the open multipart levels, newest on top. A
// boundary line of any open level ends every level inside it: a closing line
// "--outer--" right after "--inner--", or an inner level left unclosed, does
// not hide the outer level's later parts. Lines are matched through an index,
// so a deep stack costs nothing per line.
class TmIdMIMEBoundary {
 public:
  // Where a body line stands against the open levels: `level` (1 = outermost)
  // of the innermost boundary that the line opens ("--b") or closes
  // ("--b--"), blanks after it allowed; 0 when it is no boundary line.
  struct LineMatch {
    std::size_t level = 0;
    bool closing = false;
  };

  void Push(std::string_view boundary);
  void Pop();
  // Takes off every level above `depth`.
  void PopTo(std::size_t depth);
  const std::string& Top() const;
  std::size_t Depth() const { return stack_.size(); }
  LineMatch Match(std::string_view line) const;
  void Clear() {
    stack_.clear();
    levels_.clear();
  }
  // The last boundary taken off when the stack became empty.
  std::string ParentBoundary;

 private:
  std::vector<std::string> stack_;
  // Upper-cased boundary -> the levels (1-based, innermost last) it is open at.
  std::unordered_map<std::string, std::vector<std::size_t>> levels_;
};

// A line "--b" or "--b--" of `boundary`, blanks after it allowed, ignoring case.
bool IsBoundaryLine(std::string_view line, std::string_view boundary, bool closing);

// Boundary parameter of a Content-Type, upper-cased ("" when there is none).
// Parameters are read as RFC 2045 tokens or quoted strings, in any order.
std::string BoundaryOfContentType(std::string_view content_type);
// The value of parameter `name` (any case) of a header value "type; a=b; c="d"",
// unquoted; "" when absent.
std::string HeaderParameter(std::string_view value, std::string_view name);

enum PartKind : unsigned char { kPartUnknown = 0, kPartText = 1, kPartAttachment = 2, kPartPartial = 3 };

enum BodyEncoding : unsigned char {
  kEncodingUnset = 0,
  kEncodingPlain = 1,
  kEncodingBase64 = 2,
  kEncodingUU = 3,
  kEncodingXX = 4,
  kEncodingQuotedPrintable = 5,
  kEncodingUUEUnknown = 6,
};

// Failures of a part, told apart by the message's result codes.
struct PartCancelled : std::runtime_error {
  PartCancelled() : std::runtime_error("ABORT READ BODY") {}
};
struct PartDecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TmIdMessageDecoder {
 public:
  explicit TmIdMessageDecoder(TmIdMessage& message) : message_(message) {}
  virtual ~TmIdMessageDecoder() = default;
  TmIdMessageDecoder(const TmIdMessageDecoder&) = delete;
  TmIdMessageDecoder& operator=(const TmIdMessageDecoder&) = delete;

  std::string PartFileName;
  std::vector<std::string> PartHeaders;  // "name=value"
  unsigned char PartKind = kPartUnknown;
  TdataBuffer* LineReader = nullptr;
  unsigned char BodyEncoding = kEncodingUnset;

  // Decodes the part into `output`; the decoder of the next part or nullptr.
  // `message_end` is set when the data ended inside the part.
  virtual std::unique_ptr<TmIdMessageDecoder> DecodePart(Sink& output, bool& message_end) = 0;
  virtual void ReadPartHeader() {}

  // Value of `name` in PartHeaders, ignoring case; "" when absent.
  std::string PartHeaderValue(std::string_view name) const;

 protected:
  // Counts read bytes and asks the message's cancel handler every
  // kCancelQueryBytes; throws PartCancelled when it answers 1.
  void CountForCancel(std::size_t bytes);
  void DecodeUUOrXXLine(std::string_view line, Sink& output);
  TmIdMessage& message_;
  DecodeScratch scratch_;  // the line decoders' storage, kept from line to line

 private:
  std::size_t counted_ = 0;
};

class TmIdMessageDecoderMIME final : public TmIdMessageDecoder {
 public:
  using TmIdMessageDecoder::TmIdMessageDecoder;
  std::string FirstLine;
  // FirstLine is the first piece of a long line whose rest the line reader still holds.
  bool FirstLineContinues = false;
  bool SinglePart = false;
  std::string Boundary;
  // The rest of a text part after a UUE block inside it: its header was read
  // with the part, so none is read again.
  bool Continued = false;

  std::unique_ptr<TmIdMessageDecoder> DecodePart(Sink& output, bool& message_end) override;
  void ReadPartHeader() override;
  void ClassifyPart(std::string_view content_type, std::string_view disposition);

 private:
  // A decoder for the rest of this part, past a UUE block inside it.
  std::unique_ptr<TmIdMessageDecoderMIME> RestOfPart() const;
};

class TmIdMessageDecoderUUE final : public TmIdMessageDecoder {
 public:
  using TmIdMessageDecoder::TmIdMessageDecoder;
  // A block met inside a MIME text part: the decoder of the rest of that
  // part, handed over after the block's end line.
  std::unique_ptr<TmIdMessageDecoderMIME> Resume;
  std::unique_ptr<TmIdMessageDecoder> DecodePart(Sink& output, bool& message_end) override;

 private:
  // The decoder that takes over at a boundary line met inside the block.
  std::unique_ptr<TmIdMessageDecoder> HandOver(std::string_view line);
};

// One registered decoder: its name and the test of a body line.
struct DecoderDescription {
  std::string_view name;
  std::unique_ptr<TmIdMessageDecoder> (*MatchStart)(TmIdMessage& message, const std::string& line);
};

// The registry, in the order the decoders are asked: UUE, then MIME.
const std::vector<DecoderDescription>& RegisteredDecoders();

}  // namespace tuvora::mail
