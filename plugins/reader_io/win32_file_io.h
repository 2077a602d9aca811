// The readers' source, sink and file system over Win32 files, for the reader plug-ins. Paths
// come from the engine in the ANSI code page; the RAR reader speaks UTF-8 ones.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "common/win32/files/file_io.h"
#include "common/win32/owned_handle.h"
#include "common/win32/wide_text.h"
#include "plugins/reader_io/reader_io.h"

namespace zarnkit::reader {

inline std::wstring WidePath(const char* ansi) { return ansi ? tuvora::win32::AnsiToWide(ansi) : std::wstring(); }

// An archive is read while others may read it too, never while one writes it.
using tuvora::FileSource;
inline constexpr DWORD kArchiveSharing = FILE_SHARE_READ;

class FileSink final : public Sink {
 public:
  // Replaces what is at path: the engine reserved the name for this member, and holds it open
  // meanwhile for reading and deleting (engine/api/shared_destinations.h), so it is shared so.
  // Only a file that holds bytes is cut: the engine's is empty, and a file cut to nothing and
  // written again is flushed to the disk when it is closed (ext4 guards such a rewrite), which
  // costs more than writing a small member.
  explicit FileSink(const char* path) : FileSink(WidePath(path)) {}
  explicit FileSink(const std::wstring& path)
      : file_(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    LARGE_INTEGER size{};
    if (file_.valid() && (!GetFileSizeEx(file_.get(), &size) || (size.QuadPart != 0 && !SetEndOfFile(file_.get()))))
      file_.reset();
  }
  // Writes through `held`, the handle the engine holds on the destination, empty and at its
  // start (engine/api/shared_destinations.h); the handle stays the engine's.
  explicit FileSink(HANDLE held) : held_(held) {}
  bool valid() const { return held_ || file_.valid(); }
  bool Write(const std::uint8_t* data, std::size_t size) override {
    return tuvora::WriteAll(held_ ? held_ : file_.get(), data, size);
  }

 private:
  tuvora::win32::KernelHandle file_;
  HANDLE held_ = nullptr;
};

// Files named in one code page (the RAR reader's UTF-8).
class Win32FileSystem final : public FileSystem {
 public:
  explicit Win32FileSystem(UINT code_page) : code_page_(code_page) {}
  std::unique_ptr<Source> Open(const std::string& path) override {
    auto source = std::make_unique<FileSource>(tuvora::win32::Widen(path, code_page_), kArchiveSharing);
    if (!source->valid()) return nullptr;
    return source;
  }
  bool Exists(const std::string& path) override {
    const DWORD attributes = GetFileAttributesW(tuvora::win32::Widen(path, code_page_).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

 private:
  UINT code_page_;
};

}  // namespace zarnkit::reader
