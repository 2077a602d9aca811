// Zarnkit4 engine: the platform-free half of the binary interface.
//
// Everything here crosses a boundary (library <-> plug-ins <-> clients, or a
// file format), so every record is packed and its size is pinned by a
// static_assert; multi-byte numbers are little-endian. No windows.h: the
// matcher, the base reader and the kernel's detector include this natively.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarnkit {

// One-byte boolean of the interfaces: 0 is false, any other value true.
using Bool8 = std::uint8_t;
constexpr Bool8 kFalse = 0;
constexpr Bool8 kTrue = 1;
constexpr bool IsTrue(Bool8 value) { return value != 0; }

// ---- Answers of the IZarnkit entry points --------------------------------------------------
namespace answer {
constexpr std::int32_t kDone = 0;
constexpr std::int32_t kRefused = -10;    // a required module (kernel, signature check) is missing
constexpr std::int32_t kException = -11;  // an exception inside the request
// LoadBase
constexpr std::int32_t kBaseLoaded = 0;
constexpr std::int32_t kBaseSignatureFailed = -2;  // check unavailable or refused the file
constexpr std::int32_t kBaseInvalid = -3;          // container invalid
constexpr std::int32_t kBaseMissing = -5;
}  // namespace answer

// ---- ScanStatus: the status of one scanned object ------------------------------------------
// 1..3 are verdicts; 0, 5 and 7 are no verdict; negative codes and kKernelException say the
// object was not (fully) examined. Any other value is the kernel's own (see plugin_abi.h).
namespace status {
constexpr std::int32_t kClean = 0;            // also after a kind-3 match (record stays attached)
constexpr std::int32_t kFoundKind0 = 1;
constexpr std::int32_t kFoundKind1 = 2;
constexpr std::int32_t kFoundKind2 = 3;       // only while ExtraVerdicts is on
constexpr std::int32_t kFoundKind3 = 4;       // never left on an object: turned into kClean
constexpr std::int32_t kPartial = 5;
constexpr std::int32_t kMacroEnumFailed = 6;
constexpr std::int32_t kEmptyMember = 7;
constexpr std::int32_t kMacroScanException = -11;
constexpr std::int32_t kAborted = -20;        // notifier's Terminated answered true
constexpr std::int32_t kSkipped = -21;        // BeforeScan / BeforeExtract answered false
constexpr std::int32_t kContainerOff = -22;   // ScanArchives / ScanMail switched off
constexpr std::int32_t kCannotDisinfect = -30;
constexpr std::int32_t kMacrosDestroyFailed = -42;
constexpr std::int32_t kStorageNotOpened = -43;
constexpr std::int32_t kStorageError = -50;
constexpr std::int32_t kMemberEncrypted = -107;
constexpr std::int32_t kContainerOpenFailed = -108;
constexpr std::int32_t kMemberInPreviousVolume = -109;
constexpr std::int32_t kContainerDamaged = -110;
constexpr std::int32_t kContainerBadData = -111;
constexpr std::int32_t kContainerUnknownFormat = -112;
constexpr std::int32_t kContainerReadError = -113;
constexpr std::int32_t kContainerWriteError = -114;
constexpr std::int32_t kContainerOutOfMemory = -115;
constexpr std::int32_t kReaderNotLoaded = -116;
constexpr std::int32_t kContainerLimit = -117;   // a container bound (depth, members, bytes, ratio)
constexpr std::int32_t kContainerOtherError = -120;
constexpr std::int32_t kKernelException = 0xEEEE;  // exception in a kernel call or the matcher
constexpr bool IsVerdict(std::int32_t s) { return s >= kFoundKind0 && s <= kFoundKind2; }
}  // namespace status

// ---- ModuleState --------------------------------------------------------------------------
namespace module_state {
constexpr std::int32_t kLoaded = 0;       // loaded, entry points bound
constexpr std::int32_t kMissing = 1;      // file missing or unloaded (signature check: load failed)
constexpr std::int32_t kNotInUse = 2;     // present, but refused by / no signature check, or load failed
}  // namespace module_state

// ---- IZarnkit::GetState ------------------------------------------------------------------
namespace engine_state {
constexpr std::int32_t kComplete = 0;
constexpr std::int32_t kOptionalMissing = 1;
constexpr std::int32_t kRequiredMissing = 2;
}  // namespace engine_state

// ---- Flags of a scanned object -----------------------------------------------------------
namespace container_flags {
constexpr std::uint32_t kOpenedAsContainer = 1;
constexpr std::uint32_t kTakenFromContainer = 4;
constexpr std::uint32_t kReadAsMail = 8;
}  // namespace container_flags
namespace item_flags {
constexpr std::uint32_t kEncrypted = 1;
constexpr std::uint32_t kFromPreviousVolume = 2;
constexpr std::uint32_t kContinuesInNextVolume = 4;
}  // namespace item_flags
constexpr std::uint32_t kAttributeDirectory = 0x10;

// ---- Kernel type codes ---------------------------------------------------------------------
// The 8-bit code kernel40.dll answers for a file's content. Codes 0..41 except 19 belong to a
// file category; 19 (plain text, empty file) and 42..255 belong to none.
namespace type_code {
constexpr std::uint8_t kBinary = 0;          // unrecognised binary content
constexpr std::uint8_t kDosExe = 1;          // MZ without a newer header
constexpr std::uint8_t kWin32Exe = 2;        // PE (32- or 64-bit)
constexpr std::uint8_t kWin16Exe = 3;        // NE
constexpr std::uint8_t kOs2Exe = 4;          // LE / LX
constexpr std::uint8_t kPdf = 5;
constexpr std::uint8_t kScript = 6;          // other scripts: #! shells, HTML with script, PowerShell, REG
constexpr std::uint8_t kVbScript = 7;
constexpr std::uint8_t kJScript = 8;
constexpr std::uint8_t kBatch = 9;
constexpr std::uint8_t kIrcScript = 10;
constexpr std::uint8_t kOle = 11;            // structured storage (Office documents)
constexpr std::uint8_t kRar = 12;
constexpr std::uint8_t kZip = 13;
constexpr std::uint8_t kArj = 14;
constexpr std::uint8_t kLha = 15;
constexpr std::uint8_t kGzip = 16;
constexpr std::uint8_t kCab = 17;
constexpr std::uint8_t kTar = 18;
constexpr std::uint8_t kNoCategory = 19;     // plain text, empty file: never scanned further
constexpr std::uint8_t kOtherDocument = 20;  // RTF, HTML without script, shortcuts, help files
constexpr std::uint8_t kHta = 21;
constexpr std::uint8_t kElf = 22;
constexpr std::uint8_t kTheBatBase = 23;
constexpr std::uint8_t kOeBase = 24;         // Outlook Express 5+ .dbx
constexpr std::uint8_t kDosCom = 25;
constexpr std::uint8_t kSevenZip = 26;
constexpr std::uint8_t kBzip2 = 27;
constexpr std::uint8_t kMailMessage = 28;
constexpr std::uint8_t kAce = 29;
constexpr std::uint8_t kOe4Base = 30;        // Outlook Express 4 .mbx
constexpr std::uint8_t kJavaClass = 31;
constexpr std::uint8_t kMacro = 32;          // a VBA macro stream taken out of an OLE document
constexpr std::uint8_t kChm = 33;
constexpr std::uint8_t kSwf = 34;
constexpr std::uint8_t kSis = 35;
constexpr std::uint8_t kWin32ExeZeroEntry = 36;  // PE whose entry point is 0 or outside every section
constexpr std::uint8_t kJpeg = 37;
constexpr std::uint8_t kGif = 38;
constexpr std::uint8_t kPng = 39;
constexpr std::uint8_t kBmp = 40;
constexpr std::uint8_t kVideo = 41;          // AVI, MPEG, ASF/WMV
constexpr std::uint8_t kLastCategoryCode = 47;  // type-code sets hold 0..47
}  // namespace type_code

// ---- The page area -----------------------------------------------------------------------
// Six pages of one file, back to back; the kernel fills them (page map in plugin_abi.h).
constexpr std::size_t kPageSize = 10240;
constexpr std::size_t kPageCount = 6;
constexpr std::size_t kPageAreaSize = kPageSize * kPageCount;  // 61440

#pragma pack(push, 1)

// A signature record: one detection, 103 bytes, copied by value everywhere.
struct SignatureRecord {
  std::uint8_t kind;            // 0..3: a full match gives status kind + 1
  std::uint8_t type_code;       // selects the category that holds the record
  std::uint8_t name[30];        // length byte (0..29, above 29 read as 29) + characters
  std::uint8_t page1;           // 1..6; anything else never matches
  std::uint16_t offset1;
  std::uint16_t length1;
  std::uint32_t crc1;
  std::uint8_t word1[2];        // page bytes offset1+1, offset1 (reversed)
  std::uint8_t page2;
  std::uint16_t offset2;
  std::uint16_t length2;
  std::uint32_t crc2;
  std::uint8_t kernel_data[36];  // bytes 52..87: matched by the kernel when [0] or [32] != 0
  std::uint8_t method;           // disinfection method: 0 none (kernel methods in plugin_abi.h)
  std::uint8_t rest[14];         // not read by the engine; travels to the kernel
};
static_assert(sizeof(SignatureRecord) == 103);
static_assert(offsetof(SignatureRecord, page1) == 32);
static_assert(offsetof(SignatureRecord, word1) == 41);
static_assert(offsetof(SignatureRecord, crc2) == 48);
static_assert(offsetof(SignatureRecord, kernel_data) == 52);
static_assert(offsetof(SignatureRecord, method) == 88);

constexpr std::size_t kRecordNameMax = 29;
// Byte 84 of the record, the second "matched by the kernel" marker, inside kernel_data.
constexpr std::size_t kKernelMarkerSecond = 84 - 52;

// The type codes a category handles: bit n of the 48 bits for code n.
struct TypeCodeSet {
  std::uint8_t bits[6];
};
static_assert(sizeof(TypeCodeSet) == 6);

#pragma pack(pop)

inline bool RecordMatchedByKernel(const SignatureRecord& record) {
  return record.kernel_data[0] != 0 || record.kernel_data[kKernelMarkerSecond] != 0;
}

inline bool TypeCodeSetHas(const TypeCodeSet& set, std::uint8_t code) {
  return code <= type_code::kLastCategoryCode && (set.bits[code / 8] >> (code % 8)) & 1;
}

}  // namespace zarnkit
