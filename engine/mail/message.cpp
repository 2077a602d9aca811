/*
 * Reads one mail message from a stream into header fields, body lines and decoded parts.
 * LoadMessageStream resets all state, reads the header lines and applies them to the typed fields,
 * then hands the body lines to the registered decoders. A matching decoder decodes its part and
 * may return the decoder of the next part, so the parts form a chain. One text budget, drawn down
 * by TakeTextBudget, caps header lines, body lines, boundaries and decoded text parts together,
 * while attachments are written to temp files. Reader.MessageStart and NextMessageOffset record
 * where a following message in the same stream begins.
 */
#include "engine/mail/message.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/mail/attachment_name.h"
#include "engine/mail/header_words.h"
#include "engine/api/limits.h"
#include "engine/mail/text_util.h"

namespace tuvora::mail {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// CR, LF and CRLF each end a line, so "a\r\n\r\nb" gives "a", "" and "b". A final line break adds
// no empty last line, and an unterminated tail becomes the last line.
std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.emplace_back(bytes.substr(start, i - start));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

// A header line is accepted when a blank, a line break or a quote comes
// before any byte outside 33..126.
bool IsHeaderLine(std::string_view line) {
  for (char ch : line) {
    if (ch == '\t' || ch == '\n' || ch == '\r' || ch == ' ' || ch == '"') return true;
    const auto c = static_cast<unsigned char>(ch);
    // "Subject: x" passes at its space and "abc" passes because every byte is printable. A line
    // whose first byte is a control byte or one above 126 fails.
    if (c < 33 || c > 126) return false;
  }
  return true;
}

// Keeps what fits in the message's text budget.
class BudgetSink final : public Sink {
 public:
  explicit BudgetSink(std::function<std::size_t(std::size_t)> take) : take_(std::move(take)) {}
  bool Write(const std::uint8_t* data, std::size_t size) override {
    // take_ says how many of the size bytes may be kept. The rest is dropped silently and Write
    // still reports success, so decoding goes on past the cap.
    bytes_.append(reinterpret_cast<const char*>(data), std::min(take_(size), size));
    return true;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::function<std::size_t(std::size_t)> take_;
  std::string bytes_;
};

void CopyPartHeaders(const TmIdMessageDecoder& decoder, TmIdMessagePart& part) {
  part.SetContentType(decoder.PartHeaderValue("Content-Type"));
  part.SetContentTransfer(decoder.PartHeaderValue("Content-Transfer-Encoding"));
}

}  // namespace

TmIdAttachment::~TmIdAttachment() {
  // The attachment owns its temp file: destroying the attachment deletes the stored file when a
  // file service was given.
  if (files_ != nullptr && !StoredPath.empty() && files_->Exists(StoredPath)) files_->Remove(StoredPath);
}

TmIdMessage::TmIdMessage(MailServices services) : services_(services) {
  // The counter feeds the temp names built in MakeTempFileName. It is seeded once here and
  // ResetMessage does not reset it.
  if (services_.temp_files != nullptr) name_counter_ = services_.temp_files->UniqueSeed();
  ResetMessage();
}

TmIdMessage::~TmIdMessage() { MessageParts.clear(); }

void TmIdMessage::ResetMessage() {
  Reader.Reset();
  Reader.MessageStart = -1;
  CCList.Clear();
  Recipients.Clear();
  ReplyTo.Clear();
  NewsGroups.clear();
  Headers.Clear();
  ExtraHeaders.Clear();
  From.SetText("");
  Sender.SetText("");
  ReceiptRecipient.SetText("");
  Organization.clear();
  References.clear();
  Subject.clear();
  ContentType.clear();
  CharSet.clear();
  CharSetFrom.clear();
  CharSetTo.clear();
  CharSetSubject.clear();
  ContentTransferEncoding.clear();
  ContentDisposition.clear();
  MessageId.clear();
  Date = 0;
  Priority = mpNormal;
  Boundaries.Clear();
  MessageParts.clear();
  Body.clear();
  NextMessageOffset = -1;
  PartsCapped = false;
  TextCapped = false;
  // ResetMessage runs on every load, so each message starts with the full text budget even when
  // one object reads many messages.
  text_budget_ = zarnkit::limits::kMaxMessageTextBytes;
  partial_message_ = false;
  multipart_message_ = false;
  malformed_header_word_ = false;
}

int TmIdMessage::LoadMessageFile(const std::string& path, std::int64_t start_offset) {
  std::unique_ptr<Source> stream;
  try {
    if (services_.files != nullptr) stream = services_.files->OpenRead(path);
  } catch (...) {
    return kMailOpenFailed;
  }
  if (stream == nullptr) return kMailOpenFailed;
  return LoadMessageStream(*stream, start_offset);
}

int TmIdMessage::LoadMessageStream(Source& stream, std::int64_t start_offset) {
  int result;
  try {
    ResetMessage();
    // A positive start offset is kept in NextMessageOffset so that the check after the body can
    // tell whether the reader met a later message start.
    if (start_offset > 0) {
      Reader.Position = start_offset;
      NextMessageOffset = start_offset;
      Reader.MessageStart = start_offset;
    } else {
      Reader.Position = 0;
      NextMessageOffset = -1;
      Reader.MessageStart = -1;
    }
    Reader.Source = &stream;
    result = ReadHeaderLines();
    if (result == 0) result = ReadBody();
    // A malformed header word leaves the message read whole: it answers 256 only when nothing
    // else failed.
    if (malformed_header_word_ && result == 0) result = kMailUnexpectedError;
    if (result == 0) {
      // Reader.MessageStart having moved to a different start means another message begins in the
      // same stream. The caller then gets kMailReadMore together with that offset.
      if (Reader.MessageStart > 0 && Reader.MessageStart != NextMessageOffset) {
        NextMessageOffset = Reader.MessageStart;
        result = kMailReadMore;
      } else {
        NextMessageOffset = -1;
      }
    }
  } catch (...) {
    result = kMailUnexpectedError;
  }
  // For any result other than kMailReadLast or kMailReadMore, FindNextMessage scans the rest of
  // the stream so that the next message's start is still known.
  if (result != kMailReadLast && result != kMailReadMore) FindNextMessage(start_offset, result);
  // The caller closes the stream; the reader must not keep it.
  Reader.Source = nullptr;
  Reader.Buffer.Clear();
  return result;
}

void TmIdMessage::FindNextMessage(std::int64_t start_offset, int result) {
  NextMessageOffset = -1;
  // A cancelled read ends the file; a file that is no mbox holds no next message.
  if (result == kMailCancelled || Reader.MessageStart == -1 || Reader.Source == nullptr) return;
  try {
    std::string piece;
    while (!Reader.AtEnd()) Reader.ReadLinePiece(piece, zarnkit::limits::kLinePieceBytes);
  } catch (...) {
    return;
  }
  // Only a start found past where this read began counts as a next message; a start at the same
  // offset would make the caller read the same message again.
  if (Reader.MessageStart > std::max<std::int64_t>(start_offset, 0)) NextMessageOffset = Reader.MessageStart;
}

int TmIdMessage::ReadHeaderLines() {
  bool first = true;
  while (!Reader.AtEnd()) {
    std::string line = Reader.ReadLine("\n");
    // A UTF-8 byte-order mark before the first field (a message saved by an editor) is no
    // part of it.
    if (first && line.starts_with(kUtf8ByteOrderMark)) line.erase(0, kUtf8ByteOrderMark.size());
    first = false;
    // The empty line ends the header and is consumed. A line holding only blanks does not end the
    // header; it is skipped.
    if (line.empty()) break;
    if (!IsHeaderLine(line)) break;  // the header ends here; this line is lost
    if (IsBlank(line)) continue;
    // A header line that the budget cannot cover is dropped, but reading goes on, so the end of
    // the header is still found.
    if (TakeTextBudget(line.size())) Headers.Lines.push_back(std::move(line));
  }
  // A stream whose first line is empty, or one that ends before any header line, also lands here.
  if (Headers.Lines.empty()) return kMailNoHeader;
  ApplyHeaders();
  return 0;
}

void TmIdMessage::ApplyHeaders() {
  const std::string content_type = Headers.HeaderValue("Content-Type");
  const ContentTypeParts split = SplitCharset(content_type);
  ContentType = split.content_type;
  CharSet = split.charset;
  // The match ignores case and looks for a substring, so a value such as "Message/Partial; id=x"
  // counts.
  partial_message_ = UpperCase(Trim(ContentType)).find("MESSAGE/PARTIAL") != std::string::npos;
  ContentTransferEncoding = Headers.HeaderValue("Content-Transfer-Encoding");
  ContentDisposition = Headers.HeaderValue("Content-Disposition");
  // A malformed encoded word keeps its text and every field is still applied;
  // the read answers 256 at its end.
  bool well_formed = true;
  const auto decoded = [&well_formed](std::string_view value) {
    DecodedWords words = DecodeHeaderWords(value);
    if (words.malformed) well_formed = false;
    return words;
  };
  const auto check = [&well_formed](bool ok) {
    if (!ok) well_formed = false;
  };
  // Only Subject, From and To go through encoded-word decoding and record a charset. The other
  // fields keep their raw values.
  const DecodedWords subject = decoded(Headers.HeaderValue("Subject"));
  Subject = subject.text;
  CharSetSubject = subject.charset;
  const DecodedWords from = decoded(Headers.HeaderValue("From"));
  check(From.SetText(from.text));
  CharSetFrom = from.charset;
  MessageId = Headers.HeaderValue("Message-Id");
  NewsGroups = SplitCommaList(Headers.HeaderValue("Newsgroups"));
  const DecodedWords to = decoded(Headers.HeaderValue("To"));
  check(ParseAddressList(Recipients, to.text));
  CharSetTo = to.charset;
  check(ParseAddressList(CCList, Headers.HeaderValue("Cc")));
  Organization = Headers.HeaderValue("Organization");
  check(ReceiptRecipient.SetText(Headers.HeaderValue("Disposition-Notification-To")));
  // Return-Receipt-To is read only when Disposition-Notification-To leaves no address text.
  if (ReceiptRecipient.Text().empty()) check(ReceiptRecipient.SetText(Headers.HeaderValue("Return-Receipt-To")));
  References = Headers.HeaderValue("References");
  check(ParseAddressList(ReplyTo, Headers.HeaderValue("Reply-To")));
  // Without a time-zone service the date is left as no date (0).
  Date = services_.time_zone != nullptr ? MailDateToLocal(Headers.HeaderValue("Date"), *services_.time_zone) : 0;
  check(Sender.SetText(Headers.HeaderValue("Sender")));
  malformed_header_word_ = !well_formed;
  const std::string priority = Headers.HeaderValue("Priority");
  // Priority takes precedence over X-Priority whenever it is non-empty.
  Priority = ParsePriority(priority.empty() ? Headers.HeaderValue("X-Priority") : priority);
  // The boundary is read from the whole value: a charset parameter in front
  // of it must not hide the multipart structure.
  const std::string boundary = BoundaryOfContentType(content_type);
  multipart_message_ = !boundary.empty();
  // A boundary that would overrun the budget is not pushed: the message is still flagged as
  // multipart, but that boundary is not tracked.
  if (multipart_message_ && TakeTextBudget(boundary.size() + zarnkit::limits::kBoundaryEntryBytes))
    Boundaries.Push(boundary);
}

bool TmIdMessage::BodyBesideParts() const {
  // True only for a single-part message that has decoded parts and at least one non-blank body
  // line. The body lines of a multipart message never count.
  if (multipart_message_ || MessageParts.empty()) return false;
  return std::any_of(Body.begin(), Body.end(), [](const std::string& line) { return !IsBlank(line); });
}

int TmIdMessage::ReadBody() {
  int result = 0;
  bool done = false;
  std::string line, rest;
  while (!done) {
    if (Reader.AtEnd()) break;
    // A long line is taken in pieces: the first piece says whether it starts a part, and a
    // single-part body goes on decoding the rest from the reader (never holding it whole).
    bool complete = Reader.ReadLinePiece(line, zarnkit::limits::kLinePieceBytes);
    // Whole up to the line bound, as every line the reader hands out: a longer line goes on
    // as the next line.
    const auto read_whole = [&] {
      // The loop stops once the line reaches kMaxLineBytes even if it is still incomplete; the
      // reader's next piece then starts a new line.
      while (!complete && line.size() < zarnkit::limits::kMaxLineBytes) {
        complete = Reader.ReadLinePiece(rest, zarnkit::limits::kLinePieceBytes);
        line += rest;
      }
    };
    // Only lines that may open a part need their whole text for matching. Other pieces are matched
    // as they stand.
    if (!complete && (line.starts_with("--") || EqualsIgnoreCase(line.substr(0, 6), "begin "))) read_whole();
    std::unique_ptr<TmIdMessageDecoder> decoder;
    // Decoders are tried in registration order, and the first one whose MatchStart accepts the
    // line wins.
    for (const DecoderDescription& description : RegisteredDecoders()) {
      decoder = description.MatchStart(*this, line);
      if (decoder != nullptr) break;
    }
    // A line that no decoder claims is a plain body line and is stored whole if the budget allows.
    if (decoder == nullptr) {
      read_whole();
      if (TakeTextBudget(line.size())) Body.push_back(std::move(line));  // the next read assigns it afresh
      continue;
    }
    if (!complete) {
      // Only a decoder that takes the line as its first line is made from a piece.
      auto* mime = dynamic_cast<TmIdMessageDecoderMIME*>(decoder.get());
      // FirstLineContinues tells the MIME decoder that the rest of its first line is still in the
      // reader. Any other decoder gets the line whole.
      if (mime != nullptr && !mime->FirstLine.empty()) mime->FirstLineContinues = true;
      else read_whole();
    }
    while (decoder != nullptr) {
      // Every decoder in the chain reads from the same Reader, starting with its part header.
      decoder->LineReader = &Reader;
      decoder->ReadPartHeader();
      int part_result = 0;
      bool message_end = false;
      std::unique_ptr<TmIdMessageDecoder> next;
      // Past kMaxPartsPerMessage a part is still decoded, into nothing, so the reader moves past
      // it and the chain goes on.
      if (MessageParts.size() >= zarnkit::limits::kMaxPartsPerMessage) {
        PartsCapped = true;
        next = SkipCappedPart(*decoder, part_result, message_end);
      } else if (decoder->PartKind == kPartAttachment) {
        next = StoreAttachmentPart(*decoder, part_result, message_end);
      } else {
        next = StoreTextPart(*decoder, part_result, message_end);
      }
      // A failed part ends only its own chain: the lines after it are read on, so the parts
      // after a broken block are not lost. The first failure's code stands; a cancel ends the
      // read and answers for it.
      if (part_result == kMailCancelled || result == 0) result = part_result;
      // A cancel or the end of the message also stops the outer loop. Otherwise body reading
      // resumes where the chain ended.
      if (part_result == kMailCancelled || message_end) done = true;
      decoder = std::move(next);
    }
  }
  return result;
}

std::unique_ptr<TmIdMessageDecoder> TmIdMessage::StoreTextPart(TmIdMessageDecoder& decoder, int& part_result,
                                                               bool& message_end) {
  // When the budget cannot cover a write, the sink takes what is left and empties the budget,
  // which cuts the text part at the cap. With 100 bytes left, a 150-byte write keeps 100 bytes and
  // leaves 0.
  BudgetSink decoded([this](std::size_t bytes) {
    if (TakeTextBudget(bytes)) return bytes;
    const std::size_t rest = text_budget_;
    text_budget_ = 0;
    return rest;
  });
  std::unique_ptr<TmIdMessageDecoder> next;
  try {
    next = decoder.DecodePart(decoded, message_end);
  } catch (const PartCancelled&) {
    part_result = kMailCancelled;
    // A part that fails to decode is not stored and returns no next decoder, which ends the chain.
    return nullptr;
  } catch (...) {
    part_result = kMailDecodePartFailed;
    return nullptr;
  }
  try {
    auto text = std::make_unique<TmIdText>();
    CopyPartHeaders(decoder, *text);
    // The decoded bytes are split into lines only after the whole part has been decoded.
    text->Lines = SplitLines(decoded.Bytes());
    MessageParts.push_back(std::move(text));
  } catch (...) {
    part_result = kMailStorePartFailed;
  }
  return next;
}

std::unique_ptr<TmIdMessageDecoder> TmIdMessage::StoreAttachmentPart(TmIdMessageDecoder& decoder, int& part_result,
                                                                     bool& message_end) {
  const DecodedWords file_name = DecodeHeaderWords(decoder.PartFileName);
  std::unique_ptr<Sink> file;
  const std::string name = MakeTempFileName(file_name.text, file);  // a failure here ends the read: 256
  std::unique_ptr<TmIdMessageDecoder> next;
  try {
    next = decoder.DecodePart(*file, message_end);
    // A failed close is handled like a failed decode.
    if (!file->Close()) throw MailIoError("close failed");
  } catch (const PartCancelled&) {
    part_result = kMailCancelled;
  } catch (...) {
    part_result = kMailDecodePartFailed;
  }
  if (part_result == 0) {
    try {
      auto attachment = std::make_unique<TmIdAttachment>(services_.temp_files);
      CopyPartHeaders(decoder, *attachment);
      attachment->Headers.SetHeaderValue("Content-Disposition", decoder.PartHeaderValue("Content-Disposition"));
      attachment->RawFileName = decoder.PartFileName;
      attachment->DisplayFileName = file_name.text;
      attachment->FileNameCharSet = file_name.charset;
      attachment->ExtraHeaders.SetHeaderValue("Content-ID", decoder.PartHeaderValue("Content-ID"));
      attachment->StoredPath = name;
      MessageParts.push_back(std::move(attachment));
    } catch (...) {
      part_result = kMailStorePartFailed;
    }
  }
  // The file is closed before any removal below.
  file.reset();
  // On failure the temp file is removed. A store failure still returns the next decoder, while a
  // decode failure or a cancel ends the chain.
  if (part_result != 0) {
    services_.temp_files->Remove(name);
    if (part_result != kMailStorePartFailed) return nullptr;
    return next;
  }
  // The file name's encoded word was malformed: the attachment stays, the read says so.
  if (file_name.malformed) part_result = kMailStorePartFailed;
  // The last part is the attachment just pushed. A callback that returns false cancels the read.
  if (AttachmentStored && !AttachmentStored(static_cast<const TmIdAttachment&>(*MessageParts.back()))) {
    part_result = kMailCancelled;
    return nullptr;
  }
  return next;
}

std::unique_ptr<TmIdMessageDecoder> TmIdMessage::SkipCappedPart(TmIdMessageDecoder& decoder, int& part_result,
                                                                bool& message_end) {
  NullSink nothing;
  try {
    // The decoder writes into a NullSink only so that the reader moves past the part and the next
    // decoder is known.
    return decoder.DecodePart(nothing, message_end);
  } catch (const PartCancelled&) {
    part_result = kMailCancelled;
  } catch (...) {
    part_result = kMailDecodePartFailed;
  }
  return nullptr;
}

bool TmIdMessage::TakeTextBudget(std::size_t bytes) {
  // The budget is taken all or nothing: a request that does not fit takes nothing and sets
  // TextCapped, so a line that would only partly fit is dropped whole.
  if (bytes <= text_budget_) {
    text_budget_ -= bytes;
    return true;
  }
  TextCapped = true;
  return false;
}

std::string TmIdMessage::MakeTempFileName(std::string_view name_hint, std::unique_ptr<Sink>& file) {
  if (services_.temp_files == nullptr) throw MailIoError("no temp-file service");
  const std::string folder = services_.temp_files->MailTempFolder();
  if (!services_.temp_files->EnsureFolder(folder)) throw MailIoError("file creating error " + folder);
  const std::string safe = SanitizeAttachmentName(name_hint);
  std::string full_path;
  for (int attempt = 0; attempt < zarnkit::limits::kMaxTempNameAttempts; ++attempt) {
    char unique[16];
    // A name is the fixed prefix, the counter in eight hex digits, and "_" with the sanitized
    // hint. Counter 26 gives "zarn0000001A" plus "_" and the hint, or "zarn0000001A.tmp" when the
    // hint is empty.
    std::snprintf(unique, sizeof unique, "%08X", static_cast<unsigned>(name_counter_++));
    const std::string name = "zarn" + std::string(unique) + (safe.empty() ? std::string(".tmp") : "_" + safe);
    // A null file means this name could not be created. The counter has already moved on, so the
    // next attempt tries a new name.
    file = services_.temp_files->CreateNew(folder, name, full_path);
    if (file != nullptr) return full_path;
  }
  // After kMaxTempNameAttempts failures, the error names full_path as CreateNew last left it.
  throw MailIoError("file creating error " + full_path);
}

}  // namespace tuvora::mail
