// Zarnkit4 engine: the RAR reader plug-in (unrar.api, module "UnRAR", optional).
// It speaks the widely published RAR extraction library interface, so a reader written to
// that interface could stand in its place: the records below keep that interface's field
// order, sizes and byte packing, and the calls its argument order. Shared by the RAR
// unpacker (engine side) and our own reader (plugins/unrar).
#pragma once

#include <cstdint>

namespace zarnkit::unrar {

// Result codes of every call that answers one.
namespace code {
constexpr std::int32_t kSuccess = 0;
constexpr std::int32_t kEndArchive = 10;
constexpr std::int32_t kNoMemory = 11;
constexpr std::int32_t kBadData = 12;         // checksum mismatch, damaged compressed data
constexpr std::int32_t kBadArchive = 13;      // not a RAR archive, or a damaged header
constexpr std::int32_t kUnknownFormat = 14;   // unknown archive or compression format
constexpr std::int32_t kOpenError = 15;       // volume or archive cannot be opened
constexpr std::int32_t kCreateError = 16;     // output file cannot be created
constexpr std::int32_t kCloseError = 17;
constexpr std::int32_t kReadError = 18;
constexpr std::int32_t kWriteError = 19;
constexpr std::int32_t kSmallBuffer = 20;
constexpr std::int32_t kUnknown = 21;
constexpr std::int32_t kMissingPassword = 22;  // an encrypted member asked to be extracted
// Not one of the published codes: our reader's answer when one of its bounds stopped a member
// (links into a solid stream; plugins/unrar/rar_archive.h).
constexpr std::int32_t kLimit = 0x100;
}  // namespace code

// RAROpenArchiveEx open modes.
namespace open_mode {
constexpr std::uint32_t kList = 0;
constexpr std::uint32_t kExtract = 1;
}  // namespace open_mode

// RARProcessFile operations.
namespace operation {
constexpr std::int32_t kSkip = 0;
constexpr std::int32_t kTest = 1;
constexpr std::int32_t kExtract = 2;
}  // namespace operation

// Archive flags of the open-archive record.
namespace archive_flag {
constexpr std::uint32_t kVolume = 0x0001;
constexpr std::uint32_t kComment = 0x0002;
constexpr std::uint32_t kLocked = 0x0004;
constexpr std::uint32_t kSolid = 0x0008;
constexpr std::uint32_t kNewNumbering = 0x0010;
constexpr std::uint32_t kSigned = 0x0020;
constexpr std::uint32_t kRecovery = 0x0040;
constexpr std::uint32_t kEncryptedHeaders = 0x0080;
constexpr std::uint32_t kFirstVolume = 0x0100;
}  // namespace archive_flag

// Entry flags of the header record.
namespace entry_flag {
constexpr std::uint32_t kContinuedFromPrevious = 0x01;
constexpr std::uint32_t kContinuedInNext = 0x02;
constexpr std::uint32_t kEncrypted = 0x04;
constexpr std::uint32_t kSolid = 0x10;
constexpr std::uint32_t kDirectory = 0x20;
}  // namespace entry_flag

// Modes of the volume callback: asked for a volume that is missing, or told the next one.
namespace volume_mode {
constexpr std::int32_t kAsk = 0;
constexpr std::int32_t kNotify = 1;
}  // namespace volume_mode

// The volume callback: the next volume's name (ANSI, the buffer may be rewritten with another
// name of up to 260 characters) and the mode; answering 0 or less gives the volume up.
using ChangeVolumeProc = std::int32_t(*)(char* volume_name, std::int32_t mode);
// The general callback of the interface (message, user data, two parameters); our reader
// accepts it and calls it never.
using CallbackProc = std::int32_t(*)(std::uint32_t message, std::intptr_t user_data,
                                              std::intptr_t p1, std::intptr_t p2);
using ProcessDataProc = std::int32_t(*)(std::uint8_t* data, std::int32_t size);

#pragma pack(push, 1)
struct OpenArchiveDataEx {
  char* arc_name;             // ANSI archive path
  wchar_t* arc_name_w;        // wide path, or nullptr
  std::uint32_t open_mode;    // open_mode::*
  std::uint32_t open_result;  // out: code::*
  char* comment_buffer;       // nullptr: comments not wanted
  std::uint32_t comment_buffer_size;
  std::uint32_t comment_size;   // out
  std::uint32_t comment_state;  // out
  std::uint32_t flags;          // out: archive_flag::*
  CallbackProc callback;
  std::intptr_t user_data;
  std::uint32_t op_flags;
  wchar_t* comment_buffer_w;
  std::uint32_t reserved[25];
};

struct HeaderData {
  char arc_name[260];
  char file_name[260];       // OEM code page, zero-terminated
  std::uint32_t flags;       // entry_flag::*
  std::uint32_t pack_size;   // low 32 bits
  std::uint32_t unp_size;    // low 32 bits
  std::uint32_t host_os;     // 0 MS-DOS, 1 OS/2, 2 Windows, 3 Unix
  std::uint32_t file_crc;
  std::uint32_t file_time;   // MS-DOS date (high word) and time (low word)
  std::uint32_t unp_ver;     // version needed, 10 * major + minor
  std::uint32_t method;      // 0x30 stored .. 0x35 best
  std::uint32_t file_attr;   // attributes; 0x10 marks a folder
  char* comment_buffer;
  std::uint32_t comment_buffer_size;
  std::uint32_t comment_size;
  std::uint32_t comment_state;
};
#pragma pack(pop)

using RarOpenArchiveExFn = void* (*)(OpenArchiveDataEx* data);
using RarCloseArchiveFn = std::int32_t(*)(void* handle);
using RarReadHeaderFn = std::int32_t(*)(void* handle, HeaderData* header);
// Skips, tests or writes the entry the last RARReadHeader returned. With dest_path and
// dest_name both nullptr the entry is written under its own name into the current folder;
// dest_name, when given, is the full output path (ANSI).
using RarProcessFileFn = std::int32_t(*)(void* handle, std::int32_t operation, char* dest_path,
                                                  char* dest_name);
using RarSetChangeVolProcFn = void(*)(void* handle, ChangeVolumeProc proc);
using RarSetCallbackFn = void(*)(void* handle, CallbackProc proc, std::intptr_t user_data);
using RarSetProcessDataProcFn = void(*)(void* handle, ProcessDataProc proc);
using RarSetPasswordFn = void(*)(void* handle, char* password);
using RarGetDllVersionFn = std::int32_t(*)();

}  // namespace zarnkit::unrar
