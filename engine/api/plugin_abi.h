// Zarnkit4 engine: the entry points of its plug-in libraries, bound by exact export name.
// Shared by the engine's module objects (engine/modules) and our own plug-ins (plugins/).
// All plug-ins are 64-bit DLLs in the engine library's folder; calls come one at a time from
// the engine's caller thread. Texts are zero-terminated ANSI paths.
#pragma once

#include <cstdint>

#include "engine/api/zarnkit_records.h"

namespace zarnkit {

// =============================== kernel40.dll (module "Kernel", required) ==================
//
// _GetEngineVersion(u32* version, u16* build): version's top byte, second byte and low 16 bits
//     make the text "%d.%d.%d"; build is informational.
// _GetFileType4(path, 0, u8* type_code, u32* file_size_low, u8* reserved, u16* status) -> int:
//     detects the content type (type_code::*), remembers the file's six pages for the calls
//     that follow and writes status 0, or a kernel status below. Return value: the status.
// _PagesToAPI4(u8* area) -> int: copies the six pages of the file last typed into the
//     61,440-byte area; bytes a page does not cover are zero.
// _GetSeekOnBase(const SignatureRecord*, u32* reserved, u16* status) -> int: matches a record
//     by its kernel data against the file last typed; status 0 none, kind+1 on a match.
// _ExecDisinfectMethod(path, const SignatureRecord*, u16* status) -> int: repairs the file by
//     the record's method; status 0 on success, a kernel status otherwise.
// _PagesToEditor4(), _ZARN_StartScan() -> int: bound, never called; answer 0.
// Our kernel's own additions (a kernel without them is called as above):
// _GetFileTypeHeld4(file, path, flags, u8* type_code, u32* file_size_low, u8* reserved,
//     u16* status) -> int: _GetFileType4 of the file open on `file`, a handle the caller opened
//     with read access and keeps (the kernel neither opens the file by name nor closes the
//     handle; it moves the handle's file position). `path` names that file: its extension
//     counts in the detection, and a disinfection acts on the file there, as for _GetFileType4.
//     flags: held_typing::kRecordIdentity records the identity of the handle's file for
//     _GetFileIdentity4 and a disinfection; without it none is recorded (reading the volume's
//     serial number costs Wine a round trip to its mount manager, about fifteen requests to
//     the wineserver), and a disinfection after this typing answers kNoFileTyped.
// _GetFileIdentity4(FileIdentity* identity) -> int: the identity of the file last typed, read
//     through the handle that read its pages; status 0, or kNoFileTyped.
// _ExecDisinfectScanned4(path, const SignatureRecord*, const FileIdentity* scanned, u16* status)
//     -> int: _ExecDisinfectMethod acting only on the file of that identity (the one scanned).
//
// Call order within one object: _GetFileType4, _PagesToAPI4, any number of _GetSeekOnBase;
// _ExecDisinfectMethod after a fresh _GetFileType4 of the same file (it acts only on the file
// of that typing's identity).
//
// Page map (what the six pages of the area hold; each page is 10,240 bytes read from the file
// at the origin below, cut at the end of the file and zero-filled after it; a page with no
// origin is all zero). Computed by plugins/kernel/detect.cpp:
//   page  PE (codes 2, 36)          MZ (1)            NE (3) / LE-LX (4)   ELF (22)     others
//   1     0                         0                 0                    0            0
//   2     entry point (*)           CS:IP             NE entry / CS:IP     e_entry (**) 10,240 (.COM: 0)
//   3     tail: max(0, size - 10,240), for every file
//   4     last section's raw data   end of DOS image  -                    -            -
//         (the DOS image end only when bytes follow it)
//   5     overlay (bytes after the  -                 -                    -            -
//         last section's raw data), when there is one
//   6     start of the entry        -                 -                    20,480       20,480
//         point's section (*)
//   (*)  through the section table; no origin when the entry is 0 or maps to no raw data
//        (type code 36 then), or lies in the headers (page 2 = its offset, page 6 none).
//   (**) through the PT_LOAD program headers; 10,240 when it maps to none.
//
// Kernel data of a record (bytes 52..87, matched by the kernel when byte 52 or 84 is set):
//   byte 52  match mode: 1 = pattern at an exact offset, 2 = pattern anywhere in the page
//   byte 53  page 1..6
//   54..55   offset in the page (mode 1), little-endian
//   byte 56  pattern length 1..27
//   57..83   pattern bytes
//   byte 84  reserved marker: set with byte 52 zero, the kernel answers "no match".
//
// Disinfection methods (record byte 88); each acts through one handle opened on the path
// without following links, and only when that is the very file named and the file scanned
// (its identity unchanged), else kNotTheFileNamed, nothing changed:
//   1   cut what follows the image: PE truncated to the end of its last section's raw data
//       (an appended body).
//   2   move the file to the quarantine folder (restorable, see kernel40's quarantine.h).
//   3   overwrite check 1's window (page1, offset1, length1) of the file with zeros.
//   12  the engine has removed an OLE document's macros storage: the kernel checks the
//       document is still readable and answers 0.
//
// Kernel statuses (16-bit): 0 success, and these, all outside 1..7 and away from 0xEEEE:
namespace kernel_status {
constexpr std::uint16_t kOk = 0;
constexpr std::uint16_t kFileNotFound = 0x0101;
constexpr std::uint16_t kReadError = 0x0102;
constexpr std::uint16_t kNoFileTyped = 0x0103;      // call order broken
constexpr std::uint16_t kBadArgument = 0x0104;
constexpr std::uint16_t kUnknownMethod = 0x0110;
constexpr std::uint16_t kMethodNotApplicable = 0x0111;  // e.g. method 1 on a PE without overlay
constexpr std::uint16_t kWriteError = 0x0112;
constexpr std::uint16_t kQuarantineFailed = 0x0113;
// Disinfection: the path is not a plain file the kernel can act on through one handle (a
// link, a folder, or another file than the one named or scanned); nothing was changed.
constexpr std::uint16_t kNotTheFileNamed = 0x0114;
constexpr std::uint16_t kInternalError = 0x01FF;
}  // namespace kernel_status

namespace held_typing {
constexpr std::int32_t kRecordIdentity = 1;
}  // namespace held_typing

namespace disinfect_method {
constexpr std::uint8_t kNone = 0;
constexpr std::uint8_t kCutAppended = 1;
constexpr std::uint8_t kQuarantine = 2;
constexpr std::uint8_t kZeroWindow = 3;
constexpr std::uint8_t kMacrosRemoved = 12;
}  // namespace disinfect_method

namespace kernel_match {
constexpr std::uint8_t kPatternAtOffset = 1;
constexpr std::uint8_t kPatternInPage = 2;
constexpr std::size_t kModeByte = 0;      // index into SignatureRecord::kernel_data
constexpr std::size_t kPageByte = 1;
constexpr std::size_t kOffsetBytes = 2;
constexpr std::size_t kLengthByte = 4;
constexpr std::size_t kPatternBytes = 5;
constexpr std::size_t kPatternMax = 27;
}  // namespace kernel_match

using KernelGetEngineVersionFn = std::int32_t (*)(std::uint32_t* version, std::uint16_t* build);
using KernelGetFileType4Fn = std::int32_t (*)(const char* path, std::int32_t zero, std::uint8_t* type_code,
                                              std::uint32_t* file_size_low, std::uint8_t* reserved,
                                              std::uint16_t* status);
using KernelPagesToAPI4Fn = std::int32_t (*)(std::uint8_t* page_area);
using KernelGetSeekOnBaseFn = std::int32_t (*)(const SignatureRecord* record, std::uint32_t* reserved,
                                               std::uint16_t* status);
using KernelExecDisinfectMethodFn = std::int32_t (*)(const char* path, const SignatureRecord* record,
                                                     std::uint16_t* status);
using KernelUnusedFn = std::int32_t (*)();

// What makes a file the one that was scanned: where it lives (volume serial number and file
// index) and what it holds as far as the system tells without reading it (size, last write
// as the 100-ns FILETIME count). A file replaced, rewritten or swapped for another differs.
#pragma pack(push, 1)
struct FileIdentity {
  std::uint32_t volume_serial;
  std::uint32_t reserved;  // 0
  std::uint64_t file_index;
  std::uint64_t size;
  std::uint64_t last_write;
  bool operator==(const FileIdentity&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(FileIdentity) == 32);

using KernelGetFileIdentity4Fn = std::int32_t (*)(FileIdentity* identity);
using KernelGetFileTypeHeld4Fn = std::int32_t (*)(void* file, const char* path, std::int32_t flags,
                                                  std::uint8_t* type_code, std::uint32_t* file_size_low,
                                                  std::uint8_t* reserved, std::uint16_t* status);
using KernelExecDisinfectScanned4Fn = std::int32_t (*)(const char* path, const SignatureRecord* record,
                                                       const FileIdentity* scanned, std::uint16_t* status);

// =============================== asc4.dll (module "Signature Check", required) =============
// _ASC4_Version() -> u32: four version bytes, most significant first.
// _ASC4_LoadSign4(path) -> int32: low byte non-zero when the file carries a valid signature
//     by the key built into asc4.dll (trailer format: engine/api/signature_trailer.h).
using AscVersionFn = std::uint32_t (*)();
using AscLoadSign4Fn = std::int32_t (*)(const char* path);

// =============================== pl.dll (module "ProcessList", optional) ===================
// A per-session list of the processes that have the engine loaded (shared memory), so that an
// updater can tell whether plug-ins are in use. Results: 0 done, -1 list unavailable or full,
// -2 index out of range / process not listed.
// RegisterProcess(pid), UnregisterProcess(pid); GetProcessCount() -> count;
// GetProcessId(index) -> pid or 0; GetProcessName(index, char* buffer, int32 size) -> length
// written (image file name, ANSI, zero-terminated) or a negative result.
using PlRegisterProcessFn = std::int32_t (*)(std::uint32_t pid);
using PlUnregisterProcessFn = std::int32_t (*)(std::uint32_t pid);
using PlGetProcessCountFn = std::int32_t (*)();
using PlGetProcessIdFn = std::uint32_t (*)(std::int32_t index);
using PlGetProcessNameFn = std::int32_t (*)(std::int32_t index, char* buffer, std::int32_t size);

}  // namespace zarnkit
