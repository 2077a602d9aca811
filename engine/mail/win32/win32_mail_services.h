// Win32 services of the mail reader: message files and attachment files over
// CreateFileW (attachments with CREATE_NEW), read and written through the one
// file source and write loop (common/win32/files/file_io.h), the local time
// zone, and charset conversion through the tree's one (common/win32/wide_text.h).
// Paths cross this edge as UTF-8.
#pragma once

#include <map>
#include <string>

#include "common/win32/wide_text.h"
#include "engine/mail/byte_io.h"

namespace tuvora::mail {

using win32::Utf8ToWide;
using win32::WideToUtf8;

class Win32FileOpener final : public FileOpener {
 public:
  std::unique_ptr<Source> OpenRead(const std::string& path) override;
};

class Win32TempFileService final : public TempFileService {
 public:
  // `folder` empty: the system's temp folder.
  explicit Win32TempFileService(std::string folder = std::string());
  void SetMailTempFolder(std::string folder);
  std::string MailTempFolder() const override { return folder_; }
  bool EnsureFolder(const std::string& folder) override;
  std::unique_ptr<Sink> CreateNew(const std::string& folder, const std::string& name,
                                  std::string& full_path) override;
  bool Exists(const std::string& full_path) override;
  void Remove(const std::string& full_path) override;
  std::uint32_t UniqueSeed() override;

 private:
  std::string folder_;
};

// A sink that writes in blocks through `file`, a handle its caller keeps open and closes.
std::unique_ptr<Sink> BlockSinkOver(void* file);

// Where the attachments past the held bounds are written: a file made for each with
// create-new, written through the sink made for it, kept until Remove.
class AttachmentFileStore {
 public:
  virtual ~AttachmentFileStore() = default;
  // nullptr when no file can be made for the attachment stored under `full_path`.
  virtual std::unique_ptr<Sink> Make(const std::string& full_path) = 0;
  virtual void Remove(const std::string& full_path) = 0;
};

// The attachment files of the engine's mail scans. A decoded attachment is held in memory while
// it is small (limits::kMaxHeldAttachmentBytes, and kMaxHeldAttachmentsBytes for all that are
// held at once); past that it goes into its file as Win32TempFileService makes it (CREATE_NEW)
// and on into it (the store's, when one is set). The scan writes a held attachment into a file
// of its own only for the attachment's scan, and scans one in its file as soon as it is
// decoded, so however many attachments a message has, the temp folder holds a few files, and
// Wine's lookup of each new name (which reads the folder) stays short.
// Held names are reserved against the files of the folder and against one another.
class HeldAttachmentFiles final : public TempFileService {
 public:
  // `folder` empty: the system's temp folder.
  explicit HeldAttachmentFiles(std::string folder = std::string()) : files_(std::move(folder)) {}
  void SetMailTempFolder(std::string folder) { files_.SetMailTempFolder(std::move(folder)); }
  // The store attachments past the bounds go into; none: files made at their paths.
  void SetFileStore(AttachmentFileStore* store) { store_ = store; }
  std::string MailTempFolder() const override { return files_.MailTempFolder(); }
  bool EnsureFolder(const std::string& folder) override { return files_.EnsureFolder(folder); }
  std::unique_ptr<Sink> CreateNew(const std::string& folder, const std::string& name,
                                  std::string& full_path) override;
  bool Exists(const std::string& full_path) override;
  void Remove(const std::string& full_path) override;
  std::uint32_t UniqueSeed() override { return files_.UniqueSeed(); }

  // The bytes of an attachment held in memory; nullptr for one that went into its file.
  const std::string* HeldBytes(const std::string& full_path) const;
  // Bytes held in memory now, for all attachments together.
  std::size_t held_bytes() const { return held_bytes_; }

 private:
  class HeldSink;
  struct Entry {
    std::string bytes;
    bool in_file = false;
  };

  Win32TempFileService files_;
  AttachmentFileStore* store_ = nullptr;
  std::map<std::string, Entry> entries_;
  std::size_t held_bytes_ = 0;
};

class Win32TimeZone final : public TimeZoneService {
 public:
  int CurrentBiasMinutes() override;
};

class Win32CodePages final : public CodePageService {
 public:
  bool ToUtf8(std::string_view charset, std::string_view bytes, std::string& utf8) override;
  // The Windows code page of a charset name; 0 when unknown.
  static unsigned CodePageOf(std::string_view charset);
};

}  // namespace tuvora::mail
