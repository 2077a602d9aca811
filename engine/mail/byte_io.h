// The services the mail reader is given from outside (opening files, temp
// files, the local time zone, code pages), over the sources and sinks it
// shares with the archive readers (common/source_sink.h). Portable
// implementations live in portable_services.h; the Win32 ones in win32/. Every
// failure of a source or sink is reported by MailIoError.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/source_sink.h"

namespace tuvora::mail {

struct MailIoError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Hands bytes to a sink; one that does not take them all fails the read.
inline void Put(Sink& sink, std::string_view bytes) {
  if (!sink.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) throw MailIoError("write failed");
}

// Opens message files for reading. Paths are UTF-8.
class FileOpener {
 public:
  virtual ~FileOpener() = default;
  // The open file, or nullptr when it cannot be opened.
  virtual std::unique_ptr<Source> OpenRead(const std::string& path) = 0;
};

// Creates the attachment files inside the mail temp folder.
class TempFileService {
 public:
  virtual ~TempFileService() = default;
  // The folder for attachment files, with or without a trailing separator.
  virtual std::string MailTempFolder() const = 0;
  // Creates the folder with its missing parents; false when that fails.
  virtual bool EnsureFolder(const std::string& folder) = 0;
  // Creates `folder` + separator + `name` only when no such file exists
  // (create-new); nullptr when it exists or cannot be made. `full_path` gets
  // the full name either way.
  virtual std::unique_ptr<Sink> CreateNew(const std::string& folder, const std::string& name,
                                          std::string& full_path) = 0;
  virtual bool Exists(const std::string& full_path) = 0;
  virtual void Remove(const std::string& full_path) = 0;
  // A number that differs between processes, mixed into temp names.
  virtual std::uint32_t UniqueSeed() = 0;
};

// The local time zone, as the system reports it now.
class TimeZoneService {
 public:
  virtual ~TimeZoneService() = default;
  // Minutes of UTC minus local time in effect (daylight saving included).
  virtual int CurrentBiasMinutes() = 0;
};

// Converts text in a named charset to UTF-8.
class CodePageService {
 public:
  virtual ~CodePageService() = default;
  // False when the charset is unknown or the bytes do not convert.
  virtual bool ToUtf8(std::string_view charset, std::string_view bytes, std::string& utf8) = 0;
};

}  // namespace tuvora::mail
