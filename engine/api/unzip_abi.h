// Zarnkit4 engine: the ZIP reader plug-in (unzip.api, module "UnZIP", optional). Shared by the
// ZIP unpacker (engine side) and our reader (plugins/unzip). The walk keeps its state in a
// 298-byte entry record the caller owns; the engine reads only the fields named below.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarnkit::unzip {

// Result codes of GetFirstInZip, GetNextInZip and unzipfile.
namespace code {
constexpr std::int32_t kOk = 0;
constexpr std::int32_t kBadData = 1;        // CRC mismatch, damaged compressed data
constexpr std::int32_t kWriteError = 2;     // the destination cannot be made or written
constexpr std::int32_t kReadError = 3;      // the archive ends early or cannot be read
constexpr std::int32_t kBadArchive = 4;     // not a ZIP archive, damaged directory, no such entry
constexpr std::int32_t kAborted = 5;
constexpr std::int32_t kUnsupported = 6;    // a method we do not unpack, or an encrypted entry
constexpr std::int32_t kLimit = 7;          // a size, ratio or overlap bound stopped the entry
constexpr std::int32_t kEndOfArchive = 8;   // GetNextInZip: no more entries
constexpr std::int32_t kMissingPart = 9;    // the entry lies on a part of a split archive that is not there
// GetNextInZip after the last entry answers kEndOfArchive only when the whole directory was
// read and held nothing refused as a whole: kBadArchive when a record past the entries given
// was damaged, kLimit when the member bound cut it or entries overlapped.
}  // namespace code

// The entry record: little-endian fields at fixed offsets; the bytes not listed belong to the
// reader (it keeps its walk there).
namespace record {
constexpr std::size_t kSize = 298;
constexpr std::size_t kDateTime = 12;        // 4: DOS date (high word) and time (low word)
constexpr std::size_t kUnpackedSize = 16;    // 4: unsigned; larger sizes show as 0xFFFFFFFF
constexpr std::size_t kHeaderOffset = 24;    // 4: low 32 bits of the entry's local header offset
constexpr std::size_t kName = 32;            // 260: zero-terminated, OEM code page or UTF-8 (kFlags)
constexpr std::size_t kNameSize = 260;
constexpr std::size_t kAttributes = 294;     // 2
constexpr std::size_t kFlags = 296;          // 2: the entry's general-purpose flags
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagUtf8Name = 0x0800;  // the name is UTF-8, not the OEM code page
}  // namespace record

using IsZipFn = std::uint8_t(*)(const char* archive_path);  // Boolean
using GetFirstInZipFn = std::int32_t(*)(const char* archive_path, std::uint8_t* entry_record);
using GetNextInZipFn = std::int32_t(*)(std::uint8_t* entry_record);
using CloseZipFileFn = void(*)(std::uint8_t* entry_record);
// Writes the entry whose local header is at header_offset (low 32 bits) to destination.
using UnzipFileFn = std::int32_t(*)(const char* archive_path, const char* destination, std::uint16_t attributes,
                                    std::uint32_t header_offset, std::intptr_t reserved1, std::intptr_t reserved2);
using GetUnzipDllVersionFn = std::uint16_t(*)();

}  // namespace zarnkit::unzip
