// The category "e-Mail Messages" (type code 28): after the record scan of the
// mail file itself, the file is read message by message with the mail reader
// and each message's content becomes scan items handed to the dispatcher: the
// plain body when the message has no parts or is a plain message beside its UUE
// attachments ("MAIL" temp file), each text part
// ("BODY" temp file, named ...part<i>) and each attachment (the reader's
// decoded bytes: held in memory while small and written into a file of the
// attachment's own name only for its scan, else the file it is decoded into). The mail
// file is marked "Plain Mail" with container flag 8; its items carry flag 4.
// Every item's file is read through the handle the category holds on it. An
// attachment past the bounds of what is held (limits::kMaxHeldAttachmentBytes,
// kMaxHeldAttachmentsBytes) is scanned as soon as the reader has decoded it
// into its file (made with CREATE_NEW and held, like every item's, from its
// making to its deletion), before the message's other items, and deleted then:
// the temp folder holds a few files however many attachments a message has
// and whatever their sizes.
//
// Nothing of a message escapes unscanned: a message that fails to read is
// passed over to the next message when the mbox offset advances, and its raw
// text is scanned as one item; so is the raw text of a message that met a cap
// of the reader (parts, text), named with the cap. Raw items get the
// record scan only (they are not read as mail again). A mail file counts as
// one level of the scan tree's container depth (with archives and mail bases,
// limits::kMaxContainerDepth; deeper: status -117), and its items count into
// the top-level scan's bounds like archive members.
//
// The current notifier (the reader's cancel query asks its Terminated) is
// saved and restored around every mail-file scan, nested ones included. The
// loop asks Terminated itself between messages; a cancelled read ends the
// file with status -20.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/mail/message.h"
#include "engine/mail/win32/win32_mail_services.h"
#include "engine/pipeline/file_types.h"
#include "engine/pipeline/item_files.h"

namespace zarnkit {

class TMessageFileType final : public TFileType {
 public:
  TMessageFileType(const CategoryInfo& info, ScanContext& context);
  ~TMessageFileType() override;

  void STDMETHODCALLTYPE Scan(IFileInfoInternal* object, uint8_t file_type, IZarnNotifier* notifier) override;

 private:
  struct MailScan;
  class AttachmentFiles;

  void ReadMailFile(MailScan& scan);
  void ScanMessage(MailScan& scan, const tuvora::mail::TmIdMessage& message);
  // The body or a text part, written into `file`, asked for with BeforeExtract first.
  void ScanMailLines(ReusedItemFile& file, const std::string& name, const std::vector<std::string>& lines);
  // An attachment held in memory, after its message is read.
  void ScanMailAttachment(const MailScan& scan, const tuvora::mail::TmIdMessage& message,
                          const tuvora::mail::TmIdAttachment& part);
  // The reader's word that an attachment is decoded: one in its file is scanned and deleted
  // now. False (the read is cancelled) when the scan failed; the fault is kept for the caller.
  bool ScanDecodedAttachment(MailScan& scan, const tuvora::mail::TmIdMessage& message,
                             const tuvora::mail::TmIdAttachment& part);
  // Reports and scans an attachment held in memory from a file made for its scan alone.
  void ScanHeldAttachment(IFileInfoInternal* item, const std::string& stored_path, const std::string& bytes);
  // The raw bytes [start, end) of the mail file as one item under `name`.
  void ScanUndecoded(const MailScan& scan, const std::string& name, std::int64_t start, std::int64_t end);
  // Asks Terminated and BeforeExtract, writes the item's file (`file`, read through it), then
  // reports and scans it.
  void ExtractAndScan(IFileInfoInternal* item, HeldItemFile* file, const std::function<bool()>& write);
  // Scans an item whose file holds `size` bytes (read through `file` when given).
  void ScanItem(IFileInfoInternal* item, HeldItemFile* file, std::int64_t size);
  void MailCancelQuery(int& need_cancel);
  const char* Separator();

  Ref<IZarnNotifier> current_notifier_;
  // A fault of the notifier inside the reader's cancel query, carried past the reader.
  std::exception_ptr notifier_fault_;
  // Temp files holding undecoded message text: scanned by their records only.
  std::set<std::string> undecoded_items_;
  tuvora::mail::Win32FileOpener files_;
  std::unique_ptr<AttachmentFiles> attachment_files_;
  tuvora::mail::HeldAttachmentFiles temp_files_;
  tuvora::mail::Win32TimeZone time_zone_;
};

}  // namespace zarnkit
