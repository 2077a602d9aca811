// Zarnkit4 engine: the binary interface shared by Zarnkit4.dll, its plug-ins and its clients.
//
// Calling form, for every interface below:
//  - Each interface derives from IUnknown; its own methods follow in slot order as listed.
//    The order, the GUIDs and the argument types are the ABI: never reorder or insert.
//  - Interface results come back through the caller's variable (T** result): the method
//    Releases whatever that variable held, then stores its result with one reference added
//    (nullptr for "none"). The caller owns that reference. Use Ref<T>::Put() (counted.h).
//  - SignatureRecord and TypeCodeSet results are copied into the caller's variable.
//  - Texts passed in are zero-terminated ANSI; the callee copies what it keeps. Texts passed
//    out point into the object's own storage: valid while the object lives and the value is
//    unchanged; never freed by the caller.
//  - Booleans are one byte (Bool8): 0 false, anything else true.
//  - Counts, indexes, states and codes are int32_t unless stated otherwise.
//  - Threading: none. One request at a time on the caller's thread; the notifier is called
//    synchronously from inside it, and may call IZarnkit::Disinfect from AfterScan.
//  - Public interfaces (IZarnkit ... IFileInfo) never let an exception out. The engine-side
//    "Internal" interfaces and IUnpacker are called only inside Zarnkit4.dll and may throw
//    C++ exceptions to their caller there; the entry points turn them into answer -11.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "engine/api/zarnkit_records.h"

namespace zarnkit {

struct IZarnBases;
struct IZarnBase;
struct IZarnModules;
struct IZarnModule;
struct IZarnSettings;
struct IZarnNotifier;
struct IFileTypes;
struct IFileType;
struct IFileInfo;
struct IFileInfoInternal;
struct IUnpacker;
struct IUnpackerNotify;

// The engine: one object per process, handed out by the exports CreateZarnkit / GetZarnkit.
struct IZarnkit : IUnknown {
  static constexpr GUID kIid = {0x21190EC1, 0xCD6B, 0x4A8E, {0x81, 0xEB, 0x8E, 0xE5, 0x0D, 0x7C, 0xC2, 0xC9}};
  virtual const char* STDMETHODCALLTYPE GetVersion() = 0;  // file version "a.b.c.d"
  virtual std::int32_t STDMETHODCALLTYPE GetState() = 0;   // engine_state::*
  virtual void STDMETHODCALLTYPE GetBases(IZarnBases** result) = 0;
  virtual void STDMETHODCALLTYPE GetFileTypes(IFileTypes** result) = 0;
  virtual void STDMETHODCALLTYPE GetModules(IZarnModules** result) = 0;
  virtual void STDMETHODCALLTYPE GetSettings(IZarnSettings** result) = 0;
  virtual std::int32_t STDMETHODCALLTYPE LoadBase(const char* file_name) = 0;  // answer::kBase*
  virtual std::int32_t STDMETHODCALLTYPE LoadDefaultBases() = 0;               // bases loaded
  virtual std::int32_t STDMETHODCALLTYPE LoadBaseList(const char* list_file) = 0;  // bases loaded
  virtual void STDMETHODCALLTYPE ClearBases() = 0;
  // The verdict reaches the caller only through the notifier (may be nullptr).
  // Answers kDone, kRefused (no notifier call at all) or kException.
  virtual std::int32_t STDMETHODCALLTYPE ScanFile(const char* path, IZarnNotifier* notifier) = 0;
  // object must be a record this engine created (else kException).
  virtual std::int32_t STDMETHODCALLTYPE Disinfect(IFileInfo* object, IZarnNotifier* notifier) = 0;
};

// Process-wide settings; nothing is stored on disk. Pairs setter first, except the last pair.
struct IZarnSettings : IUnknown {
  static constexpr GUID kIid = {0xFA658713, 0x876F, 0x47AA, {0x94, 0xC9, 0xD4, 0x0F, 0xA0, 0x00, 0x7E, 0x4B}};
  // Where member files are made; a final '\' is added to a folder given without one.
  virtual void STDMETHODCALLTYPE SetTempFolder(const char* folder) = 0;
  virtual const char* STDMETHODCALLTYPE GetTempFolder() = 0;
  virtual void STDMETHODCALLTYPE SetNameSeparator(const char* separator) = 0;
  virtual const char* STDMETHODCALLTYPE GetNameSeparator() = 0;
  virtual void STDMETHODCALLTYPE SetExtraVerdicts(Bool8 on) = 0;
  virtual Bool8 STDMETHODCALLTYPE GetExtraVerdicts() = 0;
  virtual void STDMETHODCALLTYPE SetScanArchives(Bool8 on) = 0;
  virtual Bool8 STDMETHODCALLTYPE GetScanArchives() = 0;
  virtual void STDMETHODCALLTYPE SetScanMail(Bool8 on) = 0;
  virtual Bool8 STDMETHODCALLTYPE GetScanMail() = 0;
  virtual Bool8 STDMETHODCALLTYPE GetRescanAfterDisinfect() = 0;
  virtual void STDMETHODCALLTYPE SetRescanAfterDisinfect(Bool8 on) = 0;
};

// Implemented by the client. The IFileInfo argument is valid during the call; AddRef it to
// keep it (for example to Disinfect later).
struct IZarnNotifier : IUnknown {
  static constexpr GUID kIid = {0x0B37809A, 0x082B, 0x40BB, {0xA2, 0xE0, 0x64, 0xF9, 0x81, 0x24, 0x73, 0x69}};
  virtual Bool8 STDMETHODCALLTYPE Terminated() = 0;                 // true: abort (-20)
  virtual Bool8 STDMETHODCALLTYPE BeforeScan(IFileInfo* object) = 0;   // false: skip (-21)
  virtual void STDMETHODCALLTYPE ContainerOpened(IFileInfo* object) = 0;
  virtual Bool8 STDMETHODCALLTYPE BeforeExtract(IFileInfo* object) = 0;  // false: skip (-21)
  virtual void STDMETHODCALLTYPE AfterExtract(IFileInfo* object) = 0;
  virtual void STDMETHODCALLTYPE AfterScan(IFileInfo* object) = 0;     // every BeforeScan gets one
  virtual void STDMETHODCALLTYPE AfterDisinfect(IFileInfo* object) = 0;
};

// ---- Object model -------------------------------------------------------------------------

// Loaded signature bases in load order. GetItem outside 0..GetCount-1 throws inside the library.
struct IZarnBases : IUnknown {
  static constexpr GUID kIid = {0x78AE5FD8, 0x6FB0, 0x4140, {0x97, 0x16, 0xEF, 0xF5, 0xDA, 0x92, 0x3A, 0x9E}};
  virtual std::int32_t STDMETHODCALLTYPE GetCount() = 0;
  virtual void STDMETHODCALLTYPE GetItem(std::int32_t index, IZarnBase** result) = 0;
  virtual void STDMETHODCALLTYPE GetNewest(IZarnBase** result) = 0;  // greatest date, first wins; nullptr when empty
  virtual std::int32_t STDMETHODCALLTYPE GetTotalRecords() = 0;
};

struct IZarnBase : IUnknown {
  static constexpr GUID kIid = {0xC8790F09, 0xFB38, 0x4507, {0x9A, 0x01, 0xEC, 0xE8, 0xFA, 0x72, 0x9B, 0x24}};
  virtual const char* STDMETHODCALLTYPE GetFileName() = 0;    // as passed to LoadBase
  virtual const char* STDMETHODCALLTYPE GetDescription() = 0;  // base version text, e.g. "4.40"
  virtual std::int32_t STDMETHODCALLTYPE GetRecordCount() = 0;
  virtual std::uint32_t STDMETHODCALLTYPE GetDate() = 0;      // DOS date (high 16) and time (low 16)
};

struct IZarnBasesInternal : IUnknown {
  static constexpr GUID kIid = {0x72987A04, 0x2F36, 0x4BE5, {0xB3, 0x44, 0x02, 0xED, 0xE0, 0x01, 0x89, 0x3E}};
  virtual void STDMETHODCALLTYPE Add(IZarnBase* base) = 0;  // appends, adds a reference
  virtual void STDMETHODCALLTYPE Clear() = 0;
};

// The ten plug-in modules in registration order; filled once at start-up.
struct IZarnModules : IUnknown {
  static constexpr GUID kIid = {0x87CBB0AC, 0xE5E6, 0x42E5, {0x8D, 0xF0, 0x20, 0xD2, 0xFD, 0x8F, 0xB3, 0xF0}};
  virtual std::int32_t STDMETHODCALLTYPE GetCount() = 0;
  virtual void STDMETHODCALLTYPE GetItem(std::int32_t index, IZarnModule** result) = 0;
};

struct IZarnModulesInternal : IUnknown {
  static constexpr GUID kIid = {0xA055C090, 0x1EC6, 0x4053, {0x8D, 0x7A, 0x57, 0xAA, 0xC4, 0x89, 0x71, 0x4D}};
  virtual void STDMETHODCALLTYPE Add(IZarnModule* module) = 0;
};

struct IZarnModule : IUnknown {
  static constexpr GUID kIid = {0xD0610D0D, 0x27F2, 0x4903, {0xB5, 0x08, 0x29, 0xFE, 0xF4, 0x2D, 0x08, 0x34}};
  virtual const char* STDMETHODCALLTYPE GetName() = 0;      // "Kernel", "Signature Check", ...
  virtual const char* STDMETHODCALLTYPE GetFileName() = 0;  // full path of the plug-in file
  virtual const char* STDMETHODCALLTYPE GetVersion() = 0;   // empty unless GetState() == kLoaded
  virtual std::int32_t STDMETHODCALLTYPE GetState() = 0;    // module_state::*
  virtual Bool8 STDMETHODCALLTYPE IsRequired() = 0;
};

// ---- File categories ------------------------------------------------------------------------

struct IFileTypes : IUnknown {
  static constexpr GUID kIid = {0xF1E37933, 0xC546, 0x4116, {0xB7, 0x6A, 0x53, 0xE3, 0xBD, 0xE8, 0x13, 0xF5}};
  virtual std::int32_t STDMETHODCALLTYPE GetCount() = 0;
  virtual void STDMETHODCALLTYPE GetItem(std::int32_t index, IFileType** result) = 0;
  virtual std::int32_t STDMETHODCALLTYPE IndexOf(IFileType* category) = 0;  // -1 when absent
};

struct IFileType : IUnknown {
  static constexpr GUID kIid = {0x9574D4C4, 0x0079, 0x4D45, {0xA7, 0xC4, 0x33, 0xDA, 0x6E, 0xB0, 0x55, 0x88}};
  virtual const char* STDMETHODCALLTYPE GetName() = 0;
  virtual std::int32_t STDMETHODCALLTYPE GetRecordCount() = 0;
  virtual const char* STDMETHODCALLTYPE GetRecordName(std::int32_t index) = 0;
};

struct IFileTypesInternal : IUnknown {
  static constexpr GUID kIid = {0x9FC2F61E, 0xEAE5, 0x4CAE, {0xA2, 0x0D, 0xFA, 0xC6, 0x4B, 0xC0, 0x4A, 0x97}};
  virtual void STDMETHODCALLTYPE ClearRecords() = 0;
  virtual void STDMETHODCALLTYPE Add(IFileType* category) = 0;
  virtual std::int32_t STDMETHODCALLTYPE IndexOfCode(std::uint8_t type_code) = 0;  // -1 when none
  virtual void STDMETHODCALLTYPE ByCode(std::uint8_t type_code, IFileType** result) = 0;
  // Fills *type_code, the page area and the page-CRC cache; answers the kernel's 16-bit
  // status (0 when the type was determined) or 0xEEEE after an exception.
  virtual std::uint16_t STDMETHODCALLTYPE DetectFileType(const char* path, std::uint8_t* type_code) = 0;
};

struct IFileTypeInternal : IUnknown {
  static constexpr GUID kIid = {0x52BD19EB, 0xB50B, 0x476B, {0x9D, 0x94, 0xF9, 0xA4, 0x3A, 0x48, 0x83, 0xEF}};
  virtual void STDMETHODCALLTYPE GetRecord(std::int32_t index, SignatureRecord* result) = 0;
  virtual void STDMETHODCALLTYPE GetCodes(TypeCodeSet* result) = 0;
  virtual void STDMETHODCALLTYPE ClearRecords() = 0;
  virtual void STDMETHODCALLTYPE AddRecord(SignatureRecord record) = 0;
  virtual void STDMETHODCALLTYPE Scan(IFileInfoInternal* object, std::uint8_t type_code, IZarnNotifier* notifier) = 0;
  virtual void STDMETHODCALLTYPE Disinfect(IFileInfoInternal* object, IZarnNotifier* notifier) = 0;
};

// ---- Scanned-object record --------------------------------------------------------------------

// The client's read-only view of a scanned object.
struct IFileInfo : IUnknown {
  static constexpr GUID kIid = {0xE1F849B1, 0x6A26, 0x4E3E, {0xAF, 0x05, 0x98, 0xB1, 0x49, 0xA8, 0xD3, 0x7D}};
  virtual const char* STDMETHODCALLTYPE GetName() = 0;          // what the user is shown
  virtual std::int64_t STDMETHODCALLTYPE GetSize() = 0;
  virtual std::uint32_t STDMETHODCALLTYPE GetDateTime() = 0;    // DOS date high, time low, local
  virtual std::uint32_t STDMETHODCALLTYPE GetAttributes() = 0;
  virtual std::uint32_t STDMETHODCALLTYPE GetContainerFlags() = 0;  // container_flags::*
  virtual const char* STDMETHODCALLTYPE GetContainerFormat() = 0;
  virtual std::int32_t STDMETHODCALLTYPE GetStatus() = 0;       // status::*
  // Detection name for display, translated through Ostrix5.Ini when it holds '$'. The text
  // stays valid until the next call or the record's release.
  virtual const char* STDMETHODCALLTYPE GetMalwareName() = 0;
};

// The engine's view of the same record. Not derived from IFileInfo: it repeats the getters
// after its own setters. A text setter given nullptr stores the empty text.
struct IFileInfoInternal : IUnknown {
  static constexpr GUID kIid = {0x00C17670, 0x543E, 0x4E5D, {0xA0, 0x20, 0x3E, 0x56, 0x9D, 0x87, 0x98, 0x01}};
  virtual void STDMETHODCALLTYPE SetStatus(std::int32_t status) = 0;
  virtual void STDMETHODCALLTYPE SetContainerFormat(const char* format) = 0;
  virtual void STDMETHODCALLTYPE SetContainerFlags(std::uint32_t flags) = 0;
  virtual void STDMETHODCALLTYPE SetAttributes(std::uint32_t attributes) = 0;
  virtual void STDMETHODCALLTYPE SetDateTime(std::uint32_t dos_date_time) = 0;
  virtual void STDMETHODCALLTYPE SetSize(std::int64_t size) = 0;
  virtual void STDMETHODCALLTYPE SetName(const char* name) = 0;
  virtual void STDMETHODCALLTYPE SetItemFlags(std::uint32_t flags) = 0;
  virtual void STDMETHODCALLTYPE SetPath(const char* path) = 0;
  virtual void STDMETHODCALLTYPE SetRecord(SignatureRecord record) = 0;
  virtual const char* STDMETHODCALLTYPE GetName() = 0;
  virtual std::int64_t STDMETHODCALLTYPE GetSize() = 0;
  virtual std::uint32_t STDMETHODCALLTYPE GetDateTime() = 0;
  virtual std::uint32_t STDMETHODCALLTYPE GetAttributes() = 0;
  virtual std::uint32_t STDMETHODCALLTYPE GetContainerFlags() = 0;
  virtual const char* STDMETHODCALLTYPE GetContainerFormat() = 0;
  virtual std::int32_t STDMETHODCALLTYPE GetStatus() = 0;
  virtual const char* STDMETHODCALLTYPE GetMalwareName() = 0;
  virtual std::uint32_t STDMETHODCALLTYPE GetItemFlags() = 0;
  virtual const char* STDMETHODCALLTYPE GetPath() = 0;         // where the bytes are on disk
  virtual void STDMETHODCALLTYPE GetRecord(SignatureRecord* result) = 0;  // zeros when none
};

// ---- Container unpackers --------------------------------------------------------------------

struct IUnpacker : IUnknown {
  static constexpr GUID kIid = {0x904C0E33, 0xEC72, 0x484E, {0x8E, 0x7F, 0x12, 0x5F, 0xB9, 0xE4, 0x5F, 0xF2}};
  virtual const char* STDMETHODCALLTYPE GetFormatName() = 0;
  virtual const char* STDMETHODCALLTYPE GetArchivePath() = 0;
  virtual const char* STDMETHODCALLTYPE GetDisplayName() = 0;
  virtual Bool8 STDMETHODCALLTYPE IsOpen() = 0;
  virtual std::int32_t STDMETHODCALLTYPE Open() = 0;  // 0, -116, -110 or -21
  virtual std::int32_t STDMETHODCALLTYPE Extract(IUnpackerNotify* notify) = 0;
  virtual void STDMETHODCALLTYPE Close() = 0;
};

// Implemented by the archive category; the unpacker asks it about every member.
struct IUnpackerNotify : IUnknown {
  static constexpr GUID kIid = {0x8127B432, 0x26B0, 0x42F1, {0xB1, 0xAA, 0x4D, 0xA5, 0x47, 0xF4, 0x06, 0x36}};
  // 0 extract to the member's path (just set by the category), 1 skip, 2 abort the walk.
  virtual std::int32_t STDMETHODCALLTYPE ExtractQuery(IUnpacker* unpacker, IFileInfoInternal* member) = 0;
  virtual void STDMETHODCALLTYPE ItemExtracted(IUnpacker* unpacker, IFileInfoInternal* member) = 0;
};

namespace extract_query {
constexpr std::int32_t kExtract = 0;
constexpr std::int32_t kSkip = 1;
constexpr std::int32_t kAbort = 2;
}  // namespace extract_query

// The two exports of Zarnkit4.dll (ordinals 1 and 2). Each releases what *engine held and
// stores the single engine object with one reference added; the first call of either builds
// the library-wide objects (never DllMain).
using CreateZarnkitFn = void(WINAPI*)(IZarnkit** engine);
using GetZarnkitFn = void(WINAPI*)(IZarnkit** engine);

}  // namespace zarnkit
