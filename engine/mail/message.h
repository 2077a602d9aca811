// A mail message read from a single-message file or from one message of an
// mbox file: header fields, plain body lines, and decoded parts (text parts
// in memory, attachments in files of the mail temp folder named "zarn...").
// One object serves a whole file: each read resets it, deletes the previous
// read's attachment files, and reports its outcome as a result code; no
// failure of a read leaves LoadMessageFile or LoadMessageStream. A part that
// fails to decode does not end the read: the parts after it are read too, and
// the result still names the failure.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/mail/addresses.h"
#include "engine/mail/byte_io.h"
#include "engine/mail/header_list.h"
#include "engine/mail/mail_date.h"
#include "engine/mail/part_decoders.h"
#include "engine/mail/stream_reader.h"

namespace tuvora::mail {

// Result codes of a read: one code a read, the first failure's (a cancel ends the read and
// answers for it).
enum MailResult : int {
  kMailReadLast = 0,           // read; no further message follows
  kMailReadMore = 4096,        // read; the next message starts at NextMessageOffset
  kMailUnexpectedError = 256,  // any other failure while reading headers or body; also a malformed
                               // encoded word in a header field (the message is read whole all the same)
  kMailOpenFailed = 272,       // opening or closing the file failed
  kMailStorePartFailed = 288,  // storing a decoded part failed; also a malformed encoded word in an
                               // attachment's file name (the attachment is kept)
  kMailDecodePartFailed = 289, // decoding a part failed
  kMailCancelled = 290,        // cancelled through MessageCodeNotify
  kMailNoHeader = 304,         // the message has no header line
};

class TmIdMessagePart {
 public:
  virtual ~TmIdMessagePart() = default;
  TmIdHeaderList Headers;
  TmIdHeaderList ExtraHeaders;
  std::string ContentType() const { return Headers.HeaderValue("Content-Type"); }
  void SetContentType(std::string_view v) { Headers.SetHeaderValue("Content-Type", v); }
  std::string ContentTransfer() const { return Headers.HeaderValue("Content-Transfer-Encoding"); }
  void SetContentTransfer(std::string_view v) { Headers.SetHeaderValue("Content-Transfer-Encoding", v); }

 protected:
  TmIdMessagePart() = default;  // only the concrete kinds below exist
};

class TmIdText final : public TmIdMessagePart {
 public:
  std::vector<std::string> Lines;
};

class TmIdAttachment final : public TmIdMessagePart {
 public:
  explicit TmIdAttachment(TempFileService* files) : files_(files) {}
  ~TmIdAttachment() override;
  TmIdAttachment(const TmIdAttachment&) = delete;
  TmIdAttachment& operator=(const TmIdAttachment&) = delete;

  std::string StoredPath;
  std::string RawFileName;
  std::string DisplayFileName;
  std::string FileNameCharSet;

 private:
  TempFileService* files_;
};

using TmIdMessageParts = std::vector<std::unique_ptr<TmIdMessagePart>>;

// The services a message needs; the caller keeps them alive.
struct MailServices {
  FileOpener* files = nullptr;
  TempFileService* temp_files = nullptr;
  TimeZoneService* time_zone = nullptr;
};

class TmIdMessage {
 public:
  explicit TmIdMessage(MailServices services);
  ~TmIdMessage();
  TmIdMessage(const TmIdMessage&) = delete;
  TmIdMessage& operator=(const TmIdMessage&) = delete;

  // Cancel query (sender, status, need_cancel): answering 1 cancels the read.
  std::function<void(const void* sender, int status, int& need_cancel)> MessageCodeNotify;
  // Told of each attachment once it is stored among MessageParts (its file closed), before
  // the next part is read: the caller may scan it and let its file go at once. Answering
  // false cancels the read.
  std::function<bool(const TmIdAttachment& attachment)> AttachmentStored;

  std::vector<std::string> Body;
  std::string CharSet;
  std::string CharSetSubject;
  std::string CharSetFrom;
  std::string CharSetTo;
  TmIdEMailAddressList CCList;
  std::string ContentType;
  std::string ContentTransferEncoding;
  std::string ContentDisposition;
  MailDateTime Date = 0;
  TmIdHeaderList ExtraHeaders;
  TmIdEMailAddressItem From;
  TmIdHeaderList Headers;
  TmIdMessageParts MessageParts;
  TmIdMIMEBoundary Boundaries;
  std::string MessageId;
  std::vector<std::string> NewsGroups;
  std::string Organization;
  int Priority = mpNormal;
  std::string Subject;
  TmIdEMailAddressItem ReceiptRecipient;
  TmIdEMailAddressList Recipients;
  std::string References;
  TmIdEMailAddressList ReplyTo;
  TmIdEMailAddressItem Sender;
  // After a read: the offset of the next mbox message, or -1. Also after a
  // failed read (other than a cancel) when the rest of the failed message was
  // read through to a next message that starts beyond this one.
  std::int64_t NextMessageOffset = -1;
  TdataBuffer Reader;
  // Parts met after limits::kMaxPartsPerMessage were decoded into nothing.
  bool PartsCapped = false;
  // Text past limits::kMaxMessageTextBytes was dropped.
  bool TextCapped = false;

  // The message's own Content-Type is message/partial (set with the headers).
  bool IsPartialMessage() const { return partial_message_; }
  // The body lines are content of their own beside the parts: the text of a
  // message that is no multipart (its UUE blocks are its parts), not the
  // preamble and epilogue of a multipart body, which mail programs do not show.
  bool BodyBesideParts() const;

  // Takes `bytes` from the text budget; false (and TextCapped) when they do
  // not fit.
  bool TakeTextBudget(std::size_t bytes);

  int LoadMessageFile(const std::string& path, std::int64_t start_offset);
  int LoadMessageStream(Source& stream, std::int64_t start_offset);
  void ResetMessage();
  // Creates a new empty file in the mail temp folder; its full name.
  // `name_hint` (an attachment name) is sanitised before it becomes part of it.
  std::string MakeTempFileName(std::string_view name_hint, std::unique_ptr<Sink>& file);

 private:
  // After a failed read: reads the failed message through, so that the next
  // message's start (when the file is an mbox) is known.
  void FindNextMessage(std::int64_t start_offset, int result);
  int ReadHeaderLines();
  void ApplyHeaders();
  int ReadBody();
  std::unique_ptr<TmIdMessageDecoder> StoreTextPart(TmIdMessageDecoder& decoder, int& part_result, bool& message_end);
  std::unique_ptr<TmIdMessageDecoder> StoreAttachmentPart(TmIdMessageDecoder& decoder, int& part_result,
                                                          bool& message_end);
  std::unique_ptr<TmIdMessageDecoder> SkipCappedPart(TmIdMessageDecoder& decoder, int& part_result, bool& message_end);

  MailServices services_;
  std::size_t text_budget_ = 0;
  std::uint32_t name_counter_ = 0;
  bool partial_message_ = false;
  bool multipart_message_ = false;
  // An encoded word of a header field held a quoted-printable pair that is
  // not hexadecimal (kept as it stands): the read answers 256.
  bool malformed_header_word_ = false;
};

}  // namespace tuvora::mail
