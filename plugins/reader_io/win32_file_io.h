// The readers' source and sink over Win32 files, for the reader plug-ins. Paths come from the
// engine in the ANSI code page.
#pragma once

#include <windows.h>

#include <string>

#include "common/win32/owned_handle.h"
#include "plugins/reader_io/reader_io.h"

namespace zarnkit::reader {

inline std::wstring WidePath(const char* ansi) {
  if (!ansi || !*ansi) return {};
  const int length = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi, -1, out.data(), length);
  out.resize(static_cast<std::size_t>(length - 1));
  return out;
}

// Reads exactly size bytes at offset of a file of file_size bytes (in pieces below the 32-bit
// count); false for a range past the end or a short read. Through the file pointer, not an
// OVERLAPPED position: under Wine each OVERLAPPED read costs one more request to its server.
inline bool ReadFileAt(HANDLE file, std::uint64_t file_size, std::uint64_t offset, std::uint8_t* out,
                       std::size_t size) {
  if (offset > file_size || size > file_size - offset) return false;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
  while (size > 0) {
    const DWORD want = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
    DWORD got = 0;
    if (!ReadFile(file, out, want, &got, nullptr) || got == 0) return false;
    out += got;
    size -= got;
  }
  return true;
}

class FileSource final : public Source {
 public:
  explicit FileSource(const char* path)
      : file_(CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {
    LARGE_INTEGER size{};
    if (file_.valid() && GetFileSizeEx(file_.get(), &size)) size_ = static_cast<std::uint64_t>(size.QuadPart);
  }
  bool valid() const { return file_.valid(); }
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override {
    return ReadFileAt(file_.get(), size_, offset, out, size);
  }

 private:
  tuvora::win32::KernelHandle file_;
  std::uint64_t size_ = 0;
};

class FileSink final : public Sink {
 public:
  // Replaces what is at path: the engine reserved the name for this member.
  explicit FileSink(const char* path)
      : file_(CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          nullptr)) {}
  bool valid() const { return file_.valid(); }
  bool Write(const std::uint8_t* data, std::size_t size) override {
    while (size > 0) {
      const DWORD want = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
      DWORD put = 0;
      if (!WriteFile(file_.get(), data, want, &put, nullptr) || put == 0) return false;
      data += put;
      size -= put;
    }
    return true;
  }

 private:
  tuvora::win32::KernelHandle file_;
};

}  // namespace zarnkit::reader
