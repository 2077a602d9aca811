// Win32 services of the mail reader: message files and attachment files over
// CreateFileW (attachments with CREATE_NEW), the local time zone, and charset
// conversion through the tree's one (common/win32/wide_text.h). Paths cross this edge as UTF-8.
#pragma once

#include <string>

#include "common/win32/wide_text.h"
#include "engine/mail/byte_io.h"

namespace tuvora::mail {

using win32::Utf8ToWide;
using win32::WideToUtf8;

class Win32FileOpener final : public FileOpener {
 public:
  std::unique_ptr<ByteSource> OpenRead(const std::string& path) override;
};

class Win32TempFileService final : public TempFileService {
 public:
  // `folder` empty: the system's temp folder.
  explicit Win32TempFileService(std::string folder = std::string());
  void SetMailTempFolder(std::string folder);
  std::string MailTempFolder() const override { return folder_; }
  bool EnsureFolder(const std::string& folder) override;
  std::unique_ptr<ByteSink> CreateNew(const std::string& folder, const std::string& name,
                                      std::string& full_path) override;
  bool Exists(const std::string& full_path) override;
  void Remove(const std::string& full_path) override;
  std::uint32_t UniqueSeed() override;

 private:
  std::string folder_;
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
