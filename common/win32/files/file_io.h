// Reading and writing through an open file's handle: the one loop of system calls every
// file the suite and its engine reads or writes goes through (a call moves at most 1 GiB,
// below its 32-bit count), and the source the parsers read a file through. Reads go
// through the file pointer, never an OVERLAPPED position: under Wine each OVERLAPPED read
// costs one more request to its server.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/source_sink.h"
#include "common/win32/owned_handle.h"

namespace tuvora {

// Moves the file pointer to offset.
bool SeekTo(HANDLE file, std::uint64_t offset);

// Reads at the file pointer until size bytes are in or the file ends: the count read;
// nothing when a read fails.
std::optional<std::size_t> ReadUpTo(HANDLE file, void* out, std::size_t size);
// Exactly size bytes at the file pointer; false when a read fails or the file ends first.
bool ReadAll(HANDLE file, void* out, std::size_t size);
// The same from offset on.
std::optional<std::size_t> ReadUpToAt(HANDLE file, std::uint64_t offset, void* out, std::size_t size);
bool ReadAllAt(HANDLE file, std::uint64_t offset, void* out, std::size_t size);

// Writes all of the bytes at the file pointer, a short write continued; false at the first
// write that fails or takes nothing (the last error says why; what was written stays).
bool WriteAll(HANDLE file, const void* data, std::size_t size);
inline bool WriteAll(HANDLE file, std::string_view bytes) { return WriteAll(file, bytes.data(), bytes.size()); }

// Copies up to count bytes from the file pointer of `from` to that of `to`: the count
// copied (fewer when `from` ends first); nothing when a read or a write fails.
std::optional<std::uint64_t> CopyUpTo(HANDLE from, HANDLE to, std::uint64_t count);

// The open file's size when it is at most maxBytes; nothing when it is larger or cannot be asked.
std::optional<std::size_t> SizeWithin(HANDLE file, std::size_t maxBytes);

// A file read through the handle it was opened with, as large as it was then. The file
// pointer is kept where the last read left it, so reading on from there asks the system
// for no move.
class FileSource final : public Source {
 public:
  // The file at path, opened for reading with the sharing given; not valid() when it cannot
  // be opened or its size cannot be asked.
  FileSource(const std::wstring& path, DWORD share);
  bool valid() const { return file_.valid(); }
  std::uint64_t Size() const override { return size_; }
  // False also for a range past the size.
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override;
  // None at or past the size; what the file gives there otherwise, also past the size when
  // it has grown.
  std::optional<std::size_t> ReadSome(std::uint64_t offset, std::uint8_t* out, std::size_t size) override;

 private:
  bool MoveTo(std::uint64_t offset);

  win32::KernelHandle file_;
  std::uint64_t size_ = 0;
  std::optional<std::uint64_t> pointer_ = 0;  // where the file pointer stands; nothing: not known
};

}  // namespace tuvora
