/*
 * Loops over ReadFile and WriteFile that move any std::size_t count by splitting it into calls of
 * at most 2^30 bytes, since each call takes a DWORD. ReadUpTo stops at end of file and reports how
 * much came, ReadAll requires the full count, and the At forms seek first. FileSource opens a file
 * once and keeps its size. It also remembers where the file pointer stands, so consecutive reads
 * skip the seek; after a failed seek or read that position is forgotten and the next read seeks
 * again.
 */
#include "common/win32/files/file_io.h"

#include <algorithm>
#include <vector>

namespace tuvora {
namespace {

constexpr std::size_t kMaxCallBytes = std::size_t{1} << 30;
// The buffer a copy goes through.
constexpr std::size_t kCopyBytes = 256 * 1024;

DWORD CallBytes(std::size_t left) { return static_cast<DWORD>(std::min(left, kMaxCallBytes)); }

}  // namespace

bool SeekTo(HANDLE file, std::uint64_t offset) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != FALSE;
}

std::optional<std::size_t> ReadUpTo(HANDLE file, void* out, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(out);
  std::size_t done = 0;
  while (done < size) {
    DWORD got = 0;
    if (!ReadFile(file, bytes + done, CallBytes(size - done), &got, nullptr)) return std::nullopt;
    // A successful read of zero bytes is end of file, so the short count is answered rather than
    // an error.
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool ReadAll(HANDLE file, void* out, std::size_t size) { return ReadUpTo(file, out, size) == size; }

std::optional<std::size_t> ReadUpToAt(HANDLE file, std::uint64_t offset, void* out, std::size_t size) {
  if (!SeekTo(file, offset)) return std::nullopt;
  return ReadUpTo(file, out, size);
}

bool ReadAllAt(HANDLE file, std::uint64_t offset, void* out, std::size_t size) {
  return SeekTo(file, offset) && ReadAll(file, out, size);
}

bool WriteAll(HANDLE file, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    DWORD put = 0;
    // A write that reports zero bytes counts as failure, otherwise the loop would never end.
    if (!WriteFile(file, bytes, CallBytes(size), &put, nullptr) || put == 0) return false;
    bytes += put;
    size -= put;
  }
  return true;
}

std::optional<std::uint64_t> CopyUpTo(HANDLE from, HANDLE to, std::uint64_t count) {
  // The buffer is no larger than count, so a count of 0 allocates nothing and returns 0 at once.
  // An early end of the source gives back fewer bytes than asked.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBytes, count)));
  std::uint64_t copied = 0;
  while (copied < count) {
    const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(buffer.size(), count - copied));
    DWORD got = 0;
    if (!ReadFile(from, buffer.data(), want, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    if (!WriteAll(to, buffer.data(), got)) return std::nullopt;
    copied += got;
  }
  return copied;
}

std::optional<std::size_t> SizeWithin(HANDLE file, std::size_t maxBytes) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(size.QuadPart);
}

FileSource::FileSource(const std::wstring& path, DWORD share)
    : file_(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
  LARGE_INTEGER size{};
  if (file_.valid() && GetFileSizeEx(file_.get(), &size)) {
    size_ = static_cast<std::uint64_t>(size.QuadPart);
  } else {
    file_.reset();
  }
}

bool FileSource::MoveTo(std::uint64_t offset) {
  if (pointer_ == offset) return true;
  pointer_.reset();
  if (!SeekTo(file_.get(), offset)) return false;
  pointer_ = offset;
  return true;
}

bool FileSource::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  // The bounds are compared without adding offset and size, which could wrap. With size_ 100,
  // offset 90 and size 20, the test 20 > 10 refuses the read.
  if (offset > size_ || size > size_ - offset || !MoveTo(offset)) return false;
  const bool read = ReadAll(file_.get(), out, size);
  if (read) {
    pointer_ = offset + size;
  } else {
    pointer_.reset();
  }
  return read;
}

std::optional<std::size_t> FileSource::ReadSome(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  // A start at or past the end answers 0 bytes without touching the file.
  if (offset >= size_) return 0;
  if (!MoveTo(offset)) return std::nullopt;
  const std::optional<std::size_t> got = ReadUpTo(file_.get(), out, size);
  if (got) {
    pointer_ = offset + *got;
  } else {
    pointer_.reset();
  }
  return got;
}

}  // namespace tuvora
