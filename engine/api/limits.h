// Every size, count and time limit of the engine and its plug-ins, in one place. Parts of
// the engine that add a limit (nesting depth, member size, parts per message) add it here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarnkit::limits {

// Kernel: bytes of a file's head the type detector looks at; headers beyond are not followed.
constexpr std::size_t kDetectHeadSize = 64 * 1024;
// Kernel: bytes of the head inspected to decide whether a file is text.
constexpr std::size_t kTextProbeSize = 4096;
// Kernel: sections / program headers followed in one executable.
constexpr std::size_t kMaxExecutableSections = 96;
// Kernel: attempts at a free quarantine name within one second.
constexpr int kMaxQuarantineNameAttempts = 1000;

// Signature check: largest file read into memory to be checked.
constexpr std::size_t kMaxSignedFileSize = 256u * 1024 * 1024;

// Process list: processes listed at once in a session, and the wait for its lock.
constexpr std::uint32_t kMaxListedProcesses = 64;
constexpr std::uint32_t kProcessListLockMs = 2000;

// Scanned-object record: longest translated detection name read from the ini file.
constexpr std::uint32_t kMaxTranslatedNameLength = 1024;

// Signature bases: a base file is read whole into memory; a larger one is refused as invalid.
constexpr std::size_t kMaxBaseFileSize = 64u << 20;
// Signature bases: the unpacked body a base may declare (LZHUF size word, aPLib header);
// 64 MiB holds more than 650,000 records. A larger declaration is refused before decoding.
constexpr std::uint32_t kMaxUnpackedBaseSize = 64u << 20;
// Base list: bases named by one list; the lines after it are ignored.
constexpr std::size_t kMaxBaseListLines = 4096;
// Base list: largest list file read (it is a short text file).
constexpr std::size_t kMaxBaseListFileSize = 1u << 20;

// Scan pipeline: Disinfect -> rescan -> Disinfect (asked from AfterScan) nests at most this
// deep; a disinfection asked for deeper answers "cannot disinfect".
constexpr int kMaxDisinfectDepth = 2;

// Mail-file category: bytes of a message's raw text copied into the one undecoded item of a
// message that failed to read or met a cap of the reader (the reader's message-size cap).
constexpr std::uint64_t kMaxRawMessageBytes = 64u << 20;

// OLE category: the bytes of one macro stream read into memory and scanned, whatever size the
// storage declares for it; a longer stream is scanned over its first bytes.
constexpr std::uint64_t kMaxMacroStreamBytes = 64u << 20;

// Containers (archives, mail bases, mail files, and the containers inside them): how deep
// they are opened, how many members and bytes one container may give, and how far a member
// may expand. A container or member at a bound gets status::kContainerLimit and is reported,
// never passed as clean. The depth counts every kind together along one path (an archive
// inside a mail inside an archive is three deep); an archive that holds itself is stopped by it.
constexpr int kMaxContainerDepth = 10;
constexpr std::uint32_t kMaxContainerMembers = 65536;
constexpr std::uint64_t kMaxContainerBytes = 1ull << 30;
// One top-level scan (the object a client names and every level below it): members reported
// and bytes taken out in all. Past them every further member is refused with
// status::kContainerLimit, so a small file of nested containers holding thousands of large
// leaves ends after this much work instead of writing what it declares.
constexpr std::uint64_t kMaxScanMembers = 100000;
constexpr std::uint64_t kMaxScanBytes = 2ull << 30;
// One member's unpacked bytes; a larger declared or produced size stops that member.
constexpr std::uint64_t kMaxMemberBytes = 256ull << 20;
// Unpacked / packed bytes of one member. Deflate cannot pass about 1032:1, so a member past
// this ratio (once it has produced kExpansionRatioFloor bytes) is a bomb, not a file.
constexpr std::uint64_t kMaxExpansionRatio = 1100;
constexpr std::uint64_t kExpansionRatioFloor = 1u << 20;
// Reader plug-ins: archives open at once in one process (nested walks hold one each).
constexpr std::size_t kMaxOpenArchives = 64;

}  // namespace zarnkit::limits
