#include "engine/pipeline/mail_file_type.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <utility>

#include "common/win32/files/file_io.h"
#include "engine/api/engine_paths.h"
#include "engine/api/file_info.h"
#include "engine/api/limits.h"
#include "engine/api/win_text.h"
#include "engine/mail/scan_names.h"
#include "engine/pipeline/file_facts.h"
#include "engine/pipeline/item_files.h"

namespace zarnkit {

using tuvora::mail::TmIdAttachment;
using tuvora::mail::TmIdMessage;
using tuvora::mail::TmIdText;

namespace {

constexpr char kMailFormat[] = "Plain Mail";
// Temp files written with errors that leave no file to scan.
constexpr std::int32_t kTempFileFailed = -40;

std::string AnsiToUtf8(const std::string& ansi) { return tuvora::mail::WideToUtf8(AnsiToWide(ansi)); }
std::string Utf8ToAnsi(const std::string& utf8) { return WideToAnsi(tuvora::mail::Utf8ToWide(utf8)); }

Ref<IFileInfo> PublicView(IFileInfoInternal* object) { return Ref<IFileInfoInternal>(object).As<IFileInfo>(); }

// A new item of a mail file: its name, its bytes' path, container flag 4.
Ref<IFileInfoInternal> NewItem(const std::string& name, const std::string& path) {
  Ref<IFileInfoInternal> item = CreateFileInfo();
  item->SetName(name.c_str());
  item->SetPath(path.c_str());
  item->SetContainerFlags(container_flags::kTakenFromContainer);
  return item;
}

// The size of the file an item's bytes lie in: through its held handle when there is one.
std::int64_t ItemFileSize(IFileInfoInternal* item, HeldItemFile* file) {
  LARGE_INTEGER size{};
  const HANDLE read = file ? file->ReadHandle() : nullptr;
  if (read) return GetFileSizeEx(read, &size) ? size.QuadPart : -1;
  return FileSizeAt(item->GetPath());
}

// Lets an attachment go (the bytes held for it, or its file) however its scan ends.
struct ReleasedAfterScan {
  tuvora::mail::HeldAttachmentFiles& files;
  const std::string& stored_path;
  ~ReleasedAfterScan() { files.Remove(stored_path); }
};

// The file name an attachment's bytes were stored under (the reader's "zarn..." name).
std::string StoredFileName(const std::string& stored_path) {
  const std::size_t cut = stored_path.find_last_of("\\/");
  return cut == std::string::npos ? stored_path : stored_path.substr(cut + 1);
}

}  // namespace

struct TMessageFileType::MailScan {
  IFileInfoInternal* object = nullptr;
  std::string path;       // ANSI, as the engine keeps it
  std::string path_utf8;  // as the mail reader opens it
  std::string message_name;
  // The bodies and the text parts: one temp file each for the whole mail file, rewritten
  // item by item (a file made and deleted per item costs more than reading a small message).
  std::unique_ptr<ReusedItemFile> bodies, text_parts;
};

// The files of the attachments past the held bounds: each made with CREATE_NEW under the
// reader's name for it and held from its making to its deletion, so the reader writes it, the
// kernel reads it and it is deleted through the one handle.
class TMessageFileType::AttachmentFiles final : public tuvora::mail::AttachmentFileStore {
 public:
  std::unique_ptr<tuvora::Sink> Make(const std::string& full_path) override {
    const std::string name = StoredFileName(full_path);
    TempFile file(Utf8ToAnsi(full_path.substr(0, full_path.size() - name.size())), Utf8ToAnsi(name), "zarn",
                  TempFile::Access::kWrite);
    if (file.path().empty()) return nullptr;
    auto sink = tuvora::mail::BlockSinkOver(file.WriteHandle());
    files_[full_path] = std::move(file);
    return sink;
  }
  void Remove(const std::string& full_path) override { files_.erase(full_path); }
  // The file made for the attachment stored under `full_path`; nullptr when there is none.
  TempFile* Find(const std::string& full_path) {
    const auto found = files_.find(full_path);
    return found == files_.end() ? nullptr : &found->second;
  }

 private:
  std::map<std::string, TempFile> files_;
};

TMessageFileType::TMessageFileType(const CategoryInfo& info, ScanContext& context)
    : TFileType(info, context), attachment_files_(std::make_unique<AttachmentFiles>()) {
  temp_files_.SetFileStore(attachment_files_.get());
}

TMessageFileType::~TMessageFileType() = default;

const char* TMessageFileType::Separator() { return Context().settings->GetNameSeparator(); }

void TMessageFileType::Scan(IFileInfoInternal* object, uint8_t file_type, IZarnNotifier* notifier) {
  TFileType::Scan(object, file_type, notifier);
  if (object->GetStatus() != status::kClean) return;
  // The raw text of a message the reader could not decode: its record scan is all.
  if (undecoded_items_.count(object->GetPath()) != 0) return;
  if (!IsTrue(Context().settings->GetScanMail())) {
    object->SetStatus(status::kContainerOff);
    return;
  }
  // One depth for every kind of container along the path: mail in archives in mail.
  if (!Context().tree.CanOpenContainer()) {
    object->SetStatus(status::kContainerLimit);
    return;
  }
  temp_files_.SetMailTempFolder(AnsiToUtf8(Context().settings->GetTempFolder()));

  // The parent scan's notifier comes back however this scan ends.
  struct Nesting {
    TMessageFileType& self;
    Ref<IZarnNotifier> saved;
    ~Nesting() {
      self.current_notifier_ = saved;
      --self.Context().tree.depth;
    }
  } nesting{*this, current_notifier_};
  current_notifier_ = Ref<IZarnNotifier>(notifier);
  ++Context().tree.depth;

  object->SetStatus(status::kClean);
  object->SetContainerFormat(kMailFormat);
  object->SetContainerFlags(object->GetContainerFlags() | container_flags::kReadAsMail);
  if (notifier) {
    const Ref<IFileInfo> view = PublicView(object);
    notifier->ContainerOpened(view.Get());
    if (IsTrue(notifier->Terminated()))
      object->SetStatus(status::kAborted);
    else if (!IsTrue(notifier->BeforeExtract(view.Get())))
      object->SetStatus(status::kSkipped);
  }
  if (object->GetStatus() != status::kClean) return;
  // The reader opens the mail file by its path, with the sharing it chooses.
  if (HeldItemFile* held = HeldFileOf(object)) held->LetReadersOpen();
  MailScan scan;
  scan.object = object;
  scan.path = object->GetPath();
  scan.path_utf8 = AnsiToUtf8(scan.path);
  scan.bodies = std::make_unique<ReusedItemFile>(Context().settings->GetTempFolder(), "MAIL");
  scan.text_parts = std::make_unique<ReusedItemFile>(Context().settings->GetTempFolder(), "BODY");
  ReadMailFile(scan);
}

void TMessageFileType::ReadMailFile(MailScan& scan) {
  using namespace tuvora::mail;
  TmIdMessage message(MailServices{&files_, &temp_files_, &time_zone_});
  message.MessageCodeNotify = [this](const void*, int, int& need_cancel) { MailCancelQuery(need_cancel); };
  message.AttachmentStored = [this, &scan, &message](const TmIdAttachment& part) {
    return ScanDecodedAttachment(scan, message, part);
  };
  // Opened once for all its messages.
  std::unique_ptr<tuvora::Source> stream;
  try {
    stream = files_.OpenRead(scan.path_utf8);
  } catch (...) {
    stream.reset();
  }
  std::int64_t offset = 0;
  for (;;) {
    // The reader asks only inside long parts: between messages the loop asks itself, so a
    // cancel stops a mailbox of small messages within one message too.
    int need_cancel = 0;
    if (offset > 0) MailCancelQuery(need_cancel);
    const int result = need_cancel == 1 ? kMailCancelled
                       : stream          ? message.LoadMessageStream(*stream, offset)
                                         : kMailOpenFailed;
    if (notifier_fault_) std::rethrow_exception(std::exchange(notifier_fault_, nullptr));
    if (result == kMailCancelled) {
      scan.object->SetStatus(status::kAborted);  // not read to its end: never clean
      break;
    }
    if (result == kMailOpenFailed) break;
    scan.message_name = MessageScanName(scan.object->GetName(), Separator(), message);
    // A failed read still hands over what it decoded before the failure.
    if (result != kMailNoHeader) ScanMessage(scan, message);
    const std::int64_t start = std::max<std::int64_t>(offset, 0);
    const std::int64_t next = message.NextMessageOffset;
    const std::string why = UndecodedReason(result, message);
    if (!why.empty()) {
      const std::int64_t end = next > start ? next : std::max<std::int64_t>(scan.object->GetSize(), start);
      ScanUndecoded(scan, UndecodedScanName(scan.message_name, Separator(), why), start, end);
    }
    if (Context().tree.spent) {
      scan.object->SetStatus(status::kContainerLimit);  // the scan's bound: the rest is not read
      break;
    }
    // Go on while the next message lies beyond this one, also past a failed read.
    if (result == kMailReadLast || next <= offset) break;
    offset = next;
  }
}

void TMessageFileType::ScanMessage(MailScan& scan, const TmIdMessage& message) {
  // The body when there are no parts, and also beside the UUE blocks of a plain message.
  if (message.MessageParts.empty() || message.BodyBesideParts()) ScanMailLines(*scan.bodies, scan.message_name, message.Body);
  for (std::size_t i = 0; i < message.MessageParts.size(); ++i) {
    const auto* part = message.MessageParts[i].get();
    if (const auto* text = dynamic_cast<const TmIdText*>(part))
      ScanMailLines(*scan.text_parts, tuvora::mail::TextPartScanName(scan.message_name, Separator(), i), text->Lines);
    else if (const auto* attachment = dynamic_cast<const TmIdAttachment*>(part))
      ScanMailAttachment(scan, message, *attachment);
  }
}

bool TMessageFileType::ScanDecodedAttachment(MailScan& scan, const TmIdMessage& message, const TmIdAttachment& part) {
  // Held in memory: scanned in its turn after the message.
  if (temp_files_.HeldBytes(part.StoredPath)) return true;
  // In its file: scanned now and its file deleted, so the folder never gathers the files of a
  // message's attachments (each new name Wine looks up reads the folder).
  try {
    scan.message_name = MessageScanName(scan.object->GetName(), Separator(), message);
    const std::string name = tuvora::mail::AttachmentScanName(scan.message_name, Separator(), part, message);
    TempFile* file = attachment_files_->Find(part.StoredPath);
    const Ref<IFileInfoInternal> item = NewItem(name, file ? file->path() : Utf8ToAnsi(part.StoredPath));
    const ReleasedAfterScan release{temp_files_, part.StoredPath};
    if (current_notifier_) current_notifier_->AfterExtract(item.As<IFileInfo>().Get());
    ScanItem(item.Get(), file, ItemFileSize(item.Get(), file));
  } catch (...) {
    // The reader takes every failure of a part as its own: carry the fault past it.
    notifier_fault_ = std::current_exception();
    return false;
  }
  return true;
}

void TMessageFileType::ScanMailLines(ReusedItemFile& file, const std::string& name,
                                     const std::vector<std::string>& lines) {
  const Ref<IFileInfoInternal> item = NewItem(name, file.Path());
  bool written = false;
  ExtractAndScan(item.Get(), &file, [&] { return written = file.Write(lines); });
  if (!written) file.Clear();
}

void TMessageFileType::ExtractAndScan(IFileInfoInternal* item, HeldItemFile* file, const std::function<bool()>& write) {
  const Ref<IFileInfo> view = PublicView(item);
  if (current_notifier_) {
    if (IsTrue(current_notifier_->Terminated()))
      item->SetStatus(status::kAborted);
    else if (!IsTrue(current_notifier_->BeforeExtract(view.Get())))
      item->SetStatus(status::kSkipped);
  }
  if (item->GetStatus() == status::kClean && !write()) item->SetStatus(kTempFileFailed);
  if (item->GetStatus() != status::kClean) {
    if (current_notifier_) current_notifier_->AfterScan(view.Get());
    return;
  }
  if (current_notifier_) current_notifier_->AfterExtract(view.Get());
  ScanItem(item, file, ItemFileSize(item, file));
}

void TMessageFileType::ScanMailAttachment(const MailScan& scan, const TmIdMessage& message,
                                          const TmIdAttachment& part) {
  // One that went into its file was scanned as soon as it was decoded.
  const std::string* bytes = temp_files_.HeldBytes(part.StoredPath);
  if (!bytes) return;
  const std::string name = tuvora::mail::AttachmentScanName(scan.message_name, Separator(), part, message);
  ScanHeldAttachment(NewItem(name, std::string()).Get(), part.StoredPath, *bytes);
}

void TMessageFileType::ScanHeldAttachment(IFileInfoInternal* item, const std::string& stored_path,
                                          const std::string& bytes) {
  // Made under the reader's name for it (its extension counts in the type detection), written,
  // read and deleted through one handle; the bytes held go with it.
  TempFile file(Context().settings->GetTempFolder(), Utf8ToAnsi(StoredFileName(stored_path)), "zarn",
                TempFile::Access::kWrite);
  const ReleasedAfterScan release{temp_files_, stored_path};
  item->SetPath(file.path().c_str());
  const Ref<IFileInfo> view = PublicView(item);
  if (file.path().empty() || !tuvora::WriteAll(file.WriteHandle(), bytes)) {
    item->SetStatus(kTempFileFailed);
    if (current_notifier_) {
      current_notifier_->AfterExtract(view.Get());
      current_notifier_->AfterScan(view.Get());
    }
    return;
  }
  if (current_notifier_) current_notifier_->AfterExtract(view.Get());
  ScanItem(item, &file, static_cast<std::int64_t>(bytes.size()));
}

void TMessageFileType::ScanUndecoded(const MailScan& scan, const std::string& name, std::int64_t start,
                                     std::int64_t end) {
  const std::uint64_t length = static_cast<std::uint64_t>(end - start);
  const std::string shown = length > limits::kMaxMessageBytes
                                ? name.substr(0, name.size() - 1) + ", first " +
                                      std::to_string(limits::kMaxMessageBytes >> 20) + " MiB)"
                                : name;
  TempFile file(Context().settings->GetTempFolder(), std::string(), "MAIL", TempFile::Access::kWrite);
  const std::string& path = file.path();
  const Ref<IFileInfoInternal> item = NewItem(shown, path);
  struct Marked {
    std::set<std::string>& items;
    std::string path;
    ~Marked() { items.erase(path); }
  } marked{undecoded_items_, path};
  if (!path.empty()) undecoded_items_.insert(path);
  ExtractAndScan(item.Get(), &file, [&] {
    return !path.empty() && CopyFileRange(scan.path, static_cast<std::uint64_t>(start),
                                          std::min(length, limits::kMaxMessageBytes), file.WriteHandle()) >= 0;
  });
}

void TMessageFileType::ScanItem(IFileInfoInternal* item, HeldItemFile* file, std::int64_t size_in) {
  if (!Context().scan_object) throw std::logic_error("the mail category has no dispatcher");
  // Items count into the top-level scan's bounds like archive members.
  const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(size_in, 0));
  if (!Context().tree.AdmitMember(size) || !Context().tree.AddBytes(size)) {
    item->SetStatus(status::kContainerLimit);
    if (current_notifier_) current_notifier_->AfterScan(PublicView(item).Get());
    return;
  }
  const HeldFileScope held(item, file);
  Context().scan_object(item, current_notifier_.Get());
}

void TMessageFileType::MailCancelQuery(int& need_cancel) {
  need_cancel = 0;
  if (!current_notifier_) return;
  try {
    if (IsTrue(current_notifier_->Terminated())) need_cancel = 1;
  } catch (...) {
    // The reader takes every failure of a part as its own: carry the fault past it.
    notifier_fault_ = std::current_exception();
    need_cancel = 1;
  }
}

}  // namespace zarnkit
