// Temporary files of the items a container category hands to the dispatcher:
// filled once, then deleted only as the very file that was made (never a link
// put in its place, nor what it leads to).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarnkit {

// Writes `lines`, each followed by CR LF, into the empty file at `path` (made
// by MakeTempPath); false when it cannot be opened or not all bytes are written.
bool WriteLinesFile(const std::string& path, const std::vector<std::string>& lines);
// Writes `bytes` into the file at `path`; the same rules.
bool WriteBytesFile(const std::string& path, std::string_view bytes);
// Copies up to `count` bytes of `source` from `offset` into the empty file at
// `path`; the number of bytes copied, or -1 when a file fails.
std::int64_t CopyFileRange(const std::string& source, std::uint64_t offset, std::uint64_t count,
                           const std::string& path);
// Deletes an item's temporary file (empty path: nothing).
void DeleteItemFile(const std::string& path);

}  // namespace zarnkit
