/*
 * Holds a file open for reading with read-only sharing, so no other handle can write it while the
 * object lives, and reads its whole contents through that same handle, refusing files over a
 * caller's limit.
 */
#include "engine/api/locked_file.h"

#include "common/win32/files/file_io.h"

namespace zarnkit {

// An empty path gives an invalid handle without calling CreateFileW, so valid() and ReadAll() then
// report failure.
ReadLockedFile::ReadLockedFile(const std::wstring& path)
    : handle_(path.empty() ? INVALID_HANDLE_VALUE
                           : CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}

std::optional<std::vector<std::uint8_t>> ReadLockedFile::ReadAll(std::size_t limit) const {
  if (!handle_.valid()) return std::nullopt;
  const std::optional<std::size_t> size = tuvora::SizeWithin(handle_.get(), limit);
  if (!size) return std::nullopt;
  std::vector<std::uint8_t> bytes(*size);
  if (!tuvora::ReadAllAt(handle_.get(), 0, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

}  // namespace zarnkit
