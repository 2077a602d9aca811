// Reading and writing through an open file's handle: the one loop of system calls every
// file the suite and its engine reads or writes goes through (a call moves at most 1 GiB,
// below its 32-bit count). Reads go through the file pointer, never an OVERLAPPED
// position: under Wine each OVERLAPPED read costs one more request to its server.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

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

}  // namespace tuvora
