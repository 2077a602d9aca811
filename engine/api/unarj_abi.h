// Zarnkit4 engine: the ARJ reader plug-in (unarj.api, module "UnARJ", optional). Shared by the
// ARJ unpacker (engine side) and our reader (plugins/unarj).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarnkit::unarj {

// Result codes.
namespace code {
constexpr std::int32_t kOk = 0;
constexpr std::int32_t kBadData = 2;        // CRC mismatch, damaged compressed data
constexpr std::int32_t kWriteError = 4;
constexpr std::int32_t kOpenError = 5;      // the archive cannot be opened
constexpr std::int32_t kNoMemory = 7;
constexpr std::int32_t kBadArchive = 8;     // not an ARJ archive, damaged header
constexpr std::int32_t kEndOfArchive = 9;
constexpr std::int32_t kReadError = 10;
constexpr std::int32_t kUnsupported = 12;   // a method we do not unpack, or an encrypted entry
constexpr std::int32_t kBadHandle = 14;
constexpr std::int32_t kLimit = 15;         // a size or ratio bound stopped the entry
}  // namespace code

namespace operation {
constexpr std::int32_t kSkip = 0;
constexpr std::int32_t kExtract = 2;
}  // namespace operation

// The header record: the caller passes kSize bytes; the engine reads only these fields.
namespace record {
constexpr std::size_t kSize = 2335;
constexpr std::size_t kName = 0;             // up to 259 bytes, zero-terminated, OEM code page
constexpr std::size_t kNameSize = 259;
constexpr std::size_t kUnpackedSize = 263;   // 4, unsigned
constexpr std::size_t kDateTime = 271;       // 4: DOS date and time
constexpr std::size_t kAttributes = 275;     // 4
constexpr std::size_t kFlags = 286;          // 1
constexpr std::uint8_t kFlagEncrypted = 0x01;
constexpr std::uint8_t kFlagContinuesInNext = 0x04;
constexpr std::uint8_t kFlagFromPrevious = 0x08;
}  // namespace record

// The volume callback: the next volume's name; answering 0 gives it up.
using ChangeVolumeProc = std::int32_t(*)(const char* volume_name);

using ArjOpenArchiveFn = std::int32_t(*)(const char* archive_path, std::uint32_t* handle);
using ArjCloseArchiveFn = std::int32_t(*)(std::uint32_t handle);
using ArjReadHeaderFn = std::int32_t(*)(std::uint32_t handle, std::uint8_t* header_record);
using ArjProcessFileFn = std::int32_t(*)(std::uint32_t handle, std::int32_t operation, const char* dest_folder,
                                         const char* dest_name);
using ArjSetChangeVolumeFn = void(*)(ChangeVolumeProc proc);

}  // namespace zarnkit::unarj
