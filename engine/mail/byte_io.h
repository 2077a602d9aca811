// Byte sources and sinks the mail reader works on, and the services it is
// given from outside (opening files, temp files, the local time zone, code
// pages). Portable implementations live in portable_services.h; the Win32 ones
// in win32/. Every failure of a source or sink is reported by MailIoError.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tuvora::mail {

struct MailIoError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A seekable byte stream; the reader never closes it. Positions are absolute.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `count` bytes into `out`; the number read, 0 at the end.
  virtual std::size_t Read(char* out, std::size_t count) = 0;
  virtual void Seek(std::int64_t position) = 0;
  virtual std::int64_t Position() const = 0;
  virtual std::int64_t Size() const = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Flushes and closes; a sink that was not closed is closed by its destructor.
  virtual void Close() {}
};

// A file-like source that keeps its own position and size; a seek past the
// end is allowed and reads nothing. Subclasses read at Position().
class PositionedSource : public ByteSource {
 public:
  void Seek(std::int64_t position) override {
    if (position < 0) throw MailIoError("seek before the start");
    position_ = position;
  }
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() const override { return size_; }

 protected:
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
};

// A source over bytes the caller keeps alive.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* out, std::size_t count) override;
  void Seek(std::int64_t position) override;
  std::int64_t Position() const override { return static_cast<std::int64_t>(position_); }
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

class MemorySink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Takes and drops everything: the target of parts past the part cap.
class NullSink final : public ByteSink {
 public:
  void Write(std::string_view) override {}
};

// Opens message files for reading. Paths are UTF-8.
class FileOpener {
 public:
  virtual ~FileOpener() = default;
  // The open file, or nullptr when it cannot be opened.
  virtual std::unique_ptr<ByteSource> OpenRead(const std::string& path) = 0;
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
  virtual std::unique_ptr<ByteSink> CreateNew(const std::string& folder, const std::string& name,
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
